// The game's two modal dialogs: the timed message box and the yes/no question. Both are
// scenario windows that fade in on "open" and out on "close"; each run function builds its
// dialog, adds it to the root job, steps frames until it is answered or done, closes it and
// lets the job tree drop it. Neither returns before the dialog has closed.
//
//   AvgShowMessage(kp::Lit("クイックセーブしました"), 0, 4000, 300);
//   if (AvgAskYesNo(kp::Lit("ロードしてもよろしいですか？"), 0, 100000, nullptr)) ...
#pragma once
#include <cstdint>
#include <string>

#include "core/counter.h"
#include "core/object.h"
#include "game/pattern_button.h"
#include "game/sc_window.h"
#include "platform/types.h"
#include "sprite/sprite_bg.h"
#include "sprite/text_sprite.h"

// A framed message: shown for its display time after the opening (0: until any input action
// is pressed), or until its OK button fires in button mode 1.
class AvgCommonMsgBox : public KestScWindow {
public:
    AvgCommonMsgBox();
    ~AvgCommonMsgBox() override;

    // Builds the text sprite; lines wider than 700 pixels wrap at 700. 0.
    HRESULT SetText(const char* text);
    // 0: no button; 1: an OK button. Then lays the frame out. 0.
    HRESULT SetButtonMode(int32_t mode);
    HRESULT SetFontSets(const KestGUID& text, const KestGUID& ruby);
    void SetDisplayTime(int32_t ms) { displayMs_ = ms; }
    // Builds the frame around the text from the base picture, or from the small-cornered one
    // when the text is too small for the base picture's stretchable area.
    void Layout();
    bool IsDone();

    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;

    KestTextSprite* GetTextSprite() { return text_.get(); }
    KestSpriteBg* GetWindowSprite() { return window_.get(); }
    KestBasicButton* GetButton() { return button_.get(); }
    // The frame picture the last layout used.
    const std::string& GetFramePicture() const { return framePicture_; }

private:
    ref_ptr<KestSpriteBg> window_;
    ref_ptr<KestTextSprite> text_;
    ref_ptr<KestBasicButton> button_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t buttonMode_ = 0;
    int32_t displayMs_ = 0;
    KestTimeCounter display_;
    KestGUID textFontSet_;
    KestGUID rubyFontSet_;
    std::string framePicture_;
};

// A question with a yes and a no button; the answer is -1 until one of them is on.
class AvgCommonYesNo : public KestScWindow {
public:
    AvgCommonYesNo();
    ~AvgCommonYesNo() override;

    void SetQuestion(const char* text) { question_ = text != nullptr ? text : ""; }
    // 1 yes, 0 no, any other value none: focused on every frame of the opening.
    void SetDefaultButton(int32_t button) { defaultButton_ = button; }
    HRESULT SetFontSets(const KestGUID& text, const KestGUID& ruby);
    int32_t GetAnswer() const { return answer_; }

    // Builds the frame with the question and the two buttons.
    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;

    KestBasicButton* GetYesButton() { return yes_.get(); }
    KestBasicButton* GetNoButton() { return no_.get(); }
    KestSpriteBg* GetWindowSprite() { return window_.get(); }

private:
    int32_t defaultButton_ = -1;
    int32_t answer_ = -1;
    ref_ptr<KestSpriteBg> window_;
    ref_ptr<KestBasicButton> yes_;
    ref_ptr<KestBasicButton> no_;
    std::string question_;
    KestGUID textFontSet_;
    KestGUID rubyFontSet_;
    int32_t yesParts_ = 0;
    int32_t noParts_ = 1;
};

// Runs a message box centred on (400, 260) at the given root-job order.
void AvgShowMessage(const char* text, int32_t buttonMode, int32_t ms, int32_t order);
// Runs a yes/no dialog at the position, or centred in 800 x 600 without one; true for yes.
// The cancel action (Escape, the right button) answers no, even when held from before.
bool AvgAskYesNo(const char* question, int32_t defaultButton, int32_t order, const POINT* position);
