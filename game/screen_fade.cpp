// The game's whole-screen transitions (see screen_fade.h).
#include "game/screen_fade.h"

#include "core/frame_wait.h"
#include "render/fade_wait.h"

void AvgFreezeScreen() { KestFreezeScreen(); }

void AvgCrossFade(int32_t ms) {
    // The cross fade plug-in is not built yet: the frozen picture ends at once and the
    // fade's time passes, so that every screen keeps the timing it will have.
    KestFadeAndWait(nullptr, ms);
    KestWaitTime(ms);
}
