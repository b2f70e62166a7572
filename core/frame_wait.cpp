// KestRunFrame and KestWaitTime (see frame_wait.h).
#include "core/frame_wait.h"

#include "core/app.h"
#include "core/counter.h"

HRESULT KestRunFrame() {
    IKApp* app = KestGetCurrentApp();
    if (app == nullptr) return E_FAIL;
    return app->Step();
}

void KestWaitTime(int32_t ms) {
    if (ms <= 0 || KestGetCurrentApp() == nullptr) return;
    KestTimeCounter counter;
    while (counter.GetTime() < ms) {
        // A test or tool without an application frame could otherwise wait for ever.
        if (FAILED(KestRunFrame())) return;
    }
}
