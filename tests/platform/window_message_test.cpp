// Windows and the message queue on the headless backend.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by the tests and never emptied on its own, so a test clears it once its windows exist and
// the queue is drained.
std::vector<Seen> seen;

// Records before default handling, so a message that the default procedure sends in turn, such as
// the destroy after a close, is listed after its cause.
LRESULT CALLBACK_Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back({hwnd, message, wParam, lParam});
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers the class only on first use, as a second registration of a name fails. The outer
// 806x628 leaves an 800x600 client area: 3 pixels of frame at the left, right and bottom, and 25
// at the top with the caption.
HWND MakeWindow(const char* cls = "", DWORD style = kp::WS_VISIBLE | kp::WS_CAPTION | kp::WS_SYSMENU) {
    kp::WNDCLASS wc;
    wc.className = cls;
    wc.proc = CALLBACK_Record;
    wc.extraSlots = 1;
    if (!kp::IsClassRegistered(cls)) kp::RegisterClass(wc);
    return kp::CreateWindowEx(0, wc.className.c_str(), "title", style, 10, 20, 806, 628, nullptr);
}

// Keeps the order of arrival but drops the messages of other windows, which share the same record.
std::vector<UINT> Messages(HWND hwnd) {
    std::vector<UINT> out;
    for (const Seen& s : seen) {
        if (s.hwnd == hwnd) out.push_back(s.message);
    }
    return out;
}

void Drain() {
    kp::MSG m;
    while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
        kp::TranslateMessage(&m);
        kp::DispatchMessage(&m);
    }
}

TEST(Window, CreationSendsCreateSizeMoveAndKeepsGeometry) {
    ASSERT_TRUE(kp::headless::IsActive());
    seen.clear();
    HWND w = MakeWindow("Main");
    ASSERT_NE(w, nullptr);
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, kp::WM_CREATE);
    EXPECT_EQ(seen[1].message, kp::WM_SIZE);
    EXPECT_EQ(seen[1].lParam, kp::MAKELPARAM(800, 600));  // 806x628 outer minus the caption frame
    EXPECT_EQ(seen[2].message, kp::WM_MOVE);
    // The client origin in screen coordinates: 10 + 3 across and 20 + 25 down.
    EXPECT_EQ(seen[2].lParam, kp::MAKELPARAM(13, 45));
    RECT r;
    ASSERT_TRUE(kp::GetWindowRect(w, &r));
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 648);
    ASSERT_TRUE(kp::GetClientRect(w, &r));
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.bottom, 600);
    EXPECT_TRUE(kp::IsWindowVisible(w));
    EXPECT_EQ(kp::GetForegroundWindow(), w);
    EXPECT_EQ(static_cast<DWORD>(kp::GetWindowLong(w, kp::GWL_STYLE)) & kp::WS_VISIBLE, kp::WS_VISIBLE);
    EXPECT_EQ(kp::GetWindowText(w), "title");

    // Resizing the outer rectangle changes the client size and reports it.
    seen.clear();
    // SWP_NOMOVE makes the two zeros count for nothing, so a size message is the only one
    // expected. The frame takes 6 and 28 pixels off, leaving 400x300.
    kp::SetWindowPos(w, nullptr, 0, 0, 406, 328, kp::SWP_NOMOVE | kp::SWP_NOZORDER);
    ASSERT_EQ(Messages(w), std::vector<UINT>{kp::WM_SIZE});
    EXPECT_EQ(seen[0].lParam, kp::MAKELPARAM(400, 300));
    // A popup frame has no border: the frame change moves the client area.
    kp::SetWindowLong(w, kp::GWL_STYLE, static_cast<LONG>(kp::WS_POPUP | kp::WS_VISIBLE));
    // Without a frame the client area equals the outer rectangle, so it is the full 800 wide and
    // starts at screen position 0.
    kp::SetWindowPos(w, kp::HWND_TOPMOST, 0, 0, 800, 600, kp::SWP_FRAMECHANGED);
    EXPECT_TRUE(kp::IsTopMost(w));
    ASSERT_TRUE(kp::GetClientRect(w, &r));
    EXPECT_EQ(r.right, 800);
    POINT p{0, 0};
    kp::ClientToScreen(w, &p);
    EXPECT_EQ(p.x, 0);
}

