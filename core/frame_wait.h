// The two helpers with which every modal loop of the program moves on: one frame of the
// current application, and frames until some application time has passed. Screens, waits,
// fades, the scenario player and the scene director all drive the program this way; every
// frame may throw the application's quit exception, which leaves the caller's loop.
//
//     while (!done) KestRunFrame();
//     KestWaitTime(500);   // about half a second of frames
#pragma once
#include <cstdint>

#include "platform/types.h"

// Runs one frame of the current application (its Step) and returns Step's result; E_FAIL
// without a current application.
HRESULT KestRunFrame();

// Runs frames until a time counter started now shows at least `ms` milliseconds (the
// counter moves with the application's frame clock). ms <= 0 runs no frame. Without a
// current application or the engine's counter nothing runs.
void KestWaitTime(int32_t ms);
