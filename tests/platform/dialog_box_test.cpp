// Dialogs drawn by the platform over their owner, on the headless backend: keys, text, clicks,
// focus between the two windows, the overlay in presented frames, the input method's status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_box.h"
#include "platform/headless.h"
#include "platform/ime.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/text.h"
#include "platform/window.h"

namespace {

// Checks that a dialog owned by an 800x600 main window takes keys, text and clicks, shows in
// presented frames and keeps its own input method status. Each test builds a Fixture, injects
// headless input and runs Pump, which hands the queued messages to the window procedures. MainProc
// and DlgProc log what reaches them into mainSeen and commands, and the tests then compare those
// logs, the edits' text, the focus or the frame's pixels. The logs are globals that outlive a
// test, so Fixture clears them before it shows the dialog.
std::vector<UINT> mainSeen;
std::vector<int32_t> commands;
bool destroyOnCommand = false;

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Cursor and paint messages are left out of the log but still get their default handling
    // below.
    if (message != kp::WM_SETCURSOR && message != kp::WM_PAINT) mainSeen.push_back(message);
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    // Returning nonzero leaves the initial focus to the platform, which puts it on the first tab
    // stop, edit 1001.
    if (message == kp::WM_INITDIALOG) return 1;
    if (message == kp::WM_COMMAND) {
        // The notification code in the high word is not looked at, so a command sent by an edit
        // would be logged too. Tests that expect an empty list after typing rely on this.
        commands.push_back(static_cast<int32_t>(kp::LOWORD(wParam)));
        if (destroyOnCommand) kp::DestroyWindow(dialog);
        return 1;
    }
    if (message == kp::WM_CLOSE) {
        // Marks a close in the same list as the button ids. A low word is never negative, so -100
        // cannot be mistaken for a command.
        commands.push_back(-100);
        kp::DestroyWindow(dialog);
        return 1;
    }
    return 0;
}

kp::DialogTemplate Template() {
    using kp::DialogItemClass;
    kp::DialogTemplate t;
    t.style = kp::DS_SETFONT | kp::DS_MODALFRAME | kp::WS_POPUP | kp::WS_CAPTION;
    t.title = "Dialog";
    t.cx = 160;
    t.cy = 69;
    t.faceName = "MS UI Gothic";
    // Item order is the tab order: 1001, 1002, IDOK, IDCANCEL. The static has no WS_TABSTOP and is
    // passed over.
    t.items = {
        {DialogItemClass::Static, -1, "A", 12, 7, 9, 8, kp::WS_VISIBLE},
        {DialogItemClass::Edit, 1001, "", 7, 18, 60, 15, kp::WS_VISIBLE | kp::WS_TABSTOP | kp::ES_AUTOHSCROLL},
        {DialogItemClass::Edit, 1002, "", 78, 18, 60, 15, kp::WS_VISIBLE | kp::WS_TABSTOP | kp::ES_AUTOHSCROLL},
        {DialogItemClass::Button, kp::IDOK, "OK", 47, 48, 50, 14, kp::WS_VISIBLE | kp::WS_TABSTOP | kp::BS_DEFPUSHBUTTON},
        {DialogItemClass::Button, kp::IDCANCEL, "Cancel", 103, 48, 50, 14, kp::WS_VISIBLE | kp::WS_TABSTOP},
    };
    return t;
}

void Pump() {
    kp::MSG m;
    // The null window takes messages for the main window, the dialog and its items alike, until
    // the queue is empty.
    while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
        kp::TranslateMessage(&m);
        kp::DispatchMessage(&m);
    }
}

