// The game's whole-screen transitions (see screen_fade.h).
//
// The display has no scene fader yet: until it does, the freeze is its two frames and the
// fade is the frames of its time, so that every screen keeps the timing it will have.
#include "game/screen_fade.h"

#include "core/frame_wait.h"

void AvgFreezeScreen() {
    KestRunFrame();
    KestRunFrame();
}

void AvgCrossFade(int32_t ms) {
    KestRunFrame();
    KestRunFrame();
    KestWaitTime(ms);
}
