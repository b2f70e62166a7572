// The whole-screen transition helpers that every screen's modal loop shares, over the
// display's scene fader. A transition is freeze, rebuild, fade:
//
//     KestFreezeScreen();                      // the picture on screen is kept above everything
//     ... rebuild the scene under it ...
//     KestFadeAndWait(new SfCrossFade(4), 700);   // and wait until it has faded in
//
// Each helper runs frames of the current application (KestRunFrame), so each may throw the
// application's quit exception. Without a display or fader the frames still run. The helper
// holds a reference to the transition for the call: a new transition that the fader did not
// take is destroyed when the helper returns or the quit exception passes.
#pragma once
#include <cstdint>

#include "platform/types.h"

class IKFaderPlugin;
class IKSceneFader;

// The display's scene fader; null without a display or fader.
IKSceneFader* KestGetSceneFader();

// One frame, the fader's Start, one more frame. The result of the last frame.
HRESULT KestFreezeScreen();
// One frame, the transition over ms handed to the fader, then frames while the fader runs (at
// least two frames in all). A null transition ends the frozen picture instead (the fader's
// End): a fader with no plug-in would keep its snapshot on screen for ever.
void KestFadeAndWait(IKFaderPlugin* transition, int32_t ms);
// One frame, the transition handed over (a null one: End), one more frame; does not wait.
HRESULT KestStartFade(IKFaderPlugin* transition, int32_t ms);
// One frame, the fader's End (the transition is cut), one more frame.
HRESULT KestSkipFade();
