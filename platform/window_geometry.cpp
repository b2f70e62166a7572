// Window geometry and show state: rectangles, SetWindowPos, ShowWindow, repaint marks.
#include <algorithm>
#include "platform/dialog_internal.h"
#include "platform/internal.h"
#include "platform/window.h"

namespace kp {
using namespace detail;

namespace detail {

// Works out where a window's client area lies, and moves, resizes, shows, hides and marks windows
// for repaint. The outer rectangle and the frame insets are stored; client origin and size are
// derived from them on demand. SetWindowPos and ShowWindow settle the flags, pass a new rectangle
// to SetGeometry, which stores it and sends WM_MOVE and WM_SIZE, and then hand the window to the
// backend. A handler run on the way can destroy the window, so alive is tested again before work
// goes on. Repaint requests gather in one invalid rectangle until the window is validated.
POINT ClientOrigin(const KpWindowObject& w) {
    return {w.rect.left + w.insets.left, w.rect.top + w.insets.top};
}

// An outer size of 806x628 with insets of 3 left, right and bottom and 25 on top gives 800x600. A
// window smaller than its frame has an empty client, never a negative one.
SIZE ClientSize(const KpWindowObject& w) {
    int32_t cx = (w.rect.right - w.rect.left) - w.insets.left - w.insets.right;
    int32_t cy = (w.rect.bottom - w.rect.top) - w.insets.top - w.insets.bottom;
    return {std::max(cx, 0), std::max(cy, 0)};
}

// Compares client values, not outer ones, so a frame change alone can send both messages: at outer
// (100, 100), dropping insets of 3 and 25 moves the origin from (103, 125) to (100, 100).
// forceSize sends WM_SIZE even for an equal size, for changes of show state.
void SetGeometry(KpWindowObject& w, const RECT& outer, const RECT& insets, WPARAM sizeType, bool forceSize) {
    POINT oldOrigin = ClientOrigin(w);
    SIZE oldSize = ClientSize(w);
    w.rect = outer;
    w.insets = insets;
    POINT origin = ClientOrigin(w);
    SIZE size = ClientSize(w);
    if (origin.x != oldOrigin.x || origin.y != oldOrigin.y) {
        SendMessage(&w, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
    }
    if (w.alive && (forceSize || size.cx != oldSize.cx || size.cy != oldSize.cy)) {
        SendMessage(&w, WM_SIZE, sizeType, MAKELPARAM(size.cx, size.cy));
    }
}

// A width above 0 marks a size as set; the full-screen mode wins over the override, and the
// desktop size is the last resort.
SIZE ScreenSize() {
    Backend& backend = GetBackend();
    const State& st = St();
    if (st.fullScreenMode.cx > 0) return st.fullScreenMode;
    if (st.screenOverride.cx > 0) return st.screenOverride;
    return backend.DesktopSize();
}

// Dialogs are tried first, then the foreground window, then the others from newest to oldest.
// Right and bottom edges are exclusive, so an area from 10 to 20 holds 10 to 19. For windows other
// than dialogs only the client counts: a point on the frame falls through to whatever lies behind.
HWND WindowAt(POINT p) {
    State& st = St();
    auto inside = [&](KpWindowObject* w) {
        if (!w || !w->alive || !w->visible || w->iconic) return false;
        POINT o = ClientOrigin(*w);
        SIZE s = ClientSize(*w);
        return p.x >= o.x && p.y >= o.y && p.x < o.x + s.cx && p.y < o.y + s.cy;
    };
    // Dialogs lie over their owners: the whole outer rectangle (caption and close box) is theirs.
    for (auto it = st.windows.rbegin(); it != st.windows.rend(); ++it) {
        KpWindowObject* w = it->get();
        if (!w->alive || !w->visible || !w->dialog || !Live(w->parent) || !w->parent->visible) continue;
        if (p.x >= w->rect.left && p.y >= w->rect.top && p.x < w->rect.right && p.y < w->rect.bottom) return w;
    }
    if (!(st.foreground && st.foreground->overlay) && inside(st.foreground)) return st.foreground;
    for (auto it = st.windows.rbegin(); it != st.windows.rend(); ++it) {
        if (!(*it)->overlay && inside(it->get())) return it->get();
    }
    return nullptr;
}

}  // namespace detail

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !rect) return 0;
    *rect = w->rect;
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !rect) return 0;
    // Minimising leaves the stored rectangle alone, so the empty client has to be reported here.
    SIZE s = w->iconic ? SIZE{0, 0} : ClientSize(*w);
    *rect = {0, 0, s.cx, s.cy};
    return 1;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int32_t x, int32_t y, int32_t width, int32_t height, UINT flags) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    Backend& backend = GetBackend();
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) w->topmost = true;
        if (insertAfter == HWND_NOTOPMOST) w->topmost = false;
    }
    // Starting from the current rectangle lets SWP_NOMOVE and SWP_NOSIZE work separately: each
    // skipped step keeps its half.
    RECT r = w->rect;
    if (!(flags & SWP_NOMOVE)) {
        int32_t cx = r.right - r.left, cy = r.bottom - r.top;
        r = {x, y, x + cx, y + cy};
    }
    if (!(flags & SWP_NOSIZE)) {
        r.right = r.left + std::max(width, 0);
        r.bottom = r.top + std::max(height, 0);
    }
    if (w->dialog) ClampDialogRect(*w, r);
    RECT insets = (flags & SWP_FRAMECHANGED) && !w->overlay ? backend.FrameInsets(w->style, w->exStyle) : w->insets;
    if (flags & SWP_SHOWWINDOW) w->visible = true;
    if (flags & SWP_HIDEWINDOW) w->visible = false;
    SetGeometry(*w, r, insets, w->zoomed ? SIZE_MAXIMIZED : SIZE_RESTORED, false);
    if (!w->alive) return 1;
    // Only a normal window updates the restore rectangle; otherwise a later restore would return
    // to the maximised one. It copies w->rect, not r, since a handler may have moved the window
    // again.
    if (!w->zoomed && !w->iconic) w->restoreRect = w->rect;
    if (w->dialog) DialogChanged(*w->dialog);
    backend.SyncWindow(*w);
    return 1;
}

