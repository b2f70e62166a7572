// Keyboard table, mouse messages and capture, accelerators, on the headless backend.
#include <gtest/gtest.h>
#include <vector>
#include "platform/accel.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Shared by all windows made here and not reset between tests. A test therefore makes its window,
// pumps, and clears this before the input it wants to check.
std::vector<Seen> seen;
bool releaseOnUp = false;

// Records a message before handling it, so messages sent from inside a call land in the list after
// the one that caused them. Cursor and paint messages are left out because they would disturb the
// exact sequences the tests compare.
LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_SETCURSOR || message == kp::WM_PAINT) return kp::DefWindowProc(hwnd, message, wParam, lParam);
    seen.push_back({message, wParam, lParam});
    // Capture starts with the left button, as in a drag, so later moves reach this window even
    // from outside its client area.
    if (message == kp::WM_LBUTTONDOWN) kp::SetCapture(hwnd);
    if (message == kp::WM_LBUTTONUP && releaseOnUp) {
        kp::ReleaseCapture();
        seen.push_back({kp::WM_USER, 0, 0});  // marks "ReleaseCapture returned"
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// Registers the class on every call and ignores the result, since later calls repeat the same
// default class name.
HWND MakeWindow() {
    kp::WNDCLASS wc;
    wc.proc = Proc;
    kp::RegisterClass(wc);
    // A popup window at (100, 50): client coordinates = screen - (100, 50).
    return kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 100, 50, 800, 600, nullptr);
}

// Empties the queue and returns, without waiting for more input. A message that an accelerator
// takes is neither translated nor dispatched, so the window sees the command instead of the key.
void Pump(HACCEL accel = nullptr, HWND hwnd = nullptr) {
    kp::MSG m;
    while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
        if (accel && kp::TranslateAccelerator(hwnd, accel, &m)) continue;
        kp::TranslateMessage(&m);
        kp::DispatchMessage(&m);
    }
}

std::vector<UINT> Kinds() {
    std::vector<UINT> out;
    for (const Seen& s : seen) out.push_back(s.message);
    return out;
}

TEST(Keyboard, LatchReportsAPressBetweenQueriesAndClearsOnQuery) {
    HWND w = MakeWindow();
    Pump();
    // Throws away any press left over from earlier, so that the next query reports only what is
    // injected below.
    kp::GetAsyncKeyState('A');
    kp::headless::InjectKey('A', true);
    kp::headless::InjectKey('A', false);
    // Bit 0 says the key was pressed since the last query, bit 15 that it is down now. A full
    // press and release leaves just bit 0, and reading it clears it.
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState('A')), 0x0001u);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState('A')), 0x0000u);
    kp::headless::InjectKey('A', true);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState('A')), 0x8001u);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState('A')), 0x8000u);
    // GetAsyncKeyState follows the injection at once, while GetKeyState changes only when the
    // key's message is taken from the queue.
    EXPECT_EQ(static_cast<uint16_t>(kp::GetKeyState('A')), 0u) << "the message is not taken yet";
    Pump();
    EXPECT_EQ(static_cast<uint16_t>(kp::GetKeyState('A')), 0x8000u);
    kp::headless::InjectKey('A', false);
    // Generic modifier codes answer for either side, the sides for themselves.
    kp::headless::InjectKey(kp::VK_RSHIFT, true);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState(kp::VK_SHIFT)), 0x8001u);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetAsyncKeyState(kp::VK_LSHIFT)), 0x0000u);
    kp::headless::InjectKey(kp::VK_RSHIFT, false);
    EXPECT_EQ(kp::GetAsyncKeyState(300), 0);
    EXPECT_EQ(kp::VkKeyScanA('-') & 0xFF, static_cast<int>(kp::VK_OEM_MINUS));
    EXPECT_EQ(kp::VkKeyScanA('a'), 'A');
    // The high byte holds the modifiers needed, 1 for Shift; the low byte is the key.
    EXPECT_EQ(kp::VkKeyScanA('A'), 0x100 | 'A');

    // Messages: plain keys, then Alt+key as system keys with the context bit.
    seen.clear();
    Pump();
    // Three messages are waiting: A up, right Shift down and right Shift up.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[0].message, kp::WM_KEYUP);
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>('A'));
    // Bit 31 marks a release and bit 30 that the key was down before; a key-up has both.
    EXPECT_EQ(static_cast<uint32_t>(seen[0].lParam) & 0xC0000000u, 0xC0000000u);
    EXPECT_EQ(seen[1].message, kp::WM_KEYDOWN);
    // The right Shift was injected, but the message names the generic key.
    EXPECT_EQ(seen[1].wParam, kp::VK_SHIFT);
    seen.clear();
    kp::headless::InjectKey(kp::VK_LMENU, true);
    kp::headless::InjectKey('X', true);
    kp::headless::InjectKey('X', false);
    kp::headless::InjectKey(kp::VK_LMENU, false);
    kp::headless::InjectKey(kp::VK_F10, true);
    Pump();
    // F10 counts as a system key even without Alt, and so does the release of Alt itself.
    ASSERT_EQ(Kinds(), (std::vector<UINT>{kp::WM_SYSKEYDOWN, kp::WM_SYSKEYDOWN, kp::WM_SYSKEYUP, kp::WM_SYSKEYUP,
                                          kp::WM_SYSKEYDOWN}));
    EXPECT_EQ(seen[0].wParam, kp::VK_MENU);
    EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>('X'));
    EXPECT_NE(static_cast<uint32_t>(seen[1].lParam) & (1u << 29), 0u);
    EXPECT_EQ(seen[4].wParam, kp::VK_F10);
    // Losing the foreground lets go of every key.
    kp::headless::SetForeground(false);
    EXPECT_EQ(kp::GetForegroundWindow(), nullptr);
    EXPECT_EQ(static_cast<uint16_t>(kp::GetKeyState(kp::VK_F10)), 0u);
    (void)w;
}