struct Fixture {
    HWND main = nullptr;
    HWND dialog = nullptr;
    Fixture() {
        kp::WNDCLASS wc;
        wc.proc = MainProc;
        kp::RegisterClass(wc);
        main = kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
        // Handles what the main window's creation queued, so that none of it is left to reach
        // mainSeen after the clear below.
        Pump();
        const kp::DialogTemplate t = Template();
        dialog = kp::CreateDialogIndirect(main, &t, DlgProc);
        // Only the position changes; the two zeros are ignored because of SWP_NOSIZE. From here
        // the dialog leaves the points (10, 10) and (799, 599) uncovered, and later tests use them
        // as places of the main window.
        kp::SetWindowPos(dialog, nullptr, 280, 245, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
        // Cleared before ShowWindow, so messages the main window gets because the dialog appears
        // do count.
        mainSeen.clear();
        commands.clear();
        kp::ShowWindow(dialog, kp::SW_SHOW);
    }
    std::string Text(int32_t id) {
        char buffer[64];
        kp::GetDlgItemText(dialog, id, buffer, sizeof buffer);
        return buffer;
    }
    // Both halves of the key press are injected before the one Pump. A modifier injected as down
    // beforehand stays held through it, which is how the Shift+Tab case works.
    void Key(uint32_t vk) {
        kp::headless::InjectKey(vk, true);
        kp::headless::InjectKey(vk, false);
        Pump();
    }
    // A click at client coordinates of the dialog's item (its centre), in main-window terms.
    void ClickItem(int32_t id) {
        RECT dr{}, ir{};
        kp::GetWindowRect(dialog, &dr);
        const RECT u = ItemUnits(id);
        ir = kp::MapDialogRect(dialog, u);
        // The item's rectangle is relative to the client area, while the click needs window
        // coordinates: 3 is the frame at the left, 24 the frame and caption above the client area.
        ClickAt(dr.left + 3 + (ir.left + ir.right) / 2, dr.top + 24 + (ir.top + ir.bottom) / 2);
    }
    void ClickAt(int32_t x, int32_t y) {
        kp::headless::InjectMouseMove(x, y);
        kp::headless::InjectButton(0, true);
        kp::headless::InjectButton(0, false);
        Pump();
    }
    static RECT ItemUnits(int32_t id) {
        for (const auto& item : Template().items) {
            if (item.id == id) return RECT{item.x, item.y, item.x + item.cx, item.y + item.cy};
        }
        return RECT{};
    }
};

TEST(DialogBox, CreatesFromTheTemplateWithTheFontsBaseUnits) {
    Fixture f;
    ASSERT_NE(f.dialog, nullptr);
    RECT client{};
    kp::GetClientRect(f.dialog, &client);
    // 240 pixels for 160 units is 1.5 per unit, and the margin of 24 admits 1.35 to 1.65, since
    // the base units follow the font that is found.
    EXPECT_NEAR(client.right, 240, 24) << "160 dialog units across";
    EXPECT_NEAR(client.bottom, 110, 16) << "69 dialog units down";
    EXPECT_NE(kp::GetDlgItem(f.dialog, 1001), nullptr);
    EXPECT_EQ(kp::GetDlgItem(f.dialog, 5), nullptr);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(f.dialog, 1001)) << "the first tab stop";
    EXPECT_EQ(kp::GetForegroundWindow(), f.dialog);
    EXPECT_TRUE(mainSeen.empty() || std::find(mainSeen.begin(), mainSeen.end(), kp::WM_ACTIVATEAPP) == mainSeen.end());
}

TEST(DialogBox, MovesOnlyInsideTheOwnersClientArea) {
    Fixture f;
    RECT r{};
    // At x 700 a dialog some 240 pixels wide would end near 940, so it is pushed left until its
    // right edge is 800; y goes from -50 to 0.
    kp::SetWindowPos(f.dialog, nullptr, 700, -50, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    kp::GetWindowRect(f.dialog, &r);
    EXPECT_EQ(r.right, 800);
    EXPECT_EQ(r.top, 0);
}

TEST(DialogBox, TypesIntoTheFocusedEditAndTabsBetweenStops) {
    Fixture f;
    kp::headless::InjectText("ab");
    Pump();
    f.Key(kp::VK_TAB);
    kp::headless::InjectText("太郎");
    Pump();
    EXPECT_EQ(f.Text(1001), "ab");
    EXPECT_EQ(f.Text(1002), kp::Lit("太郎"));
    f.Key(kp::VK_TAB);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(f.dialog, kp::IDOK));
    f.Key(kp::VK_TAB);
    f.Key(kp::VK_TAB);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(f.dialog, 1001)) << "the order wraps";
    kp::headless::InjectKey(kp::VK_SHIFT, true);
    f.Key(kp::VK_TAB);
    kp::headless::InjectKey(kp::VK_SHIFT, false);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(f.dialog, kp::IDCANCEL)) << "Shift+Tab goes back";
    EXPECT_TRUE(commands.empty()) << "Tab and text press nothing";
}

