// The backend a program with a window starts on: SDL (a window) or headless, chosen by
// KEST_PLATFORM and never guessed. The game starts through it so that a run without a display
// or with a display it cannot open says why and ends, instead of running headless unseen.
// Tools and tests that do not call it get the backend chosen on first use (KEST_PLATFORM,
// else SDL when DISPLAY or WAYLAND_DISPLAY is set, else headless).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace kp {

// Starts the backend: headless when KEST_PLATFORM is "headless"; SDL when it is "sdl", or when
// it is unset or empty and DISPLAY or WAYLAND_DISPLAY is set. False, with one line in `refusal`
// saying what is missing and how to run without a window, when KEST_PLATFORM names no backend,
// when it is unset and there is no display, and when SDL cannot open the display; no backend
// is started then. True at once when a backend already runs.
bool StartBackend(std::string& refusal);

// The input script (KEST_SCRIPT, both backends) is read whole at start, and only from a
// regular file of at most this size: a folder, a FIFO (which would block the start), a device
// (which would feed it without end) or a larger file is refused.
inline constexpr size_t kMaxInputScriptBytes = size_t{16} << 20;
// The latest time a script line may name (its <ms>, "+<ms>" added up) and the longest time-out
// of a wait (<t>): 24 h of the clock, far below its 32-bit wrap. A larger value makes the line
// a bad line, reported with the bound.
inline constexpr uint32_t kScriptTimeLimitMs = 86400000;
// Reads the script at the host path into `text`; false with one line in `why` naming the path,
// what gave it (`givenBy`: "KEST_SCRIPT", a tool's "--script") and what is wrong with it
// (missing or unreadable with the system's cause, a folder, a FIFO, a device, too large: the
// size is checked before a byte is read). The one reader of input scripts: the game's and
// kesttool's previews'.
bool ReadInputScript(const std::string& path, std::string& text, std::string& why, const char* givenBy = "KEST_SCRIPT");

}  // namespace kp
