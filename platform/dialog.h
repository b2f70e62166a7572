// Message boxes, debug output and the process end used by the fatal reporter.
#pragma once
#include <cstdint>
#include <functional>
#include "platform/types.h"

namespace kp {

// MessageBox types (low four bits: the buttons) and results.
constexpr uint32_t MB_OK = 0x0;
constexpr uint32_t MB_OKCANCEL = 0x1;
constexpr uint32_t MB_YESNO = 0x4;
constexpr uint32_t MB_ICONERROR = 0x10;
constexpr uint32_t MB_ICONWARNING = 0x30;
constexpr int32_t IDOK = 1;
constexpr int32_t IDCANCEL = 2;
constexpr int32_t IDYES = 6;
constexpr int32_t IDNO = 7;

// A modal box; text and caption are CP932. Returns the button chosen. Every box is also
// written to standard error as "messagebox: <caption>: <text>" (UTF-8). An answer queued by
// the input script ("answer ok|cancel|yes|no") or by kp::headless::QueueAnswer decides the
// next box without showing it; otherwise the headless backend answers the first button
// (OK, or Yes) and SDL shows a real box. An answer that the box does not offer counts as
// its closing button (Cancel for OK/Cancel, No for Yes/No, OK for OK).
int32_t MessageBox(HWND owner, const char* text, const char* caption, uint32_t type);
// A yes/no question the program draws itself takes the next queued answer as a box would: true
// and `yes` (IDYES or IDOK) when one is queued, which is then used up; false, and nothing used,
// when none is.
bool TakeQueuedYesNo(bool& yes);

// Debug output: the CP932 text written to standard error (no newline added) when the debug
// switch is on. The switch starts from KEST_DEBUG (set and not "0": on).
void DebugOutput(const char* text);
inline void OutputDebugString(const char* text) { DebugOutput(text); }
void SetDebugOutputEnabled(bool on);
bool IsDebugOutputEnabled();

// Ends the process with the exit code (flushing standard streams, running static
// destructors through std::exit). Tests replace the way out with a hook; a hook that
// returns lets FatalExit call std::exit after it. A hook may throw to unwind instead.
[[noreturn]] void FatalExit(int32_t code);
using FatalExitHook = std::function<void(int32_t code)>;
// Returns the hook that was set before (empty: none).
FatalExitHook SetFatalExitHook(FatalExitHook hook);

}  // namespace kp