TEST(DialogBox, EditsWorkOnWholeCharacters) {
    Fixture f;
    kp::headless::InjectText("a山b");
    Pump();
    HWND edit = kp::GetDlgItem(f.dialog, 1001);
    f.Key(kp::VK_LEFT);
    f.Key(kp::VK_LEFT);
    // Two steps left from the end pass "b" and then the whole of "山", leaving the caret just after
    // "a". A caret that moved by bytes would stop inside the character, and Delete would then
    // break it.
    EXPECT_EQ(kp::GetEditCaret(edit), 1);
    f.Key(kp::VK_DELETE);
    EXPECT_EQ(f.Text(1001), "ab");
    f.Key(kp::VK_END);
    kp::headless::InjectText("川");
    Pump();
    f.Key(kp::VK_BACK);
    EXPECT_EQ(f.Text(1001), "ab");
    f.Key(kp::VK_HOME);
    kp::headless::InjectText("x");
    Pump();
    EXPECT_EQ(f.Text(1001), "xab");
}

TEST(DialogBox, DropsControlBytesPrivateUseAndTextPastTheLimit) {
    Fixture f;
    // The literal is split because a \x escape takes in every hex digit after it, and "b" is one.
    kp::headless::InjectText(std::string("a\x01") + "\xEE\x80\x80" + "b");  // U+E000 is CP932 0xF040
    Pump();
    EXPECT_EQ(f.Text(1001), "ab");
    // The edit already holds two characters, so the 40 more run past the limit. The surplus is
    // dropped and what fits is kept.
    kp::headless::InjectText(std::string(40, 'z'));
    Pump();
    EXPECT_EQ(f.Text(1001).size(), static_cast<size_t>(kp::kDialogEditLimit));
}

TEST(DialogBox, ReadsStopBeforeACharacterThatDoesNotFit) {
    Fixture f;
    kp::SetDlgItemText(f.dialog, 1001, kp::Lit("山田太郎"));
    char buffer[16];
    const struct {
        int32_t max;
        size_t bytes;
    } cases[] = {{10, 8}, {9, 8}, {8, 6}, {16, 8}, {1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(kp::GetDlgItemText(f.dialog, 1001, buffer, c.max), c.bytes) << c.max;
        EXPECT_EQ(std::string(buffer).size(), c.bytes);
    }
}

TEST(DialogBox, EnterActsAsOkOnlyWhileEnabledAndEscapeCancels) {
    Fixture f;
    kp::EnableWindow(kp::GetDlgItem(f.dialog, kp::IDOK), 0);
    EXPECT_FALSE(kp::IsWindowEnabled(kp::GetDlgItem(f.dialog, kp::IDOK)));
    // The focus is still in edit 1001, so Enter reaches OK as the default button and not as the
    // focused one.
    f.Key(kp::VK_RETURN);
    EXPECT_TRUE(commands.empty());
    kp::EnableWindow(kp::GetDlgItem(f.dialog, kp::IDOK), 1);
    f.Key(kp::VK_RETURN);
    f.Key(kp::VK_ESCAPE);
    EXPECT_EQ(commands, (std::vector<int32_t>{kp::IDOK, kp::IDCANCEL}));
    EXPECT_EQ(std::count(mainSeen.begin(), mainSeen.end(), kp::WM_KEYDOWN), 0) << "keys go to the dialog in front";
}

TEST(DialogBox, ClicksPressButtonsFocusEditsAndTheCloseBoxCloses) {
    Fixture f;
    f.ClickItem(kp::IDOK);
    f.ClickItem(kp::IDCANCEL);
    EXPECT_EQ(commands, (std::vector<int32_t>{kp::IDOK, kp::IDCANCEL}));
    f.ClickItem(1002);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(f.dialog, 1002));
    kp::EnableWindow(kp::GetDlgItem(f.dialog, kp::IDOK), 0);
    commands.clear();
    f.ClickItem(kp::IDOK);
    EXPECT_TRUE(commands.empty()) << "a disabled button";
    RECT r{};
    kp::GetWindowRect(f.dialog, &r);
    // 12 pixels down lies within the 24 above the client area, so this hits the caption's close
    // box. It comes last because DlgProc destroys the dialog on WM_CLOSE.
    f.ClickAt(r.right - 15, r.top + 12);
    EXPECT_EQ(commands, (std::vector<int32_t>{-100})) << "WM_CLOSE";
    EXPECT_FALSE(kp::IsWindow(f.dialog));
    EXPECT_EQ(kp::GetForegroundWindow(), f.main) << "the owner takes the keyboard back";
}

