// KestUISprite: focus requests through the root job, enable and lock bits, the key-navigation
// record and tips.
#include "core/root_job.h"
#include "sprite/sprite_base.h"

// Holds the state a widget needs for input and hints, with focus kept outside it. The root job
// stores a single focus sprite and the focus methods compare it with this one, so without a root
// SetFocus does nothing and HasFocus is false. Enabled and locked are separate bits of one local
// lock word, while key navigation and tips are stored for others to read.
KestUISprite::KestUISprite() { flags_ = kFlagDrawable | kFlagUI; }
KestUISprite::~KestUISprite() = default;

void KestUISprite::ReleaseDrawState(bool reset) {
    // The root must not keep a focus on a sprite whose states are about to be reset.
    if (reset && HasFocus()) KillFocus();
    KestSprite::ReleaseDrawState(reset);
}

HRESULT KestUISprite::SetFocus() {
    if (KestRootJob* root = GetRoot()) root->SetFocusSprite(this);
    return S_OK;
}

// Clears the focus only when this sprite has it, so a late call cannot take it from another
// sprite.
HRESULT KestUISprite::KillFocus() {
    KestRootJob* root = GetRoot();
    if (root != nullptr && root->GetFocusSprite() == this) root->SetFocusSprite(nullptr);
    return S_OK;
}

bool KestUISprite::HasFocus() {
    KestRootJob* root = GetRoot();
    return root != nullptr && root->GetFocusSprite() == this;
}

HRESULT KestUISprite::SetEnabled(bool enabled) {
    if (enabled) {
        local_.inputLock &= ~kLockDisabled;
    } else {
        local_.inputLock |= kLockDisabled;
    }
    return S_OK;
}

bool KestUISprite::IsEnabled() { return (local_.inputLock & kLockDisabled) == 0; }

HRESULT KestUISprite::SetInputLock(bool locked) {
    if (locked) {
        local_.inputLock |= kLockLocked;
    } else {
        local_.inputLock &= ~kLockLocked;
    }
    return S_OK;
}

int32_t KestUISprite::IsInputLocked() { return local_.inputLock & kLockLocked; }

HRESULT KestUISprite::SetKeyNavigation(const KeyNavigation* record) {
    if (record == nullptr) {
        keyNavigation_ = nullptr;
    } else {
        // The record is copied, so the caller's may go away. GetKeyNavigation hands out a pointer
        // to this sprite's own copy, or null when none is set.
        keyNavigationRecord_ = *record;
        keyNavigation_ = &keyNavigationRecord_;
    }
    return S_OK;
}

KestUISprite::KeyNavigation* KestUISprite::GetKeyNavigation() { return keyNavigation_; }

// A tip level of 2 answers requests for levels 2 and below, but not 3. The returned pointer is
// good only until the next SetTipText.
const char* KestUISprite::GetTipText(int32_t level) {
    return (tipLevel_ >= level && hasTipText_) ? tipText_.c_str() : nullptr;
}

HRESULT KestUISprite::SetTipText(const char* text) {
    hasTipText_ = text != nullptr;
    tipText_ = text != nullptr ? text : "";
    return S_OK;
}

IUnknown* KestUISprite::GetTipObject(int32_t level) { return tipLevel_ >= level ? tipObject_.get() : nullptr; }

HRESULT KestUISprite::SetTipObject(IUnknown* object) {
    tipObject_.reset(object);
    return S_OK;
}

HRESULT KestUISprite::SetTipLevel(int32_t level) {
    tipLevel_ = level;
    return S_OK;
}

int32_t KestUISprite::GetTipLevel() { return tipLevel_; }

bool KestUISprite::OnInput(int32_t, IKMouse*, IKInput*) { return false; }
void KestUISprite::OnGotFocus() {}
void KestUISprite::OnLostFocus() {}
