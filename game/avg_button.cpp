// AvgBasicButtonBase: the focus and fire sounds (see avg_button.h).
#include "game/avg_button.h"

#include "audio/se_mng.h"
#include "core/guids.h"
#include "core/singleton.h"

namespace {

void PlaySystemSound(int32_t key) {
    if (key == -1) return;
    // Where no sound-effect manager exists the sound is skipped without an error, and the button's
    // own handling is unaffected.
    if (IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance)) se->Play(key, false, nullptr);
}

}  // namespace

void AvgBasicButtonBase::OnButtonFocused() {
    KestBasicButton::OnButtonFocused();
    PlaySystemSound(focusSound_);
}

void AvgBasicButtonBase::OnToggle() {
    // The base handling comes first; the sound then follows unconditionally, as the base reports
    // no result.
    KestBasicButton::OnToggle();
    PlaySystemSound(fireSound_);
}