TEST(Window, GeneratedClassNamesAreDistinct) {
    kp::WNDCLASS a, b;
    // Both names are left empty, which makes RegisterClass generate one and write it back. That is
    // why registering the first one again below fails: it now carries a name already taken.
    a.proc = b.proc = CALLBACK_Record;
    EXPECT_NE(kp::RegisterClass(a), 0);
    EXPECT_NE(kp::RegisterClass(b), 0);
    EXPECT_NE(a.className, b.className);
    EXPECT_EQ(a.className.size(), 18u);
    EXPECT_EQ(a.className.substr(0, 2), "KW");
    EXPECT_EQ(kp::RegisterClass(a), 0) << "a name is registered once";
    EXPECT_EQ(kp::CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr), nullptr);
}

TEST(Messages, ReachTheRightWindowInPostingOrder) {
    HWND a = MakeWindow("A");
    HWND b = MakeWindow("B");
    // Clears whatever creating the windows left in the queue, so the four messages posted below
    // are the only ones in it.
    Drain();
    seen.clear();
    kp::PostMessage(a, kp::WM_USER + 1, 1, 0);
    kp::PostMessage(b, kp::WM_USER + 2, 2, 0);
    kp::PostMessage(a, kp::WM_USER + 3, 3, 0);
    kp::PostMessage(b, kp::WM_USER + 4, 4, 0);
    kp::MSG m;
    // Peeking without removal leaves the message in front.
    ASSERT_TRUE(kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_NOREMOVE));
    EXPECT_EQ(m.message, kp::WM_USER + 1);
    ASSERT_TRUE(kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_NOREMOVE));
    EXPECT_EQ(m.message, kp::WM_USER + 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(kp::GetMessage(&m, nullptr, 0, 0), 1);
        kp::DispatchMessage(&m);
    }
    ASSERT_EQ(seen.size(), 4u);
    const HWND expectWindow[] = {a, b, a, b};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].hwnd, expectWindow[i]);
        EXPECT_EQ(seen[i].message, kp::WM_USER + 1 + i);
        EXPECT_EQ(seen[i].wParam, i + 1);
    }
    // A window filter takes that window's message first.
    kp::PostMessage(a, kp::WM_USER, 0, 0);
    kp::PostMessage(b, kp::WM_USER + 9, 0, 0);
    // The message for the first window is ahead in the queue. The filter passes over it and leaves
    // it there for the GetMessage below.
    ASSERT_TRUE(kp::PeekMessage(&m, b, 0, 0, kp::PM_REMOVE));
    EXPECT_EQ(m.message, kp::WM_USER + 9);
    kp::PostQuitMessage(3);
    // Quit is posted while a message is still queued, and that message is delivered first. Only
    // then does GetMessage return 0, with the exit code 3 in wParam.
    ASSERT_EQ(kp::GetMessage(&m, nullptr, 0, 0), 1);
    EXPECT_EQ(m.message, kp::WM_USER);
    EXPECT_EQ(kp::GetMessage(&m, nullptr, 0, 0), 0);
    EXPECT_EQ(m.message, kp::WM_QUIT);
    EXPECT_EQ(m.wParam, 3u);
}

