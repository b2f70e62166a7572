// KestRunFrame and KestWaitTime (see frame_wait.h).
#include "core/frame_wait.h"

#include "core/app.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/interface_mng.h"

HRESULT KestRunFrame() {
    IKApp* app = KestGetCurrentApp();
    if (app == nullptr) return E_FAIL;
    return app->Step();
}

void KestWaitTime(int32_t ms) {
    if (ms <= 0 || KestGetCurrentApp() == nullptr) return;
    // Without the engine's counter no time ever passes: the wait would never end.
    ref_ptr<IKCounter> base;
    if (FAILED(KestQueryInstance<IKCounter>(IID_KestCounterInstance, base)) || base.get() == nullptr) return;
    KestTimeCounter counter;
    while (counter.GetTime() < ms) {
        // A test or tool without an application frame could otherwise wait for ever.
        if (FAILED(KestRunFrame())) return;
    }
}
