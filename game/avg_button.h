// AvgBasicButton<F, C>: the game's push button with its two system sounds. It plays sound
// effect F (registered by the application: 0 select) when it gains the focus and C (1 confirm)
// when it fires; -1 plays nothing. The sounds go through the sound-effect manager.
//
//   ref_ptr<KestBasicButton> b(new AvgBasicButton<0, 1>(look, KestUIButton::kPush, false));
#pragma once
#include <cstdint>

#include "sprite/ui_button.h"

class AvgBasicButtonBase : public KestBasicButton {
public:
    AvgBasicButtonBase(KestSpriteParts* parts, int32_t type, bool changeOnRelease, int32_t focusSound,
                       int32_t fireSound)
        : KestBasicButton(parts, type, changeOnRelease), focusSound_(focusSound), fireSound_(fireSound) {}

    void OnButtonFocused() override;
    void OnToggle() override;

private:
    int32_t focusSound_;
    int32_t fireSound_;
};

template <int32_t FocusSound, int32_t FireSound>
class AvgBasicButton : public AvgBasicButtonBase {
public:
    AvgBasicButton(KestSpriteParts* parts, int32_t type, bool changeOnRelease)
        : AvgBasicButtonBase(parts, type, changeOnRelease, FocusSound, FireSound) {}
};
