// AVG_MenuWindow: the game's choice menu. SetMenu builds one button per shown item of the menu
// node, in display order, each looking like a YornMenuParts (a frame stretched to its label, a
// number badge and the label). The page player adds the window under the stage at order 110,
// sets "open" (a 500 ms fade in, input locked), waits until IsDecided, then sets "close"
// (1500 ms fade out). While idle the first button that is on decides: its item number goes to
// "result/id" of the menu node. Input stays locked while the scenario player runs a posted
// request, so no choice is made behind the system menu.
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
    };

    explicit AVG_MenuWindow(KestScDirector* director);
    ~AVG_MenuWindow() override;

    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;
    HRESULT SetMenu(IKCDBNode* menu) override;
    bool IsDecided() override { return decided_; }

    const std::vector<Entry>& GetEntries() const { return entries_; }

    // The open and close fades (ms).
    static constexpr int32_t kOpenMs = 500;
    static constexpr int32_t kCloseMs = 1500;
    static constexpr int32_t kMinWidth = 400;

private:
    void PlaceButtons(bool visible, uint8_t alpha);
    void LockButtons(bool locked);
    bool RequestRunning();
    void GiveDefaultFocus();

    bool decided_ = false;
    std::vector<Entry> entries_;
    bool focusPending_ = false;  // the default entry still waits for the focus
    YornMenuFrames frames_;      // the entries' frames of the current menu
};
