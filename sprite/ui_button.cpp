// KestUIButton and KestBasicButton (sprite/ui_button.h).
#include "sprite/ui_button.h"

#include <string>

#include "core/input.h"
#include "core/mouse.h"
#include "core/report.h"
#include "core/root_job.h"
#include "platform/text.h"

// Turns mouse and key input into press, click and cancel events, one step per OnInput call. Each
// call saves the last flag word, rebuilds it from the lock bits and focus, starts or ends a press,
// then compares the old and new words to find changes. A press takes the root's capture and
// remembers which device began it, and only that device is asked to end it. KestBasicButton adds
// the look: its UpdateLook reads the finished word and picks a state of its parts sprite.
KestUIButton::KestUIButton() = default;
KestUIButton::~KestUIButton() = default;

// on_ survives a new attachment while the flag words restart at 0, so a toggle that is still on
// reports kChanged in its first OnInput without an OnToggle call.
void KestUIButton::OnAttachedToRoot() {
    KestUISprite::OnAttachedToRoot();
    pressed_ = 0;
    prevFlags_ = 0;
    flags_word_ = 0;
}

void KestUIButton::OnDetach() {
    // With pressed_ cleared below, no later OnInput would end this press, so the capture is handed
    // back here. OnRelease is not called.
    if (pressed_) ReleaseCapture();
    pressed_ = 0;
    prevFlags_ = 0;
    flags_word_ = 0;
    KestUISprite::OnDetach();
}

// Only a capture that is ours is released: a press whose SetCaptureSprite failed must not
// free another sprite's capture.
void KestUIButton::ReleaseCapture() {
    KestRootJob* root = GetRoot();
    if (root != nullptr && root->GetCaptureSprite() == this) root->SetCaptureSprite(nullptr);
}

void KestUIButton::ReportBadType() {
    if (badTypeReported_) return;
    badTypeReported_ = true;
    KestWarning().Print(kp::Lit("ボタンタイプが異常"));
}

// A push button, once on, stays on until SetOn(false), and pressing it again calls no OnToggle. A
// momentary one is taken back off by OnInput.
void KestUIButton::ApplyOnState() {
    switch (type_) {
    case kPush:
    case kMomentary:
        if (!on_) {
            on_ = 1;
            OnToggle();
        }
        break;
    case kToggle:
        on_ = !on_;
        OnToggle();
        break;
    default:
        ReportBadType();
        break;
    }
}

bool KestUIButton::OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input) {
    prevFlags_ = flags_word_;
    flags_word_ = 0;
    if (lockBits & kLockDisabled) flags_word_ |= kDisabled;
    if (lockBits & kLockLocked) flags_word_ |= kLocked;

    const bool focused = HasFocus();
    if (focused) {
        flags_word_ |= kFocused;
        if (!pressed_) {
            bool press = false;
            if (mouse != nullptr && HitTest(mouse->GetPosition()) && (mouse->GetButton(0) & KEST_MOUSE_PRESSED)) {
                pressedByMouse_ = 1;
                press = true;
            } else if (input != nullptr && (input->GetState(KEST_ACTION_CONFIRM) & KEST_INPUT_PRESSED)) {
                pressedByMouse_ = 0;
                press = true;
            }
            if (press) {
                if (KestRootJob* root = GetRoot()) root->SetCaptureSprite(this);
                // Set before the hook so that OnPress sees the button as pressed; when the press
                // ends, OnRelease likewise runs before pressed_ is cleared.
                pressed_ = 1;
                OnPress();
                if (!changeOnRelease_) ApplyOnState();
                flags_word_ |= kPressBegan;
            }
        } else {
            bool click = false;
            bool cancel = false;
            if (pressedByMouse_) {
                const uint32_t button = mouse != nullptr ? mouse->GetButton(0) : 0;
                // A momentary button waits for no release: the call after the press ends it, as a
                // click with the pointer inside and as a cancel outside.
                if (mouse != nullptr && (type_ == kMomentary || (button & KEST_MOUSE_RELEASED))) {
                    if (HitTest(mouse->GetPosition())) {
                        click = true;
                    } else {
                        cancel = true;
                    }
                } else if (mouse == nullptr || (button & KEST_MOUSE_CANCELLED)) {
                    // Without the mouse object the press can never end by the mouse.
                    cancel = true;
                }
            } else {
                if (input == nullptr || type_ == kMomentary ||
                    (input->GetState(KEST_ACTION_CONFIRM) & KEST_INPUT_RELEASED)) {
                    click = true;
                } else if (input->GetState(KEST_ACTION_CANCEL) & KEST_INPUT_TRIGGER) {
                    cancel = true;
                }
            }
            if (click) {
                OnRelease(false);
                pressed_ = 0;
                if (changeOnRelease_) ApplyOnState();
                flags_word_ |= kPressEnded;
                ReleaseCapture();
            } else if (cancel) {
                OnRelease(true);
                pressed_ = 0;
                ReleaseCapture();
                // kPressEnded alone (0x200) is a click; together with kCancelled the two bits read
                // 0x600.
                flags_word_ |= kPressEnded | kCancelled;
            }
        }
    }

    if (pressed_) flags_word_ |= kPressed;
    // One call reports kOn, the next finds it in prevFlags_ and switches off, so the on state
    // shows for a single call.
    if (type_ == kMomentary && (prevFlags_ & kOn)) on_ = 0;
    if (on_) flags_word_ |= kOn;

    switch (type_) {
    // Only turning on counts as a change here, whereas a toggle reports both directions. A SetOn
    // made between two calls shows up too, because the words are compared.
    case kPush:
    case kMomentary:
        if (!(prevFlags_ & kOn) && (flags_word_ & kOn)) flags_word_ |= kChanged;
        break;
    case kToggle:
        if ((prevFlags_ ^ flags_word_) & kOn) flags_word_ |= kChanged;
        break;
    default:
        ReportBadType();
        break;
    }

    if ((flags_word_ & kFocused) && !(prevFlags_ & kFocused)) {
        flags_word_ |= kFocusGained;
        OnButtonFocused();
    } else if (!(flags_word_ & kFocused) && (prevFlags_ & kFocused)) {
        flags_word_ |= kFocusLost;
        OnButtonUnfocused();
    }
    UpdateLook();
    return focused;
}