TEST(DialogBox, ClicksMoveTheKeyboardBetweenTheWindowsWithoutActivateApp) {
    Fixture f;
    f.ClickAt(10, 10);
    EXPECT_EQ(kp::GetForegroundWindow(), f.main);
    f.ClickItem(1001);
    EXPECT_EQ(kp::GetForegroundWindow(), f.dialog);
    f.Key('A');
    EXPECT_EQ(std::count(mainSeen.begin(), mainSeen.end(), kp::WM_ACTIVATEAPP), 0);
    EXPECT_EQ(std::count(mainSeen.begin(), mainSeen.end(), kp::WM_LBUTTONDOWN), 1) << "only the click on the game";
    EXPECT_EQ(std::count(mainSeen.begin(), mainSeen.end(), kp::WM_KEYDOWN), 0);
}

TEST(DialogBox, IsTheTopLayerOfPresentedFramesAndLeavesNoTrace) {
    Fixture f;
    std::vector<uint32_t> game(800 * 600, 0xFF123456);
    ASSERT_TRUE(kp::PresentFrame(f.main, game.data(), 800, 600, 800 * 4, nullptr));
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    kp::GetPresentedFrame(f.main, px, w, h);
    RECT r{};
    kp::GetWindowRect(f.dialog, &r);
    // 30 pixels below the top is past the caption, so the sample lies in the client area.
    const int32_t cx = (r.left + r.right) / 2, cy = r.top + 30;
    // The mask drops the top byte, so only the colour is compared.
    EXPECT_NE(px[static_cast<size_t>(cy * 800 + cx)] & 0xFFFFFF, 0x123456u) << "the dialog covers its place";
    EXPECT_EQ(px[599 * 800 + 799] & 0xFFFFFF, 0x123456u);
    // A frame with only a small dirty part still shows the dialog; closing it brings the game back.
    const RECT dirty{0, 0, 10, 10};
    kp::PresentFrame(f.main, game.data(), 800, 600, 800 * 4, &dirty);
    kp::GetPresentedFrame(f.main, px, w, h);
    EXPECT_NE(px[static_cast<size_t>(cy * 800 + cx)] & 0xFFFFFF, 0x123456u);
    kp::DestroyWindow(f.dialog);
    // The sampled point is far outside the 10x10 dirty part, so its game colour can only come from
    // the earlier full frame. The platform must therefore keep the owner's picture apart from the
    // dialog drawn over it.
    kp::PresentFrame(f.main, game.data(), 800, 600, 800 * 4, &dirty);
    kp::GetPresentedFrame(f.main, px, w, h);
    EXPECT_EQ(px[static_cast<size_t>(cy * 800 + cx)] & 0xFFFFFF, 0x123456u);
}

TEST(DialogBox, ChangesShowWithoutAnotherFrameOfTheOwner) {
    // The game presents nothing while it only waits for the dialog: typing must still show.
    Fixture f;
    std::vector<uint32_t> game(800 * 600, 0xFF123456);
    ASSERT_TRUE(kp::PresentFrame(f.main, game.data(), 800, 600, 800 * 4, nullptr));
    std::vector<uint32_t> before, after;
    int32_t w = 0, h = 0;
    kp::GetPresentedFrame(f.main, before, w, h);
    kp::headless::InjectText("ab");
    Pump();
    Pump();  // the next look at the input presents the changed dialog
    EXPECT_EQ(f.Text(1001), "ab");
    kp::GetPresentedFrame(f.main, after, w, h);
    EXPECT_NE(after, before) << "the typed text in the captured frame";
    EXPECT_EQ(after[599 * 800 + 799] & 0xFFFFFF, 0x123456u) << "the game's frame around it";
}

TEST(DialogBox, InputMethodStatusPerWindowWithItemsSharingTheDialogs) {
    Fixture f;
    HIMC main = kp::ImmGetContext(f.main);
    EXPECT_TRUE(kp::ImmGetOpenStatus(main)) << "a window starts open";
    HIMC dialog = kp::ImmGetContext(f.dialog);
    kp::ImmSetOpenStatus(dialog, 0);
    // The status is closed through the dialog's context and read through the edit's, which shows
    // that items have none of their own.
    HIMC item = kp::ImmGetContext(kp::GetDlgItem(f.dialog, 1001));
    EXPECT_FALSE(kp::ImmGetOpenStatus(item));
    EXPECT_TRUE(kp::ImmGetOpenStatus(main));
    kp::ImmReleaseContext(f.main, main);
    kp::ImmReleaseContext(f.dialog, dialog);
    kp::ImmReleaseContext(f.dialog, item);
    kp::headless::InjectText("q");
    Pump();
    EXPECT_EQ(f.Text(1001), "q") << "headless text arrives whatever the status";
}

}  // namespace
