// AVG_TextWindow: the game's message window at the bottom of the stage. The page player
// drives it (SetName, SetText, SetState("text_effect"), RequestFinish, SetWaitCursor,
// ClearText); it shows the speaker on a name plate, reveals the text character by character
// in the style of the speaker, and follows four settings every frame: the window opacity
// ("/config/screen/textwindow_alpha"), the viewpoint frame ("avg/viewpoint"), the page's
// window-hide flag and the fixed toolbar ("/config/screen/toolbar_fix").
//
//   ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director));
//   window->SetVisible(false);             // the page player shows it with the first text
//   director->SetTextWindow(window.get());
//
// Layout comes from the layers of "pic/parts/frame/textframe.pgx": "%name", "%namewin_pos",
// "%text", "%textwin_pos".
#pragma once
#include <cstdint>
#include <string>

#include "data/cdb.h"
#include "game/name_window.h"
#include "game/sc_window.h"
#include "sprite/sprite_bg.h"
#include "sprite/text_sprite.h"

class IKScPlayer;

// The text-window style of a speaker (0 to 9), compared character by character in CP932.
int32_t AvgSpeakerStyle(const char* speaker);
// The style of a page without a name in viewpoint mode, by "person".
int32_t AvgViewpointStyle(int32_t person);
// The window opacity for the setting's text: its integer v (leading blanks, one sign, digits)
// as 48 * v + 207, held to 0..255.
uint8_t AvgTextWindowAlpha(const char* setting);

// The two fixed strings of the speaker rule: the player character's default given name and
// the other male characters, separated by "、" (UTF-8 here; compared in CP932).
inline constexpr const char* AVG_DEFAULT_GIVEN_NAME = "ソウマ";
inline constexpr const char* AVG_OTHER_MALE_NAMES = "ガルデ、ベイロ、オルゴ、ジムル";
// Names the name entry refuses (UTF-8 here): a given name that contains one of the cast's given
// names, a family name that contains one of the story's family names.
inline constexpr const char* AVG_REFUSED_GIVEN_NAMES[] = {"ヌエリ", "ルサネ", "ミラド", "ペリセ",
                                                           "トバネ", "ガルデ", "ベイロ", "オルゴ"};
inline constexpr const char* AVG_REFUSED_FAMILY_NAMES[] = {"ヴァレク", "シルヴァ", "ノルデン", "ベルカ", "ザイラス"};

class AVG_TextWindow : public KestScTextWindow {
public:
    explicit AVG_TextWindow(KestScDirector* director);
    ~AVG_TextWindow() override;

    HRESULT SetName(const char* name, const char* trueName) override;
    HRESULT SetText(const char* text) override;
    HRESULT ClearText() override;
    HRESULT SetWaitCursor(bool show) override;
    bool IsWaitCursor() override { return waitCursorOn_; }
    bool IsTextDone() override;
    bool IsNameDone() override;
    void UpdateState(int32_t elapsedMs) override;

    // Parts, for tests and tools.
    KestTextSprite* GetNameSprite() { return nameSprite_.get(); }
    KestTextSprite* GetTextSprite() { return textSprite_.get(); }
    AVG_NameWindow* GetNameWindow() { return nameWindow_.get(); }
    KestSpriteBg* GetWindowPicture() { return windowPicture_.get(); }
    KestSprite* GetWaitCursor() { return waitCursor_.get(); }
    KestSpriteBg* GetGroup() { return group_.get(); }
    // The style last chosen (-1 before the first).
    int32_t GetStyle() const { return style_; }
    int32_t GetFrameType() const { return frameType_; }

private:
    IKScPlayer* Player() const;
    IKCDBNode* ViewpointNode();
    void ApplyStyle(int32_t style);
    void ApplySpeakerStyle(const char* speaker);
    void SetGlowLayer(KestTextSprite* sprite);

    ref_ptr<KestTextSprite> nameSprite_;
    ref_ptr<KestTextSprite> textSprite_;
    ref_ptr<AVG_NameWindow> nameWindow_;
    ref_ptr<KestSpriteBg> windowPicture_;
    int32_t frameType_ = 0;
    ref_ptr<IKCDBNode> viewpoint_;
    ref_ptr<KestSprite> waitCursor_;
    bool waitCursorOn_ = false;
    ref_ptr<KestSpriteBg> group_;
    int32_t style_ = -1;
    // Bytes of text the window holds since its last ClearText: pages without a page break add
    // to the text, and together they keep the page bound (SetText).
    size_t heldBytes_ = 0;
};
