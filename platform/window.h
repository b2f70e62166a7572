// Top-level windows: class registration, creation with a style word, geometry, show state,
// title, always-on-top, window data slots, subclassing.
//
// Coordinates: a window has an outer rectangle in screen coordinates and a client area
// inside it. The frame around the client area follows the style: WS_CAPTION gives a title
// bar and border, WS_THICKFRAME a sizing border, WS_POPUP none. The headless backend uses
// fixed frame sizes (caption: 3 px left/right/bottom, 25 px top; thick frame without caption:
// 4 px all round); the SDL backend asks the window manager (0 when it does not say).
// With SDL: caption -> bordered, thick frame -> resizable, popup -> borderless. A popup that
// covers the whole screen (GetSystemMetrics, which follows ChangeDisplaySettings) or is
// maximised becomes a desktop full-screen window with the frame scaled to fit; the client
// area keeps its logical size (the engine always sees 800x600 there).
//
// Messages the platform itself sends: WM_CREATE (inside CreateWindowEx, before it returns),
// WM_SIZE and WM_MOVE (after creation and whenever the client size or position changes),
// WM_SHOWWINDOW, WM_ACTIVATEAPP (foreground changes), WM_DESTROY (DestroyWindow),
// WM_SETCURSOR (mouse over the client), WM_SIZING + WM_GETMINMAXINFO (user resizing, SDL).
#pragma once
#include <cstdint>
#include <string>
#include "platform/message.h"
#include "platform/types.h"

namespace kp {

// Window styles (GWL_STYLE) and extended styles (GWL_EXSTYLE).
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr DWORD WS_EX_TOPMOST = 0x00000008;
constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

// Get/SetWindowLong indices.
constexpr int32_t GWL_STYLE = -16;
constexpr int32_t GWL_EXSTYLE = -20;
constexpr int32_t GWL_USERDATA = -21;  // a pointer slot: Get/SetWindowPtr
// SetWindowPos insert-after values.
// (Sentinel handle values, never real windows.)
inline HWND const HWND_TOP = nullptr;
inline HWND const HWND_TOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
inline HWND const HWND_NOTOPMOST = reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
// SetWindowPos flags.
constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_NOZORDER = 0x0004;
constexpr UINT SWP_NOREDRAW = 0x0008;
constexpr UINT SWP_NOACTIVATE = 0x0010;
constexpr UINT SWP_FRAMECHANGED = 0x0020;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
constexpr UINT SWP_HIDEWINDOW = 0x0080;
constexpr UINT SWP_NOOWNERZORDER = 0x0200;
// ShowWindow commands.
constexpr int32_t SW_HIDE = 0;
constexpr int32_t SW_SHOWNORMAL = 1;
constexpr int32_t SW_SHOWMINIMIZED = 2;
constexpr int32_t SW_SHOWMAXIMIZED = 3;
constexpr int32_t SW_MAXIMIZE = 3;
constexpr int32_t SW_SHOW = 5;
constexpr int32_t SW_MINIMIZE = 6;
constexpr int32_t SW_RESTORE = 9;
// CreateWindowEx position default.
constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000u);

// WM_GETMINMAXINFO payload.
struct MINMAXINFO {
    POINT reserved;
    POINT maxSize;
    POINT maxPosition;
    POINT minTrackSize;
    POINT maxTrackSize;
};

// A window class. The procedure receives every message of the class's windows.
// extraSlots: number of pointer-sized data slots per window (Get/SetWindowPtr index >= 0).
struct WNDCLASS {
    std::string className;  // CP932; empty: RegisterClass generates a name and stores it here
    WNDPROC proc = nullptr;
    int32_t extraSlots = 0;
    uint32_t style = 0;
};

// A fresh class name: "KW" then two groups of eight upper-case hexadecimal digits (a process
// counter and GetTickCount), 18 characters.
std::string GenerateClassName();
// Registers a class. Returns a non-zero atom, or 0 when the name is taken or proc is null.
uint16_t RegisterClass(WNDCLASS& wc);
bool IsClassRegistered(const char* className);

// Creates a top-level window (parent is recorded, not used for layout). title is CP932.
// x or y CW_USEDEFAULT: placed at (0, 0). width/height are the OUTER size. Sends WM_CREATE
// (a result of -1 destroys the window and returns null), then WM_SIZE and WM_MOVE; a
// WS_VISIBLE window is shown and, when nothing has the focus, becomes the foreground window.
// Null for an unknown class.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style,
                    int32_t x, int32_t y, int32_t width, int32_t height, HWND parent);
// Sends WM_DESTROY, then the window is gone: its handle stays safe to pass (calls fail).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

// The style words. Setting a style changes the native window only after SetWindowPos with
// SWP_FRAMECHANGED (as the original API); the word itself changes at once.
// Index GWL_STYLE or GWL_EXSTYLE; returns the previous value (0 for other indices).
LONG GetWindowLong(HWND hwnd, int32_t index);
LONG SetWindowLong(HWND hwnd, int32_t index, LONG value);
// Pointer slots: GWL_USERDATA, or 0 .. extraSlots-1 of the class. Return the previous value.
void* GetWindowPtr(HWND hwnd, int32_t index);
void* SetWindowPtr(HWND hwnd, int32_t index, void* value);
// The window procedure (subclassing: remember the old one, install yours, CallWindowProc).
WNDPROC GetWindowProc(HWND hwnd);
WNDPROC SetWindowProc(HWND hwnd, WNDPROC proc);

// Title (CP932 both ways; converted at the edge).
BOOL SetWindowText(HWND hwnd, const char* text);
std::string GetWindowText(HWND hwnd);

// Outer rectangle in screen coordinates; client rectangle is (0, 0, width, height).
BOOL GetWindowRect(HWND hwnd, RECT* rect);
BOOL GetClientRect(HWND hwnd, RECT* rect);
// Position (outer, screen) and size (outer). insertAfter: HWND_TOP, HWND_TOPMOST,
// HWND_NOTOPMOST (ignored with SWP_NOZORDER). Sends WM_MOVE / WM_SIZE when they change.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags);
BOOL MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint);
// SW_* command; returns whether the window was visible before. Maximising fills the screen
// (client = screen size minus the frame) and sends WM_SIZE SIZE_MAXIMIZED; minimising sends
// SIZE_MINIMIZED; restore returns to the rectangle before and sends SIZE_RESTORED.
BOOL ShowWindow(HWND hwnd, int32_t command);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
BOOL UpdateWindow(HWND hwnd);   // sends WM_PAINT when the window has an invalid area
// Marks the client (or a part of it) for repaint: a WM_PAINT is queued once.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
// BeginPaint/EndPaint stand-in: returns the invalid rectangle (client coordinates) and
// validates the window.
RECT ValidateWindow(HWND hwnd);
bool IsTopMost(HWND hwnd);

// The foreground window: the one with keyboard focus (null when the application is not in
// front). SetForegroundWindow activates (WM_ACTIVATEAPP 1 sent to it).
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);

}  // namespace kp
