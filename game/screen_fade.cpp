// The game's whole-screen transitions (see screen_fade.h).
#include "game/screen_fade.h"

#include "render/fade_wait.h"
#include "render/sf_cross_fade.h"

void AvgFreezeScreen() { KestFreezeScreen(); }

void AvgCrossFade(int32_t ms) { KestFadeAndWait(new SfCrossFade(4), ms); }
