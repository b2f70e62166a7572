// SDL events turned into platform input and window messages.
#include "platform/sdl/sdl_backend.h"

namespace kp::detail {

namespace {

// Resolves SDL's window id to one of our windows. Windows that are no longer alive or have no
// native side are skipped, so an event still queued for such a window yields null and callers must
// test for that.
HWND FindWindow(uint32_t sdlId) {
    for (auto& w : St().windows) {
        if (w->alive && w->native && Native(*w)->id == sdlId) return w.get();
    }
    return nullptr;
}

// Geometry events are dropped in full screen, while minimised, and until the deadline after a
// full-screen switch, so that they don't overwrite the windowed geometry.
bool IgnoringGeometry(KpWindowObject& w) {
    SdlWindow* n = Native(w);
    // The signed difference keeps the test right when the 32-bit tick count wraps: a deadline of
    // 16 with the clock at 0xFFFFFFF0 gives 32, so events are still ignored.
    return n->fullScreen || w.iconic ||
           static_cast<int32_t>(n->ignoreGeometryUntil - static_cast<uint32_t>(SDL_GetTicks64())) > 0;
}

void Moved(KpWindowObject& w, int x, int y) {
    SdlWindow* n = Native(w);
    // A position equal to the recorded one is already applied and needs no further work.
    if (IgnoringGeometry(w) || (x == n->x && y == n->y)) return;
    n->x = x;
    n->y = y;
    const int32_t cx = w.rect.right - w.rect.left, cy = w.rect.bottom - w.rect.top;
    // SDL reports the client corner, while the window rectangle includes the insets: client x 100
    // with a left inset of 8 gives a left edge of 92. The outer size is kept.
    RECT r{x - w.insets.left, y - w.insets.top, x - w.insets.left + cx, y - w.insets.top + cy};
    SetGeometry(w, r, w.insets, w.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, false);
    // A maximised position must not replace the rectangle that the window goes back to.
    if (!w.zoomed) w.restoreRect = w.rect;
}

// The user resized the window: the engine may adjust the rectangle (WM_SIZING), then it is
// applied and WM_SIZE follows.
void Resized(KpWindowObject& w, int width, int height) {
    SdlWindow* n = Native(w);
    if (IgnoringGeometry(w) || (width == n->width && height == n->height)) return;
    // Grows the client size to the outer size: 640 wide with insets of 8 on both sides becomes
    // 656.
    RECT r{w.rect.left, w.rect.top, w.rect.left + width + w.insets.left + w.insets.right,
           w.rect.top + height + w.insets.top + w.insets.bottom};
    if (!w.zoomed) {
        MINMAXINFO info{};
        SendMessagePtr(&w, WM_GETMINMAXINFO, 0, &info);
        // A message handler may destroy the window, so alive is tested after each send before w is
        // used again.
        if (!w.alive) return;
        SendMessagePtr(&w, WM_SIZING, WMSZ_BOTTOMRIGHT, &r);
        if (!w.alive) return;
    }
    const int cw = (r.right - r.left) - w.insets.left - w.insets.right;
    const int ch = (r.bottom - r.top) - w.insets.top - w.insets.bottom;
    // Recorded before SDL_SetWindowSize, so the size event that call causes matches and returns
    // early instead of starting another round. At least 1 is kept in each direction.
    n->width = cw > 0 ? cw : 1;
    n->height = ch > 0 ? ch : 1;
    if (cw != width || ch != height) SDL_SetWindowSize(n->window, n->width, n->height);
    SetGeometry(w, r, w.insets, w.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, false);
    if (w.alive && n->renderer) SDL_RenderSetLogicalSize(n->renderer, n->width, n->height);
}

void WindowEvent(const SDL_WindowEvent& e) {
    HWND hwnd = FindWindow(e.windowID);
    if (!hwnd) return;
    KpWindowObject& w = *hwnd;
    SdlWindow* n = Native(w);
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE: CloseEvent(hwnd); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        // A dialog drawn over the window keeps the keyboard it had.
        if (TopLevelOf(St().foreground) != hwnd) FocusEvent(hwnd);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Focus is cleared only if this window still holds it; a loss that arrives after another
        // of our windows gained focus changes nothing.
        if (TopLevelOf(St().foreground) == hwnd) FocusEvent(nullptr);
        break;
    case SDL_WINDOWEVENT_MOVED: Moved(w, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: Resized(w, e.data1, e.data2); break;
    case SDL_WINDOWEVENT_EXPOSED:
        // Besides marking the client area for repainting, the last shadow frame is presented at
        // once, so the exposed area is filled without waiting for the engine.
        InvalidateRect(hwnd, nullptr, 0);
        RenderShadow(w);
        if (n->renderer) SDL_RenderPresent(n->renderer);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        if (!w.iconic) {
            if (!w.zoomed) w.restoreRect = w.rect;
            // Set before WM_SIZE goes out, so handlers already see the window as minimised and
            // later geometry events are ignored.
            w.iconic = n->iconic = true;
            SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        if (!w.zoomed && !n->fullScreen) {
            // The maximise button: undo, then ask the window as the system menu would.
            SDL_RestoreWindow(n->window);
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
        }
        break;
    case SDL_WINDOWEVENT_RESTORED:
        // Only a return from the minimised state is reported. A restore that follows the
        // SDL_RestoreWindow call above finds iconic false and does nothing.
        if (w.iconic) {
            w.iconic = n->iconic = false;
            SIZE s = ClientSize(w);
            SendMessage(hwnd, WM_SIZE, w.zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, MAKELPARAM(s.cx, s.cy));
        }
        break;
    default:
        break;
    }
}

}  // namespace

void HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_WINDOWEVENT:
        WindowEvent(e.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const uint32_t vk = VirtualKeyFromScancode(e.key.keysym.scancode);
        // Keys without a virtual-key code are dropped; auto-repeat is passed on as its own flag.
        if (vk) KeyEvent(vk, e.type == SDL_KEYDOWN, e.key.repeat != 0);
        break;
    }
    case SDL_TEXTINPUT:
        // Committed text ends the composition, so the pending string is emptied before the text is
        // delivered.
        CompositionEvent("");
        TextEvent(e.text.text);
        break;
    case SDL_TEXTEDITING:
        CompositionEvent(e.edit.text);
        break;
    case SDL_MOUSEMOTION:
        if (HWND hwnd = FindWindow(e.motion.windowID)) MouseMoveClient(hwnd, e.motion.x, e.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        HWND hwnd = FindWindow(e.button.windowID);
        // The pointer is moved first, so the button acts at the place of the click even if no
        // motion event came before it.
        if (hwnd) MouseMoveClient(hwnd, e.button.x, e.button.y);
        const int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                    : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
        // Other buttons map to -1 and are dropped. The button is reported even when no window
        // matched, so a release is not lost.
        if (b >= 0) ButtonEvent(b, e.type == SDL_MOUSEBUTTONDOWN);
        break;
    }
    case SDL_MOUSEWHEEL: {
        int32_t y = e.wheel.y;
        if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) y = -y;
        // One wheel notch is 120 in Windows messages, so two notches give 240. Purely horizontal
        // scrolling has y 0 and sends nothing.
        if (y) WheelEvent(y * 120);
        break;
    }
    default:
        break;
    }
}

}  // namespace kp::detail
