// Window messages: the record, the message numbers the engine uses (with their usual values),
// and the queue calls: post, send, peek, get, translate, dispatch.
//
// One queue serves the whole process (one thread runs the engine). Input from the backend
// (SDL events or the headless input script) and due timers enter the queue while the queue is
// looked at (PeekMessage, GetMessage) and while MsgWaitForMultipleObjects waits.
#pragma once
#include <cstdint>
#include "platform/types.h"

namespace kp {

// The message record; every field is 32 bits wide except the window handle.
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;  // the millisecond clock (GetTime) when the message was queued
    POINT pt;    // cursor position (screen) when the message was queued
};

// A window procedure. One per window; the engine's window object routes to its callbacks.
using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Message numbers.
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_MOVE = 0x0003;            // lParam: client origin x (low), y (high), screen
constexpr UINT WM_SIZE = 0x0005;            // wParam: SIZE_*; lParam: client width (low), height (high)
constexpr UINT WM_ACTIVATE = 0x0006;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_ERASEBKGND = 0x0014;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_ACTIVATEAPP = 0x001C;     // wParam: 1 activated, 0 deactivated
constexpr UINT WM_SETCURSOR = 0x0020;       // lParam low word: hit-test code (HTCLIENT)
constexpr UINT WM_GETMINMAXINFO = 0x0024;   // lParam: cookie of a MINMAXINFO* (see window.h)
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_KEYDOWN = 0x0100;         // wParam: virtual key; lParam: repeat 1, bit 30 previous state
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;            // wParam: one CP932 byte per message (lead byte first)
constexpr UINT WM_SYSKEYDOWN = 0x0104;      // keys pressed while Alt is down (and Alt itself, F10)
constexpr UINT WM_SYSKEYUP = 0x0105;
constexpr UINT WM_SYSCHAR = 0x0106;
constexpr UINT WM_COMMAND = 0x0111;         // wParam low word: command id
constexpr UINT WM_SYSCOMMAND = 0x0112;      // wParam: SC_*
constexpr UINT WM_TIMER = 0x0113;           // wParam: timer id
constexpr UINT WM_MOUSEMOVE = 0x0200;       // lParam: client x (low), y (high); wParam: MK_*
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;   // never produced by the platform
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;   // never produced by the platform
constexpr UINT WM_MBUTTONDOWN = 0x0207;
constexpr UINT WM_MBUTTONUP = 0x0208;
constexpr UINT WM_MBUTTONDBLCLK = 0x0209;   // never produced by the platform
constexpr UINT WM_MOUSEWHEEL = 0x020A;      // wParam high word: signed delta (120 a notch, + away); lParam: screen x, y
constexpr UINT WM_SIZING = 0x0214;          // wParam: WMSZ_*; lParam: cookie of a RECT* (proposed outer rectangle, in/out)
constexpr UINT WM_CAPTURECHANGED = 0x0215;  // lParam: 0 (the new capture window is not given)
constexpr UINT WM_COPYDATA = 0x004A;        // lParam: cookie of a const COPYDATASTRUCT*
constexpr UINT WM_USER = 0x0400;
constexpr UINT WM_APP = 0x8000;

// WM_SIZE wParam.
constexpr WPARAM SIZE_RESTORED = 0;
constexpr WPARAM SIZE_MINIMIZED = 1;
constexpr WPARAM SIZE_MAXIMIZED = 2;
// WM_SYSCOMMAND wParam.
constexpr WPARAM SC_SIZE = 0xF000;
constexpr WPARAM SC_MOVE = 0xF010;
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_KEYMENU = 0xF100;
constexpr WPARAM SC_RESTORE = 0xF120;
// Hit-test codes (WM_SETCURSOR lParam low word).
constexpr uint32_t HTCAPTION = 2;
constexpr uint32_t HTCLIENT = 1;
// WM_SIZING wParam: the edge being dragged.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;
// Mouse message wParam key flags.
constexpr WPARAM MK_LBUTTON = 0x1;
constexpr WPARAM MK_RBUTTON = 0x2;
constexpr WPARAM MK_SHIFT = 0x4;
constexpr WPARAM MK_CONTROL = 0x8;
constexpr WPARAM MK_MBUTTON = 0x10;

// PeekMessage flags.
constexpr UINT PM_NOREMOVE = 0;
constexpr UINT PM_REMOVE = 1;

// WM_COPYDATA payload.
struct COPYDATASTRUCT {
    uint32_t dwData;
    uint32_t cbData;
    const void* lpData;
};

// Parameter packing.
inline uint32_t LOWORD(uint32_t v) { return v & 0xFFFF; }
inline uint32_t HIWORD(uint32_t v) { return (v >> 16) & 0xFFFF; }
inline int32_t GET_X_LPARAM(LPARAM l) { return static_cast<int16_t>(static_cast<uint32_t>(l) & 0xFFFF); }
inline int32_t GET_Y_LPARAM(LPARAM l) { return static_cast<int16_t>((static_cast<uint32_t>(l) >> 16) & 0xFFFF); }
inline int32_t GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<int16_t>((w >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int32_t lo, int32_t hi) {
    return static_cast<LPARAM>((static_cast<uint32_t>(lo) & 0xFFFF) | ((static_cast<uint32_t>(hi) & 0xFFFF) << 16));
}
inline WPARAM MAKEWPARAM(int32_t lo, int32_t hi) { return static_cast<WPARAM>(MAKELPARAM(lo, hi)); }

// Appends a message to the queue (hwnd may be null: a thread message). False when hwnd is
// given but is not a live window.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls the window's procedure at once and returns its result (0 for a dead window).
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Messages whose lParam is a pointer in the original API (WM_SIZING: RECT*, WM_GETMINMAXINFO:
// MINMAXINFO*, WM_COPYDATA: const COPYDATASTRUCT*) carry a 32-bit cookie instead, since lParam
// is 32 bits: SendMessagePtr lends the pointer for the duration of the call and
// MessagePointer(lParam) gives it back inside the handler (null for a cookie not current).
LRESULT SendMessagePtr(HWND hwnd, UINT message, WPARAM wParam, void* pointer);
void* MessagePointer(LPARAM cookie);
// Posts WM_QUIT with the exit code as wParam.
void PostQuitMessage(int32_t exitCode);

// Looks at the queue after taking in due input and timers. hwnd null: any window;
// filterMin == filterMax == 0: every message. PM_REMOVE takes the message out.
// True when a message was found.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
// Takes the next message, waiting for one when the queue is empty. Returns 0 for WM_QUIT,
// else 1. (Headless: when nothing can ever arrive any more — no timer, no script line —
// GetMessage returns 0 with a WM_QUIT record instead of blocking forever.)
BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax);
// Printable text arrives as WM_CHAR from the backend's text input (the key map has no layout
// knowledge); TranslateMessage adds WM_CHAR for the control keys: Backspace 0x08, Tab 0x09,
// Return 0x0D, Escape 0x1B. Returns true for key downs.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of msg->hwnd; 0 for a thread message or a dead window.
LRESULT DispatchMessage(const MSG* msg);

// The default procedure: WM_CLOSE destroys the window; WM_SYSCOMMAND SC_CLOSE posts WM_CLOSE,
// SC_MAXIMIZE / SC_MINIMIZE / SC_RESTORE show the window so; Alt+F4 (WM_SYSKEYDOWN VK_F4)
// becomes WM_SYSCOMMAND SC_CLOSE; WM_SETCURSOR over the client sets the arrow and returns 1;
// everything else returns 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Calls a (previous) window procedure; DefWindowProc when proc is null.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace kp