BOOL MoveWindow(HWND hwnd, int32_t x, int32_t y, int32_t width, int32_t height, BOOL repaint) {
    // The null insertAfter has no effect because of SWP_NOZORDER.
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL ShowWindow(HWND hwnd, int32_t command) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    Backend& backend = GetBackend();
    State& st = St();
    const BOOL wasVisible = w->visible ? 1 : 0;
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        break;
    case SW_MAXIMIZE: {
        // Maximising twice must not overwrite the saved normal rectangle with the maximised one; a
        // minimised window saved its own on the way down.
        if (!w->zoomed && !w->iconic) w->restoreRect = w->rect;
        w->zoomed = true;
        w->iconic = false;
        w->visible = true;
        SIZE screen = ScreenSize();
        // The frame is pushed off the screen so that the client fills it: 1280x720 with insets 3,
        // 25, 3, 3 gives (-3, -25, 1283, 723), whose client is 1280x720 at (0, 0).
        RECT r = {-w->insets.left, -w->insets.top, screen.cx + w->insets.right, screen.cy + w->insets.bottom};
        SetGeometry(*w, r, w->insets, SIZE_MAXIMIZED, true);
        break;
    }
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        if (!w->iconic) {
            // zoomed stays set while minimised, which is how SW_RESTORE knows to return to the
            // maximised state.
            if (!w->zoomed) w->restoreRect = w->rect;
            w->iconic = true;
            if (command == SW_SHOWMINIMIZED) w->visible = true;
            SendMessage(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
        }
        break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
        w->visible = true;
        // The rectangle is still the maximised one here, so only the flag and a WM_SIZE are
        // needed. SW_SHOWNORMAL takes the next branch and goes back to the normal rectangle.
        if (w->iconic && w->zoomed && command == SW_RESTORE) {
            w->iconic = false;
            SIZE s = ClientSize(*w);
            SendMessage(hwnd, WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(s.cx, s.cy));
        } else if (w->iconic || w->zoomed) {
            w->iconic = false;
            w->zoomed = false;
            // The size is forced because after a plain minimise the rectangle has not changed, and
            // no WM_SIZE would announce the return.
            SetGeometry(*w, w->restoreRect, w->insets, SIZE_RESTORED, true);
        }
        break;
    default:  // SW_SHOW and the rest
        w->visible = true;
        break;
    }
    if (!w->alive) return wasVisible;
    if (w->visible != (wasVisible != 0)) SendMessage(hwnd, WM_SHOWWINDOW, w->visible ? 1 : 0, 0);
    if (w->alive) backend.SyncWindow(*w);
    // The focus is taken only when no window has it; a headless backend must also have
    // headlessForeground set.
    if (w->alive && w->visible && !st.foreground && !w->overlay && (!backend.Headless() || st.headlessForeground)) {
        FocusEvent(hwnd);
    }
    if (w->alive && w->dialog) {
        // A dialog shown while its program is in front takes the keyboard; hidden, it gives
        // it back to its owner.
        if (w->visible && !wasVisible && st.foreground && TopLevelOf(st.foreground) == w->parent) FocusEvent(hwnd);
        if (!w->visible && wasVisible && DialogOf(st.foreground) == w->dialog.get()) FocusEvent(w->parent);
        DialogChanged(*w->dialog);
    }
    if (w->alive && w->visible && !wasVisible) InvalidateRect(hwnd, nullptr, 1);
    return wasVisible;
}

