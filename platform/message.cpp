// The message queue: post, send, peek, get, dispatch, and the default window procedure.
#include <algorithm>
#include <vector>
#include "platform/internal.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace kp {
using namespace detail;

namespace detail {

void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Time and cursor position are stamped on queuing, not on retrieval. The window is not checked
    // here; PostMessage does that for its callers.
    MSG m{hwnd, message, wParam, lParam, GetBackend().Now(), St().cursor};
    St().queue.push_back(m);
}

bool TimerMessagePending(HWND hwnd, uint32_t id) {
    for (const MSG& m : St().queue) {
        // Both window and id must match, as different windows may use the same timer id.
        if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id) return true;
    }
    return false;
}

void TakeInput() {
    PresentChangedOverlays();
    GetBackend().Pump(0);
    PollDevChannel();
    ScriptFeedDue();
    // Timers fire last, so input queued earlier in this pass stays ahead of their messages.
    FireDueTimers();
}

}  // namespace detail

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted as a thread message; only a non-null dead one is refused.
    if (hwnd && !Live(hwnd)) return 0;
    Post(hwnd, message, wParam, lParam);
    return 1;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    KpWindowObject* w = Live(hwnd);
    if (!w || !w->proc) return 0;
    // Runs on the caller's stack and bypasses the queue, so the handler finishes before messages
    // already waiting are seen.
    return w->proc(hwnd, message, wParam, lParam);
}

namespace {
// One pointer on loan to a running SendMessagePtr call. Nested calls each add their own entry.
struct Loan {
    LPARAM cookie;
    void* pointer;
};
std::vector<Loan> loans;
uint32_t loanSerial = 0;
}  // namespace

LRESULT SendMessagePtr(HWND hwnd, UINT message, WPARAM wParam, void* pointer) {
    // The mask keeps the cookie positive in a 32-bit lParam. After 0x3FFFFFFF the serial wraps to
    // 0 and is moved on to 1, so 0 is never issued.
    loanSerial = (loanSerial + 1) & 0x3FFFFFFF;
    if (loanSerial == 0) loanSerial = 1;
    const LPARAM cookie = static_cast<LPARAM>(loanSerial);
    loans.push_back(Loan{cookie, pointer});
    const LRESULT result = SendMessage(hwnd, message, wParam, cookie);
    // The entry is looked up again by cookie because nested sends may have grown the vector and
    // invalidated earlier iterators.
    for (auto it = loans.begin(); it != loans.end(); ++it) {
        if (it->cookie == cookie) {
            loans.erase(it);
            break;
        }
    }
    return result;
}

void* MessagePointer(LPARAM cookie) {
    for (const Loan& l : loans) {
        if (l.cookie == cookie) return l.pointer;
    }
    return nullptr;
}

void PostQuitMessage(int32_t exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Input is taken in before the scan starts, since queuing during the loop could invalidate its
    // iterator.
    TakeInput();
    DeliverDevPayloads();
    State& st = St();
    for (auto it = st.queue.begin(); it != st.queue.end(); ++it) {
        // A window filter also skips thread messages, including the WM_QUIT posted by
        // PostQuitMessage.
        if (hwnd && it->hwnd != hwnd) continue;
        // Both bounds are inclusive, and WM_QUIT gets no exemption from them.
        if ((filterMin || filterMax) && (it->message < filterMin || it->message > filterMax)) continue;
        // Copied first, because erasing the entry invalidates the iterator.
        MSG m = *it;
        if (removeFlags & PM_REMOVE) {
            st.queue.erase(it);
            // Only removal advances the state behind GetKeyState; a peek with PM_NOREMOVE leaves
            // it alone.
            SyncKeyMessage(m);
            // The cursor shape is asked for as the move is taken out of the queue.
            if (m.message == WM_MOUSEMOVE && !st.capture && Live(m.hwnd)) {
                // The handler may post or peek freely: the move is already copied and erased, and
                // the scan does not resume.
                SendMessage(m.hwnd, WM_SETCURSOR, 0,
                            MAKELPARAM(static_cast<int32_t>(HTCLIENT), static_cast<int32_t>(WM_MOUSEMOVE)));
            }
        }
        if (msg) *msg = m;
        return 1;
    }
    return 0;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    MSG m{};
    for (;;) {
        if (PeekMessage(&m, hwnd, filterMin, filterMax, PM_REMOVE)) break;
        // Waking does not promise a message that passes the filter, so the loop peeks again after
        // each successful wait.
        if (MsgWaitForMultipleObjects(0, nullptr, 0, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
            // Nothing can arrive any more (headless, no timer, no script line left).
            m = MSG{nullptr, WM_QUIT, 0, 0, GetTime(), St().cursor};
            break;
        }
    }
    if (msg) *msg = m;
    return m.message == WM_QUIT ? 0 : 1;
}

BOOL TranslateMessage(const MSG* msg) {
    // System key downs also return 1 but produce no WM_CHAR.
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
    if (msg->message == WM_KEYDOWN && Live(msg->hwnd)) {
        switch (msg->wParam) {
        case VK_BACK: case VK_TAB: case VK_RETURN: case VK_ESCAPE:
            // The character joins the end of the queue, behind messages already waiting, and keeps
            // the key's lParam.
            Post(msg->hwnd, WM_CHAR, msg->wParam == VK_BACK ? 0x08 : msg->wParam == VK_TAB ? 0x09
                                     : msg->wParam == VK_RETURN ? 0x0D : 0x1B, msg->lParam);
            break;
        default:
            break;
        }
    }
    return 1;
}

LRESULT DispatchMessage(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!Live(hwnd)) return 0;
    switch (message) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits are ignored, so 0xF063 is handled as SC_CLOSE (0xF060).
        switch (wParam & 0xFFF0) {
        // Posted, not sent, so the window is not destroyed inside this handler but once WM_CLOSE
        // is dispatched.
        case SC_CLOSE: PostMessage(hwnd, WM_CLOSE, 0, 0); break;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); break;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); break;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); break;
        default: break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt flag KeyEvent sets. It matters because F10 can arrive as a system key
        // without Alt.
        if (wParam == VK_F4 && (static_cast<uint32_t>(lParam) & (1u << 29))) {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(static_cast<uint32_t>(lParam)) == HTCLIENT) {
            SetCursor(LoadCursor(IDC_ARROW));
            return 1;
        }
        return 0;
    case WM_PAINT:
        ValidateWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SETICON:
        // The icon travels as a cookie, so it resolves only while the SendMessagePtr call that
        // lent it is running.
        return SetWindowIconSlot(hwnd, wParam, static_cast<HICON>(MessagePointer(lParam)));
    default:
        return 0;
    }
}

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (!proc) return DefWindowProc(hwnd, message, wParam, lParam);
    return proc(hwnd, message, wParam, lParam);
}

}  // namespace kp