TEST(Keyboard, TextArrivesAsCp932Chars) {
    MakeWindow();
    Pump();
    seen.clear();
    kp::headless::InjectText("a\xE3\x81\x82");  // "a" and hiragana A
    kp::headless::InjectKey(kp::VK_RETURN, true);
    Pump();
    std::vector<WPARAM> chars;
    for (const Seen& s : seen) {
        if (s.message == kp::WM_CHAR) chars.push_back(s.wParam);
    }
    // The kana is two bytes in CP932 and arrives as two WM_CHAR messages, lead byte first. The
    // final 0x0D comes from the Return key, by way of TranslateMessage in Pump.
    EXPECT_EQ(chars, (std::vector<WPARAM>{'a', 0x82, 0xA0, 0x0D}));
}

TEST(Accelerator, AltEnterBecomesCommand10004) {
    HWND w = MakeWindow();
    Pump();
    kp::ACCEL first{kp::FVIRTKEY | kp::FCONTROL, 'Q', 10001};
    HACCEL t1 = kp::CreateAcceleratorTable(&first, 1);
    // With a null buffer the call copies nothing and returns the number of entries.
    ASSERT_EQ(kp::CopyAcceleratorTable(t1, nullptr, 0), 1);
    // Add Alt+Enter the way the engine grows a table: copy, destroy, recreate with one more.
    std::vector<kp::ACCEL> entries(2);
    ASSERT_EQ(kp::CopyAcceleratorTable(t1, entries.data(), 1), 1);
    kp::DestroyAcceleratorTable(t1);
    entries[1] = kp::ACCEL{kp::FVIRTKEY | kp::FALT, static_cast<uint16_t>(kp::VK_RETURN), 10004};
    HACCEL table = kp::CreateAcceleratorTable(entries.data(), 2);
    ASSERT_EQ(kp::CopyAcceleratorTable(table, nullptr, 0), 2);

    seen.clear();
    kp::headless::InjectKey(kp::VK_RETURN, true);  // plain Enter: no command
    kp::headless::InjectKey(kp::VK_RETURN, false);
    kp::headless::InjectKey(kp::VK_LMENU, true);
    kp::headless::InjectKey(kp::VK_RETURN, true);
    kp::headless::InjectKey(kp::VK_RETURN, false);
    kp::headless::InjectKey(kp::VK_LMENU, false);
    kp::headless::InjectKey(kp::VK_LCONTROL, true);
    kp::headless::InjectKey('Q', true);
    // All eight key events are queued before the first is taken, so Alt is already up again by
    // then. Alt+Enter matches only if the translation uses the state as of each message and not
    // the current one.
    Pump(table, w);
    std::vector<WPARAM> commands;
    for (const Seen& s : seen) {
        if (s.message == kp::WM_COMMAND) commands.push_back(s.wParam);
    }
    // Translation happens as the key message is dispatched, with the key state of that moment.
    ASSERT_EQ(commands.size(), 2u);
    // Only the low word, the command number, is compared. The second command shows that the entry
    // copied from the first table still works.
    EXPECT_EQ(kp::LOWORD(commands[0]), 10004u);
    EXPECT_EQ(kp::LOWORD(commands[1]), 10001u);
    kp::DestroyAcceleratorTable(table);
}