BOOL IsWindowVisible(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w && w->visible ? 1 : 0;
}

BOOL IsIconic(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w && w->iconic ? 1 : 0;
}

BOOL IsZoomed(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w && w->zoomed ? 1 : 0;
}

bool IsTopMost(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    return w && w->topmost;
}

// Several requests merge into their bounding box: (0, 0, 10, 10) and (50, 50, 60, 60) become (0,
// 0, 60, 60).
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    SIZE s = ClientSize(*w);
    RECT r = rect ? *rect : RECT{0, 0, s.cx, s.cy};
    // The queue is searched apart from paintPending because the two can differ: ValidateWindow
    // clears the mark but leaves a queued WM_PAINT waiting.
    const bool queued = std::any_of(St().queue.begin(), St().queue.end(), [hwnd](const MSG& m) {
        return m.hwnd == hwnd && m.message == WM_PAINT;
    });
    if (!queued) Post(hwnd, WM_PAINT, 0, 0);  // one WM_PAINT waits at a time
    if (!w->paintPending) {
        w->invalid = r;
        w->paintPending = true;
    } else {
        w->invalid.left = std::min(w->invalid.left, r.left);
        w->invalid.top = std::min(w->invalid.top, r.top);
        w->invalid.right = std::max(w->invalid.right, r.right);
        w->invalid.bottom = std::max(w->invalid.bottom, r.bottom);
    }
    return 1;
}

// Reads and clears in one step, so a second call without a new InvalidateRect returns an empty
// rectangle.
RECT ValidateWindow(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return RECT{0, 0, 0, 0};
    RECT r = w->paintPending ? w->invalid : RECT{0, 0, 0, 0};
    w->paintPending = false;
    w->invalid = {0, 0, 0, 0};
    return r;
}

BOOL UpdateWindow(HWND hwnd) {
    KpWindowObject* w = Live(hwnd);
    if (!w) return 0;
    if (w->paintPending) {
        State& st = St();
        // The queued WM_PAINT is taken out first, or the window would be painted again for the
        // same request.
        st.queue.erase(std::remove_if(st.queue.begin(), st.queue.end(),
                                      [hwnd](const MSG& m) { return m.hwnd == hwnd && m.message == WM_PAINT; }),
                       st.queue.end());
        SendMessage(hwnd, WM_PAINT, 0, 0);
        // The mark is cleared even when the handler never called ValidateWindow; the handler may
        // also have destroyed the window.
        if (Live(hwnd)) w->paintPending = false;
    }
    return 1;
}

}  // namespace kp
