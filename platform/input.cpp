// Input events turned into messages: mouse, text, close, focus. The SDL backend, the input
// script and the headless test controls all come through here.
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/text.h"

namespace kp::detail {

namespace {
bool buttonsDown[3] = {false, false, false};

// The window that receives mouse input at the cursor: the capture, else the one under it.
HWND MouseTarget() {
    State& st = St();
    if (Live(st.capture)) return st.capture;
    return WindowAt(st.cursor);
}

LPARAM ClientPointParam(HWND hwnd) {
    POINT o = ClientOrigin(*hwnd);
    return MAKELPARAM(St().cursor.x - o.x, St().cursor.y - o.y);
}
}  // namespace

WPARAM MouseKeyFlags() {
    WPARAM f = 0;
    if (buttonsDown[0]) f |= MK_LBUTTON;
    if (buttonsDown[1]) f |= MK_RBUTTON;
    if (buttonsDown[2]) f |= MK_MBUTTON;
    if (KeyDown(VK_SHIFT)) f |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) f |= MK_CONTROL;
    return f;
}

void MouseMoveScreen(POINT screen) {
    State& st = St();
    if (screen.x == st.cursor.x && screen.y == st.cursor.y) return;
    st.cursor = screen;
    if (HWND target = MouseTarget()) Post(target, WM_MOUSEMOVE, MouseKeyFlags(), ClientPointParam(target));
}

void MouseMoveClient(HWND hwnd, int32_t x, int32_t y) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return;
    POINT o = ClientOrigin(*w);
    MouseMoveScreen(POINT{o.x + x, o.y + y});
}

void ButtonEvent(int32_t button, bool down) {
    if (button < 0 || button > 2) return;
    static const uint32_t vks[3] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    buttonsDown[button] = down;
    SetButtonKey(vks[button], down);
    HWND target = MouseTarget();
    if (!target) return;
    // A click into a window of the application brings it to the foreground.
    if (down && St().foreground != target) FocusEvent(target);
    if (!Live(target)) return;
    Post(target, down ? downMsg[button] : upMsg[button], MouseKeyFlags(), ClientPointParam(target));
}

void WheelEvent(int32_t delta) {
    State& st = St();
    HWND target = Live(st.foreground) ? st.foreground : MouseTarget();
    if (!target || delta == 0) return;
    // Deltas beyond what one message holds are sent in pieces.
    while (delta != 0) {
        int32_t part = delta > 32760 ? 32760 : (delta < -32760 ? -32760 : delta);
        delta -= part;
        WPARAM w = (static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(part))) << 16) | MouseKeyFlags();
        Post(target, WM_MOUSEWHEEL, w, MAKELPARAM(st.cursor.x, st.cursor.y));
    }
}

void TextEvent(const std::string& utf8) {
    HWND target = St().foreground;
    if (!Live(target) || utf8.empty()) return;
    std::string sjis;
    if (!Utf8ToSjis(utf8, sjis)) {
        // Characters without a CP932 form are dropped one by one.
        sjis.clear();
        size_t i = 0;
        while (i < utf8.size()) {
            size_t n = 1;
            unsigned char c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0xF0) n = 4; else if (c >= 0xE0) n = 3; else if (c >= 0xC0) n = 2;
            std::string one;
            if (Utf8ToSjis(utf8.substr(i, n), one)) sjis += one;
            i += n;
        }
    }
    // The user-defined area (private use) has no glyph in any font: dropped as well.
    for (size_t i = 0; i < sjis.size();) {
        const size_t n = SjisCharLen(sjis, i);
        const uint32_t code = n == 2 ? (static_cast<unsigned char>(sjis[i]) << 8) | static_cast<unsigned char>(sjis[i + 1])
                                     : static_cast<unsigned char>(sjis[i]);
        if (n == 1 || code < 0xF040 || code > 0xF9FC) {
            for (size_t k = 0; k < n; ++k) Post(target, WM_CHAR, static_cast<unsigned char>(sjis[i + k]), 1);
        }
        i += n;
    }
}

void CloseEvent(HWND hwnd) {
    if (!hwnd) hwnd = FrontWindow();
    if (Live(hwnd)) Post(hwnd, WM_CLOSE, 0, 0);
}

void FocusEvent(HWND hwnd) {
    State& st = St();
    if (hwnd && !Live(hwnd)) return;
    if (st.foreground == hwnd) return;
    HWND old = Live(st.foreground) ? st.foreground : nullptr;
    st.foreground = hwnd;
    if (old) {
        // Keys held while the application leaves the front never report their release.
        if (!hwnd) ClearKeysDown();
        if (!hwnd && st.capture) {
            HWND had = st.capture;
            st.capture = nullptr;
            GetBackend().SetMouseCapture(false);
            SendMessage(had, WM_CAPTURECHANGED, 0, 0);
        }
        SendMessage(old, WM_KILLFOCUS, 0, 0);
        if (!hwnd) SendMessage(old, WM_ACTIVATEAPP, 0, 0);
    }
    if (hwnd) {
        if (!old) SendMessage(hwnd, WM_ACTIVATEAPP, 1, 0);
        SendMessage(hwnd, WM_SETFOCUS, 0, 0);
    }
    UpdateTextInput();
}

}  // namespace kp::detail