HRESULT KestUIButton::SetButtonType(int32_t type, bool changeOnRelease) {
    type_ = type;
    changeOnRelease_ = changeOnRelease ? 1 : 0;
    return S_OK;
}

HRESULT KestUIButton::GetButtonType(int32_t* type, uint8_t* changeOnRelease) {
    if (type != nullptr) *type = type_;
    if (changeOnRelease != nullptr) *changeOnRelease = changeOnRelease_;
    return S_OK;
}

void KestUIButton::UpdateLook() {}
void KestUIButton::OnButtonFocused() {}
void KestUIButton::OnButtonUnfocused() {}
void KestUIButton::OnPress() {}
void KestUIButton::OnRelease(bool) {}
void KestUIButton::OnToggle() {}

void KestUIButton::SetOn(bool on) {
    const uint8_t value = on ? 1 : 0;
    if (value == on_) return;
    on_ = value;
    if (on_ || type_ == kToggle) OnToggle();
}

// Virtual calls made in a constructor stay in this class, so a derived override of SetParts is not
// reached from here.
KestBasicButton::KestBasicButton(KestSpriteParts* parts, int32_t type, bool changeOnRelease) {
    SetButtonType(type, changeOnRelease);
    if (parts != nullptr) {
        SetParts(parts);
        SetSizeFrom(parts->GetSize());
    }
}

KestBasicButton::~KestBasicButton() = default;

HRESULT KestBasicButton::SetParts(KestSpriteParts* parts) {
    // The old parts are detached only while they are still under this button; if they have moved
    // to another parent they stay there. Passing null leaves the button without a look and keeps
    // its size.
    if (parts_.get() != nullptr && parts_->GetParent() == this) parts_->RemoveFromParent();
    parts_ = ref_ptr<KestSpriteParts>(parts);
    if (parts != nullptr) {
        parts->SetState("off");
        AddChild(parts, 0);
        SetSizeFrom(parts->GetSize());
    }
    return S_OK;
}

KestSpriteParts* KestBasicButton::GetParts() { return parts_.get(); }

void KestBasicButton::UpdateLook() {
    if (parts_.get() == nullptr) return;
    std::string state = (flags_word_ & (kOn | kPressed)) ? "on" : "off";
    // Disabled wins over focused: an on, focused button gives "on|focus", the same one disabled
    // "on|disable".
    if (flags_word_ & kDisabled) {
        state += "|disable";
    } else if (flags_word_ & kFocused) {
        state += "|focus";
    }
    parts_->SetState(state.c_str());
}
