// Test control of the headless backend (KEST_PLATFORM=headless): the virtual clock, input
// injection, screen and foreground settings, message-box answers and records, frames.
//
// Injected input behaves like real input: it updates the key table / cursor at once and
// queues the messages (to the foreground window for keys and text, to the capture window or
// the window under the cursor for the mouse). Nothing is dispatched until the engine pumps.
//
// Input script (KEST_SCRIPT=<file>, both backends), one event per line, '#' starts a comment:
//   <ms> key <vk> down|up        vk: a number (decimal or 0x..) or a name: a-z, 0-9, f1-f24,
//                                return enter escape esc space tab back left right up down
//                                shift ctrl control alt menu lshift rshift lctrl rctrl lalt ralt
//                                home end prior next insert delete minus
//   <ms> move <x> <y>            cursor to client coordinates of the foreground window
//   <ms> button left|right|middle down|up
//   <ms> wheel <n>               n notches (+ away from the user), 120 each
//   <ms> text <utf-8 ...>        the rest of the line, as WM_CHAR bytes in CP932
//   <ms> answer ok|cancel|yes|no the next message box, or the next yes/no question the program
//                                draws itself (kp::TakeQueuedYesNo: ok counts as yes, cancel as
//                                no), whichever asks first
//   <ms> capture <file.png>      the frame as presented (the rest of the line is the path)
//   <ms> close                   the close button of the foreground window (WM_CLOSE)
//   <ms> focus in|out            the window gains / loses the foreground
//   <ms> idle                    nothing: a line whose only effect is its time (a run ends 60 s
//                                of play after its script's last line and its last activity; a
//                                run that needs longer without either ends with an idle line)
//   <ms> wait <t> pixel <x> <y> <rrggbb> [clicking <cx> <cy>]
//                                holds the lines after it until the foreground window's frame
//                                shows that colour at (x, y); with "clicking", it clicks at
//                                (cx, cy) every 250 ms while it holds (pages go on turning)
//   <ms> wait <t> text <utf-8 ...>         ... until the program's debug output has written
//                                a line holding that text (since the wait before it)
// The lines after a wait keep their distances to it: they move by as much as its condition
// came to hold later than <ms> (or, for a text already written, earlier; a colour that came
// late gives the program 200 ms more to take it in). After <t> ms
// without it the script says so on standard error and goes on without waiting again (it has
// lost the program; its last lines should end it). Waits let a script on the real clock follow
// a program slowed by other work. A wait is a line that has run only once it ended (its thing
// came or it timed out): until then the script has lines left, and the idle end of a headless
// game or a kesttool preview (platform/script_idle.h) waits for it, however long its <t>.
// A program's script (KEST_SCRIPT) holds its key, move, button, wheel, text and capture lines
// until the program's window has shown its first frame (at most 60 s; then it says so on
// standard error and goes on); the lines after such a line keep their distances to it.
// The script is read from a regular file of at most 16 MiB (kp::ReadInputScript).
// <ms> is the clock value since start at which the line takes effect (lines in time order;
// "+<ms>" means that many ms after the previous line). <ms> (the sum for "+") and <t> are at
// most 86400000 (24 h, kp::kScriptTimeLimitMs). A bad line is reported on standard error with
// its number (and a value past the bound with the bound) and skipped.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "platform/filetime.h"
#include "platform/types.h"

namespace kp::headless {

// True when the headless backend runs.
bool IsActive();

// The virtual clock. Advance moves it forward; timers that fall due fire at the next wait or
// pump. SetClock jumps (to test wrapping): set it before arming timers.
uint32_t Now();
void Advance(uint32_t ms);
void SetClock(uint32_t ms);

// The local time: from now on GetLocalTime answers t advanced by the clock's progress since
// this call (t's milliseconds included), so that time-stamped names are predictable.
void SetLocalTime(const LocalTime& t);

// Input.
void InjectKey(uint32_t vk, bool down);
void InjectMouseMove(int32_t clientX, int32_t clientY);  // relative to the foreground window
void InjectButton(int32_t button, bool down);            // 0 left, 1 right, 2 middle
void InjectWheel(int32_t delta);                         // raw delta: 120 per notch
void InjectText(const std::string& utf8);
void InjectClose();                                      // WM_CLOSE to the foreground window
// Runs script text as if it were the KEST_SCRIPT file (times relative to now).
bool LoadScriptText(const std::string& text);
// The script lines (from KEST_SCRIPT or LoadScriptText) that have not taken effect yet (a
// pending wait among them until it ended).
size_t ScriptLinesLeft();
// The capture lines of the script whose picture could not be written so far.
size_t ScriptCaptureFailures();
// The clock value at which the script's last line ran (a wait's line when it ended); the time
// it was given (KEST_SCRIPT at start, LoadScriptText) while none has.
uint32_t ScriptLastLineAt();
// True when the script came from KEST_SCRIPT (a program's own), not from LoadScriptText.
bool ScriptFromProgram();

// Screen and foreground.
void SetScreenSize(int32_t width, int32_t height);
// true: the first live window becomes the foreground (WM_ACTIVATEAPP 1 sent);
// false: no foreground window (WM_ACTIVATEAPP 0 sent to the former one).
void SetForeground(bool foreground);

// Message boxes. Answers are IDOK, IDCANCEL, IDYES, IDNO (dialog.h), taken in order.
struct MessageBoxRecord {
    std::string caption;  // CP932
    std::string text;     // CP932
    uint32_t type;
    int32_t answer;
    HWND owner;           // the owner window given to the box (null for none)
};
void QueueAnswer(int32_t answer);
const std::vector<MessageBoxRecord>& MessageBoxes();
void ClearMessageBoxes();

// The last frame presented to any window (size 0 x 0 before the first).
bool LastFrame(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);
// Number of PresentFrame calls so far.
uint32_t PresentCount();

}  // namespace kp::headless