// A procedure that sends a message from inside its handling.
std::vector<std::string> trace;
LRESULT Nested(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_USER) {
        trace.push_back("enter " + std::to_string(wParam));
        // Only the value 1 sends again, with 2, so the nesting stops after one level.
        if (wParam == 1) {
            LRESULT r = kp::SendMessage(hwnd, kp::WM_USER, 2, 0);
            trace.push_back("inner returned " + std::to_string(r));
        }
        trace.push_back("leave " + std::to_string(wParam));
        // Ten times the argument lets the caller tell which call a result came from: 10 for the
        // outer and 20 for the inner.
        return static_cast<LRESULT>(wParam * 10);
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST(Messages, SentMessagesRunSynchronouslyAndSubclassingChains) {
    kp::WNDCLASS wc;
    wc.className = "Nested";
    wc.proc = Nested;
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND w = kp::CreateWindowEx(0, "Nested", "", 0, 0, 0, 100, 100, nullptr);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(kp::SendMessage(w, kp::WM_USER, 1, 0), 10);
    // The inner call runs to its end before the outer one goes on, which shows that SendMessage
    // calls the procedure directly and does not queue.
    EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "leave 2", "inner returned 20", "leave 1"}));

    // Subclassing: the new procedure sees the message first and passes it on.
    static kp::WNDPROC previous = nullptr;
    previous = kp::SetWindowProc(w, [](HWND h, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        if (m == kp::WM_USER) return kp::CallWindowProc(previous, h, m, wp + 5, lp) + 1;
        return kp::CallWindowProc(previous, h, m, wp, lp);
    });
    EXPECT_EQ(previous, &Nested);
    // The new procedure turns 2 into 7, the old one returns 70, and 1 is added on the way back.
    EXPECT_EQ(kp::SendMessage(w, kp::WM_USER, 2, 0), 71);

    // Window data slots.
    int value = 0;
    EXPECT_EQ(kp::SetWindowPtr(w, kp::GWL_USERDATA, &value), nullptr);
    EXPECT_EQ(kp::GetWindowPtr(w, kp::GWL_USERDATA), &value);
    // Index 0 is the first extra slot, and this class was registered without asking for one,
    // unlike the class in MakeWindow.
    EXPECT_EQ(kp::SetWindowPtr(w, 0, &value), nullptr) << "the class has no extra slot";
}

TEST(Window, CloseDestroysThroughTheDefaultProcedure) {
    HWND w = MakeWindow("Closing");
    Drain();
    seen.clear();
    kp::headless::InjectClose();
    Drain();
    // The procedure does nothing about the close itself. The default procedure answers it by
    // destroying the window, which brings the second message.
    EXPECT_EQ(Messages(w), (std::vector<UINT>{kp::WM_CLOSE, kp::WM_DESTROY}));
    EXPECT_FALSE(kp::IsWindow(w));
    // A dead handle is refused, not followed.
    EXPECT_FALSE(kp::PostMessage(w, kp::WM_USER, 0, 0));
    EXPECT_EQ(kp::SendMessage(w, kp::WM_USER, 0, 0), 0);
    RECT r;
    EXPECT_FALSE(kp::GetWindowRect(w, &r));
}

TEST(Window, MaximiseRestoreAndMinimiseReportTheirSizes) {
    // Set before the window is made and maximised, because the checks below expect exactly this
    // size.
    kp::headless::SetScreenSize(1024, 768);
    HWND w = MakeWindow("Max");
    Drain();
    seen.clear();
    kp::SendMessage(w, kp::WM_SYSCOMMAND, kp::SC_MAXIMIZE, 0);
    EXPECT_TRUE(kp::IsZoomed(w));
    RECT r;
    kp::GetClientRect(w, &r);
    // The maximised client area covers the whole screen, with nothing taken off for frame or
    // caption.
    EXPECT_EQ(r.right, 1024);
    EXPECT_EQ(r.bottom, 768);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, kp::WM_SIZE);
    EXPECT_EQ(seen.back().wParam, kp::SIZE_MAXIMIZED);
    kp::ShowWindow(w, kp::SW_RESTORE);
    EXPECT_FALSE(kp::IsZoomed(w));
    kp::GetWindowRect(w, &r);
    // Restoring brings back the rectangle from before maximising: left 10, and right 10 + 806 =
    // 816.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.right, 816);
    kp::ShowWindow(w, kp::SW_MINIMIZE);
    EXPECT_TRUE(kp::IsIconic(w));
    // Minimising must report its size last, since only the final recorded message is looked at.
    EXPECT_EQ(seen.back().wParam, kp::SIZE_MINIMIZED);
    EXPECT_EQ(kp::GetSystemMetrics(kp::SM_CXSCREEN), 1024);
}

}  // namespace
