// Mouse and screen: capture, the cursor position (screen coordinates), screen <-> client
// conversion, the cursor display counter and shape, the screen size.
//
// Mouse messages carry client coordinates (WM_MOUSEMOVE, button messages) or screen
// coordinates (WM_MOUSEWHEEL) as in the original API. Button messages go to the window that
// has the capture, else to the window under the cursor (the backends have one window with
// the mouse focus). Double-click messages are never produced. WM_SETCURSOR (HTCLIENT) is
// sent before each WM_MOUSEMOVE over the client area.
#pragma once
#include <cstdint>
#include "platform/types.h"

struct KpCursorObject;
using HCURSOR = KpCursorObject*;

namespace kp {

// Capture: the window gets the mouse messages even outside its client area. Returns the
// window that had the capture before.
HWND SetCapture(HWND hwnd);
// Releases the capture; the window that had it receives WM_CAPTURECHANGED at once (sent,
// not posted) before ReleaseCapture returns. True also when nothing had the capture.
BOOL ReleaseCapture();
HWND GetCapture();

// Cursor position in screen coordinates.
BOOL GetCursorPos(POINT* p);
// Moves the cursor (SDL: warps the pointer within the window; headless: sets the position).
// No mouse message is produced by the move itself.
BOOL SetCursorPos(int32_t x, int32_t y);
BOOL ScreenToClient(HWND hwnd, POINT* p);
BOOL ClientToScreen(HWND hwnd, POINT* p);

// Display counter: starts at 0; the cursor shows while it is >= 0. Returns the new count.
int32_t ShowCursor(BOOL show);
// Cursor shapes: the standard arrow or none (null). Returns the previous shape.
constexpr uint32_t IDC_ARROW = 32512;
HCURSOR LoadCursor(uint32_t id);  // IDC_ARROW -> the arrow; other ids -> the arrow too
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Screen metrics: the primary screen (headless: 1280x1024 unless set; SDL: the desktop).
// While ChangeDisplaySettings (present.h) holds a full-screen mode, the mode's size.
constexpr int32_t SM_CXSCREEN = 0;
constexpr int32_t SM_CYSCREEN = 1;
int32_t GetSystemMetrics(int32_t index);

}  // namespace kp
