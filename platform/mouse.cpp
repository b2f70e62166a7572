// Mouse capture, cursor position and shape, screen metrics.
#include "platform/internal.h"
#include "platform/mouse.h"

namespace kp {
using namespace detail;

namespace {
KpCursorObject arrowCursor{1};

// Both conditions must hold, so callers run this after changing either one. Two ShowCursor(0)
// calls from a count of 0 leave -2, and it takes two ShowCursor(1) calls to show the cursor again.
void ApplyCursorVisibility() {
    const State& st = St();
    GetBackend().SetCursorVisible(st.showCount >= 0 && st.cursorShape != nullptr);
}
}  // namespace

HWND SetCapture(HWND hwnd) {
    State& st = St();
    HWND old = Live(st.capture) ? st.capture : nullptr;
    // A dead or null handle changes nothing: the present capture stays and is returned.
    if (!Live(hwnd)) return old;
    st.capture = hwnd;
    GetBackend().SetMouseCapture(true);
    // Sent after the state is updated, so a handler that calls GetCapture already sees the new
    // window. Capturing the same window again sends nothing.
    if (old && old != hwnd) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return old;
}

BOOL ReleaseCapture() {
    State& st = St();
    HWND had = Live(st.capture) ? st.capture : nullptr;
    // Cleared before the message goes out, so the window's handler finds no capture when it asks.
    st.capture = nullptr;
    GetBackend().SetMouseCapture(false);
    if (had) SendMessage(had, WM_CAPTURECHANGED, 0, 0);
    return 1;
}

HWND GetCapture() { return Live(St().capture) ? St().capture : nullptr; }

BOOL GetCursorPos(POINT* p) {
    if (!p) return 0;
    GetBackend();
    *p = St().cursor;
    return 1;
}

BOOL SetCursorPos(int32_t x, int32_t y) {
    Backend& backend = GetBackend();
    State& st = St();
    st.cursor = POINT{x, y};
    HWND under = WindowAt(st.cursor);
    // With no window under the point, the foreground window takes the warp; with neither, only the
    // stored position changes.
    if (!under) under = Live(st.foreground) ? st.foreground : nullptr;
    if (under) {
        POINT o = ClientOrigin(*under);
        // The backend takes client coordinates: for a client origin of (100, 50), screen point
        // (130, 70) becomes (30, 20).
        backend.WarpCursor(under, POINT{x - o.x, y - o.y});
    }
    return 1;
}

BOOL ScreenToClient(HWND hwnd, POINT* p) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !p) return 0;
    POINT o = ClientOrigin(*w);
    p->x -= o.x;
    p->y -= o.y;
    return 1;
}

BOOL ClientToScreen(HWND hwnd, POINT* p) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !p) return 0;
    POINT o = ClientOrigin(*w);
    p->x += o.x;
    p->y += o.y;
    return 1;
}

int32_t ShowCursor(BOOL show) {
    State& st = St();
    st.showCount += show ? 1 : -1;
    ApplyCursorVisibility();
    return st.showCount;
}

HCURSOR LoadCursor(uint32_t id) { return &arrowCursor; }

HCURSOR SetCursor(HCURSOR cursor) {
    State& st = St();
    HCURSOR old = st.cursorShape;
    st.cursorShape = cursor;
    if (old != cursor) ApplyCursorVisibility();
    return old;
}

HCURSOR GetCursor() { return St().cursorShape; }

int32_t GetSystemMetrics(int32_t index) {
    SIZE s = ScreenSize();
    if (index == SM_CXSCREEN) return s.cx;
    if (index == SM_CYSCREEN) return s.cy;
    return 0;
}

}  // namespace kp
