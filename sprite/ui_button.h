// KestUIButton: the press-and-release logic of every button. The mouse and the confirm and
// cancel keys become a press, a click or a cancel; toggle and momentary buttons keep an on
// state; each frame's events are in the flag word and go through the hooks.
// KestBasicButton: the ready-made button whose look is a parts sprite switched between the
// states "on" or "off", with "disable" or "focus".
//
//   ref_ptr<KestBasicButton> b(new KestBasicButton(parts, KestUIButton::kPush, false));
//   ...
//   if ((b->GetButtonFlags() & 0x600) == 0x200) clicked();
#pragma once
#include <cstdint>

#include "core/object.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_parts.h"

class KestUIButton : public KestUISprite {
public:
    enum : int32_t { kPush = 0, kToggle = 1, kMomentary = 2 };
    // Flag word bits.
    enum ButtonFlags : int32_t {
        kOn = 0x1,
        kPressed = 0x2,
        kDisabled = 0x4,
        kLocked = 0x8,
        kFocused = 0x10,
        kPressBegan = 0x100,
        kPressEnded = 0x200,
        kCancelled = 0x400,
        kFocusGained = 0x1000,
        kFocusLost = 0x2000,
        kChanged = 0x4000,
    };

    KestUIButton();
    ~KestUIButton() override;

    void OnAttachedToRoot() override;
    void OnDetach() override;
    bool OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input) override;

    virtual HRESULT SetButtonType(int32_t type, bool changeOnRelease);
    virtual HRESULT GetButtonType(int32_t* type, uint8_t* changeOnRelease);
    // Called at the end of every OnInput.
    virtual void UpdateLook();
    virtual void OnButtonFocused();
    virtual void OnButtonUnfocused();
    virtual void OnPress();
    virtual void OnRelease(bool cancelled);
    // The on state was set or toggled.
    virtual void OnToggle();

    // Stores the value when it differs; OnToggle when it becomes on or the button toggles.
    void SetOn(bool on);
    bool IsOn() const { return on_ != 0; }
    bool IsOff() const { return on_ == 0; }
    int32_t GetButtonFlags() const { return flags_word_; }
    int32_t GetPrevButtonFlags() const { return prevFlags_; }

protected:
    uint8_t on_ = 0;
    uint8_t pressed_ = 0;
    uint8_t pressedByMouse_ = 0;
    int32_t type_ = kPush;
    uint8_t changeOnRelease_ = 0;
    int32_t prevFlags_ = 0;
    int32_t flags_word_ = 0;

private:
    void ApplyOnState();
    void ReportBadType();
    void ReleaseCapture();
    // The unknown type is reported once per button: a modal box every frame would freeze
    // the game.
    bool badTypeReported_ = false;
};

class KestBasicButton : public KestUIButton {
public:
    KestBasicButton(KestSpriteParts* parts, int32_t type, bool changeOnRelease);
    ~KestBasicButton() override;

    void UpdateLook() override;
    virtual HRESULT SetParts(KestSpriteParts* parts);
    virtual KestSpriteParts* GetParts();

private:
    ref_ptr<KestSpriteParts> parts_;
};
