// A dialog drawn by the platform over an SDL window under a virtual X server: no native window
// of its own, its pixels in what the window shows, SDL text input following the input method's
// status of the window that has the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/dialog_box.h"
#include "platform/headless.h"
#include "platform/ime.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/window.h"
#include "pump.h"

namespace {

// An owner window and a dialog go through creation, input-method changes, a presented frame and
// destruction, each step building on the state the last one left. The outcome is read from SDL's
// text-input flag and from pixels read back, not from messages, so both procedures do next to
// nothing. The dialog is shown before the frame is presented, because the read-back must contain
// it.
LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL DlgProc(HWND, UINT message, WPARAM, LPARAM) { return message == kp::WM_INITDIALOG ? 1 : 0; }

// The open status is set through the window's own input context, so two windows can differ.
void SetOpen(HWND hwnd, bool open) {
    HIMC context = kp::ImmGetContext(hwnd);
    kp::ImmSetOpenStatus(context, open ? 1 : 0);
    kp::ImmReleaseContext(hwnd, context);
}

TEST(SdlDialog, DrawnIntoTheOwnersFrameWithTextInputFollowingTheKeyboard) {
    ASSERT_FALSE(kp::headless::IsActive()) << "run with KEST_PLATFORM=sdl under a display";
    kp::WNDCLASS wc;
    wc.proc = Proc;
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND main = kp::CreateWindowEx(0, wc.className.c_str(), "dialog test", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    ASSERT_NE(main, nullptr);
    sdl_test::Pump();
    kp::SetForegroundWindow(main);
    kp::DialogTemplate t;
    t.cx = 160;
    t.cy = 69;
    t.faceName = "MS UI Gothic";
    t.items = {{kp::DialogItemClass::Edit, 1001, "", 7, 18, 60, 15, kp::WS_VISIBLE | kp::WS_TABSTOP}};
    HWND dialog = kp::CreateDialogIndirect(main, &t, DlgProc);
    ASSERT_NE(dialog, nullptr);
    int windows = 0;
    // SDL numbers its windows from 1, so a second native window would turn up among these ids.
    for (uint32_t id = 1; id < 16; ++id) windows += SDL_GetWindowFromID(id) != nullptr;
    EXPECT_EQ(windows, 1) << "the dialog has no native window";
    kp::SetWindowPos(dialog, nullptr, 280, 245, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    kp::ShowWindow(dialog, kp::SW_SHOW);
    // Opposite statuses tell the two windows apart: text input is active only if the dialog's
    // status is the one followed.
    SetOpen(main, false);
    SetOpen(dialog, true);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "the dialog has the keyboard and its input method is open";

    std::vector<uint32_t> frame(800 * 600, 0xFF204060);
    ASSERT_TRUE(kp::PresentFrame(main, frame.data(), 800, 600, 800 * 4, nullptr));
    sdl_test::Pump();
    std::vector<uint32_t> shown;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadBackPresented(main, shown, w, h));
    ASSERT_EQ(w, 800);
    // Pixel (400, 300) lies 120 right of and 55 below the dialog's corner at (280, 245), while
    // (10, 10) lies outside it. The mask drops the alpha byte.
    EXPECT_NE(shown[300 * 800 + 400] & 0xFFFFFF, 0x204060u) << "the dialog shows";
    EXPECT_EQ(shown[10 * 800 + 10] & 0xFFFFFF, 0x204060u);

    kp::DestroyWindow(dialog);
    EXPECT_EQ(kp::GetForegroundWindow(), main);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "the main window's input method is off";
    kp::DestroyWindow(main);
}

}  // namespace