TEST(Mouse, ButtonsMovesWheelAndCoordinates) {
    HWND w = MakeWindow();
    Pump();
    seen.clear();
    // Injected positions are client coordinates: (30, 40) in a window at (100, 50) is (130, 90) on
    // the screen.
    kp::headless::InjectMouseMove(30, 40);
    kp::headless::InjectButton(1, true);
    kp::headless::InjectButton(1, false);
    kp::headless::InjectWheel(-240);
    Pump();
    ASSERT_EQ(Kinds(), (std::vector<UINT>{kp::WM_MOUSEMOVE, kp::WM_RBUTTONDOWN, kp::WM_RBUTTONUP, kp::WM_MOUSEWHEEL}));
    EXPECT_EQ(seen[0].lParam, kp::MAKELPARAM(30, 40));
    EXPECT_EQ(seen[1].wParam & kp::MK_RBUTTON, kp::MK_RBUTTON);
    EXPECT_EQ(kp::GET_WHEEL_DELTA_WPARAM(seen[3].wParam), -240);
    EXPECT_EQ(kp::GET_X_LPARAM(seen[3].lParam), 130) << "the wheel carries screen coordinates";
    POINT p;
    kp::GetCursorPos(&p);
    EXPECT_EQ(p.x, 130);
    EXPECT_EQ(p.y, 90);
    kp::ScreenToClient(w, &p);
    EXPECT_EQ(p.x, 30);
    // SetCursorPos moves without a message.
    seen.clear();
    // (150, 60) is inside the window, so the silence does not come from the cursor having left it.
    kp::SetCursorPos(150, 60);
    Pump();
    EXPECT_TRUE(seen.empty());
    kp::GetCursorPos(&p);
    EXPECT_EQ(p.x, 150);
    // The display counter.
    EXPECT_EQ(kp::ShowCursor(0), -1);
    EXPECT_EQ(kp::ShowCursor(1), 0);
}

TEST(Mouse, ReleaseCaptureInsideButtonUpDeliversCaptureChangedAtOnce) {
    HWND w = MakeWindow();
    Pump();
    releaseOnUp = true;
    seen.clear();
    kp::headless::InjectMouseMove(10, 10);
    kp::headless::InjectButton(0, true);
    Pump();
    kp::headless::InjectMouseMove(900, 10);  // outside the client: the capture still gets it
    kp::headless::InjectButton(0, false);
    Pump();
    // WM_CAPTURECHANGED stands before the WM_USER marker, so it was delivered inside
    // ReleaseCapture; a posted message would come after it.
    EXPECT_EQ(Kinds(), (std::vector<UINT>{kp::WM_MOUSEMOVE, kp::WM_LBUTTONDOWN, kp::WM_MOUSEMOVE, kp::WM_LBUTTONUP,
                                          kp::WM_CAPTURECHANGED, kp::WM_USER}));
    EXPECT_EQ(seen[2].lParam, kp::MAKELPARAM(900, 10));
    EXPECT_EQ(kp::GetCapture(), nullptr);
    // A second window taking the capture tells the first.
    releaseOnUp = false;
    kp::SetCapture(w);
    seen.clear();
    HWND other = MakeWindow();
    kp::SetCapture(other);
    // Nothing is pumped after SetCapture, so the message must have been sent directly. It is
    // looked for at the end because creating the second window may record messages of its own.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back().message, kp::WM_CAPTURECHANGED);
}

}  // namespace
