// The backend a program with a window starts on: SDL (a window) or headless, chosen by
// KEST_PLATFORM and never guessed. The game starts through it so that a run without a display
// or with a display it cannot open says why and ends, instead of running headless unseen.
// Tools and tests that do not call it get the backend chosen on first use (KEST_PLATFORM,
// else SDL when DISPLAY or WAYLAND_DISPLAY is set, else headless).
#pragma once
#include <string>

namespace kp {

// Starts the backend: headless when KEST_PLATFORM is "headless"; SDL when it is "sdl", or when
// it is unset or empty and DISPLAY or WAYLAND_DISPLAY is set. False, with one line in `refusal`
// saying what is missing and how to run without a window, when KEST_PLATFORM names no backend,
// when it is unset and there is no display, and when SDL cannot open the display; no backend
// is started then. True at once when a backend already runs.
bool StartBackend(std::string& refusal);

}  // namespace kp
