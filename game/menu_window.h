// AVG_MenuWindow: the game's choice menu. SetMenu builds one button per shown item of the menu
// node, in display order, each looking like a YornMenuParts (a frame stretched to its label, a
// number badge and the label). The page player adds the window under the stage at order 110,
// sets "open" (a 500 ms fade in, input locked), waits until IsDecided, then sets "close"
// (1500 ms fade out). While idle the first button that is on decides: its item number goes to
// "result/id" of the menu node. Input stays locked while the scenario player runs a posted
// request, so no choice is made behind the system menu.
//
// The column does not move, so which entries the screen shows is known once the menu is set.
// Only those are under the window (walked, laid out and drawn each frame), with the entry
// that has the focus and the entries a direction key could move the focus to from it: a
// menu's frame costs what its shown entries cost, however long its column.
//
//   ref_ptr<AVG_MenuWindow> menu(new AVG_MenuWindow(director));
//   director->SetMenuWindow(menu.get());
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "core/object.h"
#include "game/sc_window.h"
#include "platform/types.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_parts.h"
#include "sprite/sprite_pattern.h"
#include "sprite/text_sprite.h"
#include "sprite/ui_button.h"

// The entry frames built from the frame picture, one set (a frame per cell) per frame width.
// Every entry whose label comes to the same width would build the same pixels: the entries of
// one menu share them, so a menu of many choices costs one set per distinct width.
class YornMenuFrames {
public:
    // The set for width w, or null when none was kept yet.
    const std::vector<ref_ptr<IKBg>>* Find(int32_t w) const;
    void Keep(int32_t w, const std::vector<ref_ptr<IKBg>>& frames);
    void Clear() { byWidth_.clear(); }

private:
    std::map<int32_t, std::vector<ref_ptr<IKBg>>> byWidth_;
};

// The look of one entry.
class YornMenuParts : public KestSpriteParts {
public:
    // index: the entry's position among the shown entries (its badge is index + 1); text: the
    // label as markup (CP932); minWidth: the least label width; shared: frames of other entries
    // to take the same ones from (null: the entry builds its own). An index whose badge the
    // badge picture has no "%parts" rectangle for shows no badge.
    YornMenuParts(int32_t index, const char* text, int32_t minWidth, YornMenuFrames* shared = nullptr);
    ~YornMenuParts() override;

    void OnFrame() override;

    KestSpriteBg* GetBackground() { return background_.get(); }
    // Null when the badge picture has no rectangle for this entry's number.
    KestSpritePatternEx* GetBadge() { return badge_.get(); }
    KestTextSprite* GetLabel() { return label_.get(); }
    // The frame the background shows (0 to 4), -1 before any.
    int32_t GetShownFrame() const { return shownFrame_; }
    const std::vector<ref_ptr<IKBg>>& GetFrames() const { return frames_; }

private:
    void ShowFrame(int32_t n);

    std::vector<ref_ptr<IKBg>> frames_;
    ref_ptr<KestSpriteBg> background_;
    ref_ptr<KestSpritePatternEx> badge_;
    ref_ptr<KestTextSprite> label_;
    int32_t index_;
    RECT textArea_{0, 0, 0, 0};
    int32_t shownFrame_ = -1;
};

class AVG_MenuWindow : public KestScMenuWindow {
public:
    struct Entry {
        bool isDefault = false;
        ref_ptr<KestBasicButton> button;
        int32_t id = 0;
        bool live = false;  // under the window
    };

    explicit AVG_MenuWindow(KestScDirector* director);
    ~AVG_MenuWindow() override;

    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;
    HRESULT SetMenu(IKCDBNode* menu) override;
    bool IsDecided() override { return decided_; }

    const std::vector<Entry>& GetEntries() const { return entries_; }
    // Set before SetMenu: every entry stays under the window, on the screen or not, as when
    // the column was not cut to the screen. The tests draw both ways and compare the frames.
    void KeepEveryEntry(bool on) { everyEntry_ = on; }

    // The open and close fades (ms).
    static constexpr int32_t kOpenMs = 500;
    static constexpr int32_t kCloseMs = 1500;
    static constexpr int32_t kMinWidth = 400;
    // The entries are centred on the screen's width: a wider one runs off both edges.
    static constexpr int32_t kColumnWidth = 800;

private:
    void PlaceButtons(bool visible, uint8_t alpha);
    void LockButtons(bool locked);
    bool RequestRunning();
    void GiveDefaultFocus();
    // Puts the entries that must be under the window there and takes the others away.
    void UpdateLive();
    void WantNeighbours(std::vector<int32_t>& wanted, int32_t i) const;
    int32_t FocusedEntry();
    void Attach(int32_t i);
    int32_t EntryTop(int32_t i) const;

    bool decided_ = false;
    std::vector<Entry> entries_;
    bool focusPending_ = false;  // the default entry still waits for the focus
    YornMenuFrames frames_;      // the entries' frames of the current menu
    // The entries the screen shows, [shownFirst_, shownEnd_), and those under the window in
    // display order.
    int32_t shownFirst_ = 0;
    int32_t shownEnd_ = 0;
    std::vector<int32_t> live_;
    static constexpr int32_t kLiveUnset = -2;
    int32_t liveFocus_ = kLiveUnset;  // the focused entry the live set was made for (-1 none)
    int32_t defaultEntry_ = -1;       // the first entry marked default, -1 none
    // What every entry under the window shows now; an entry put there later takes it.
    bool visible_ = false;
    uint8_t alpha_ = 255;
    bool locked_ = false;
    bool everyEntry_ = false;
};
