// The whole-screen transition helpers (see fade_wait.h).
#include "render/fade_wait.h"

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "render/display.h"
#include "render/scene_fader.h"

namespace {

// Hands the transition to the fader, or ends the frozen picture when there is none.
void HandOver(IKFaderPlugin* transition, int32_t ms) {
    IKSceneFader* fader = KestGetSceneFader();
    if (fader == nullptr) return;
    if (transition != nullptr) {
        fader->SetFader(transition, ms);
    } else {
        fader->End();
    }
}

}  // namespace

IKSceneFader* KestGetSceneFader() {
    IKDisplay* display = KestIfSingleton<IKDisplay>::Get(IID_KestDisplayInstance);
    return display != nullptr ? display->GetSceneFader() : nullptr;
}

HRESULT KestFreezeScreen() {
    KestRunFrame();
    if (IKSceneFader* fader = KestGetSceneFader()) fader->Start();
    return KestRunFrame();
}

void KestFadeAndWait(IKFaderPlugin* transition, int32_t ms) {
    // Held for the call: a transition nobody took goes when the helper is left, however.
    ref_ptr<IKFaderPlugin> hold(transition);
    KestRunFrame();
    HandOver(transition, ms);
    KestRunFrame();
    for (;;) {
        IKSceneFader* fader = KestGetSceneFader();
        if (fader == nullptr || !fader->IsRunning()) break;
        if (FAILED(KestRunFrame())) break;  // no application: the fader would never end
    }
}

HRESULT KestStartFade(IKFaderPlugin* transition, int32_t ms) {
    ref_ptr<IKFaderPlugin> hold(transition);
    KestRunFrame();
    HandOver(transition, ms);
    return KestRunFrame();
}

HRESULT KestSkipFade() {
    KestRunFrame();
    if (IKSceneFader* fader = KestGetSceneFader()) fader->End();
    return KestRunFrame();
}
