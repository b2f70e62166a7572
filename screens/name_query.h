// The name entry's query window: the prompt in a frame built from the yes/no window picture,
// widened and heightened to the prompt, with three picture buttons (keep, enter a new name,
// return to the default name). It fades in on "open" and out on "close"; the answer is the
// index of the button that fired, 3 while none has.
#pragma once
#include <cstdint>
#include <string>

#include "core/object.h"
#include "game/sc_window.h"
#include "sprite/sprite_bg.h"
#include "sprite/ui_button.h"

class NameEnteryQueryWindow : public KestScWindow {
public:
    NameEnteryQueryWindow();
    ~NameEnteryQueryWindow() override;

    void SetText(const char* text) { text_ = text != nullptr ? text : ""; }
    int32_t GetAnswer() const { return answer_; }
    int32_t GetFocusedButton() const { return focused_; }

    // Builds the window picture around the prompt and places the three buttons.
    void OnAttachedToRoot() override;
    void UpdateState(int32_t elapsedMs) override;

    KestSpriteBg* GetWindowSprite() { return window_.get(); }
    KestBasicButton* GetButton(int32_t i) { return i >= 0 && i < 3 ? buttons_[i].get() : nullptr; }

private:
    int32_t focused_ = 3;
    int32_t answer_ = 3;
    ref_ptr<KestSpriteBg> window_;
    ref_ptr<KestBasicButton> buttons_[3];
    std::string text_;
    KestGUID textFontSet_;
    KestGUID rubyFontSet_;
};
