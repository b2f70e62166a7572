// Message boxes, the fatal hook, frames and the input script's capture on the headless backend.
#include <gtest/gtest.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include "platform/dialog.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/present.h"
#include "platform/text.h"
#include "tools/common/message_pump.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "support/support.h"

namespace {

std::vector<UINT> seen;
LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    seen.push_back(message);
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

HWND MakeWindow() {
    kp::WNDCLASS wc;
    wc.proc = Proc;
    kp::RegisterClass(wc);
    return kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
}

using kestpump::PumpFor;

TEST(MessageBox, RecordedAndAnsweredFromTheScript) {
    HWND w = MakeWindow();
    ASSERT_TRUE(kp::headless::LoadScriptText("# answers\n10 answer cancel\n+0 answer no\n20 answer yes\n"));
    // Unanswered: the first button.
    EXPECT_EQ(kp::MessageBox(w, kp::Lit("終了してもよろしいですか？"), "Halvenne", kp::MB_OKCANCEL), kp::IDOK);
    PumpFor(15);
    EXPECT_EQ(kp::MessageBox(w, "a", "c", kp::MB_OKCANCEL), kp::IDCANCEL);
    EXPECT_EQ(kp::MessageBox(w, "b", "c", kp::MB_YESNO), kp::IDNO);
    PumpFor(10);
    // An answer the box does not offer counts as its closing button; MB_OK always gives OK.
    EXPECT_EQ(kp::MessageBox(nullptr, "c", "c", kp::MB_OK), kp::IDOK);
    kp::headless::QueueAnswer(kp::IDNO);
    EXPECT_EQ(kp::MessageBox(nullptr, "d", "c", kp::MB_OKCANCEL), kp::IDCANCEL);
    const auto& boxes = kp::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 5u);
    EXPECT_EQ(boxes[0].text, kp::Lit("終了してもよろしいですか？"));
    EXPECT_EQ(boxes[0].caption, "Halvenne");
    EXPECT_EQ(boxes[0].type, kp::MB_OKCANCEL);
    EXPECT_EQ(boxes[1].answer, kp::IDCANCEL);
    EXPECT_EQ(boxes[3].answer, kp::IDOK) << "the queued yes went to this OK box";
}

// The line on standard error shows the box's texts with their controls escaped (a name from a
// script or a command line can hold an escape sequence); the record keeps them as given.
TEST(MessageBox, TheLineOnStandardErrorIsOneLineWithoutControls) {
    testing::internal::CaptureStderr();
    kp::MessageBox(nullptr, "no picture a\x1b[31mb\nnext", "c\x07", kp::MB_OK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "messagebox: c\\x07: no picture a\\x1b[31mb\\x0anext\n");
    EXPECT_EQ(kp::headless::MessageBoxes().back().text, "no picture a\x1b[31mb\nnext");
}

TEST(FatalExit, HookReplacesTheWayOut) {
    struct Ended {
        int32_t code;
    };
    kp::SetFatalExitHook([](int32_t code) { throw Ended{code}; });
    try {
        kp::FatalExit(-1);
        FAIL() << "FatalExit returned";
    } catch (const Ended& e) {
        EXPECT_EQ(e.code, -1);
    }
    EXPECT_EXIT({
        kp::SetFatalExitHook(nullptr);
        kp::FatalExit(3);
    }, ::testing::ExitedWithCode(3), "");
}

TEST(Present, DirtyRectangleAndCaptureThroughTheScript) {
    HWND w = MakeWindow();
    std::vector<uint32_t> frame(800 * 600, 0x00112233u);
    ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
    for (int y = 10; y < 20; ++y) {
        for (int x = 0; x < 800; ++x) frame[static_cast<size_t>(y) * 800 + static_cast<size_t>(x)] = 0x00FF0000u;
    }
    frame[0] = 0x00FFFFFFu;  // outside the dirty rectangle: not copied
    RECT dirty{0, 10, 800, 20};
    ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, &dirty));
    std::vector<uint32_t> shown;
    int32_t width = 0, height = 0;
    ASSERT_TRUE(kp::GetPresentedFrame(w, shown, width, height));
    EXPECT_EQ(shown[0], 0x00112233u);
    EXPECT_EQ(shown[15 * 800 + 5], 0x00FF0000u);
    EXPECT_FALSE(kp::PresentFrame(w, frame.data(), 800, 600, 100, nullptr)) << "pitch shorter than a row";

    kest_test::TempDir dir;
    const std::string path = (dir / "shot.png").string();
    ASSERT_TRUE(kp::headless::LoadScriptText("5 capture " + path + "\n6 capture /nonexistent-dir/x.png\n"));
    PumpFor(10);
    std::vector<uint32_t> read;
    ASSERT_TRUE(kp::ReadPng(path, read, width, height));
    ASSERT_EQ(width, 800);
    ASSERT_EQ(height, 600);
    EXPECT_EQ(read[15 * 800 + 5] & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(read[0] & 0xFFFFFFu, 0x112233u);
}

TEST(Present, LastFrameIsTheWholeShadowOfTheLatestPresent) {
    std::vector<uint32_t> last;
    int32_t width = -1, height = -1;
    EXPECT_FALSE(kp::headless::LastFrame(last, width, height));
    EXPECT_TRUE(last.empty());
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    HWND a = MakeWindow(), b = MakeWindow();
    std::vector<uint32_t> red(4 * 3, 0x00FF0000u), blue(2 * 2, 0x000000FFu);
    ASSERT_TRUE(kp::PresentFrame(a, red.data(), 4, 3, 4 * 4, nullptr));
    ASSERT_TRUE(kp::PresentFrame(b, blue.data(), 2, 2, 2 * 4, nullptr));
    ASSERT_TRUE(kp::headless::LastFrame(last, width, height));
    EXPECT_EQ(width, 2);
    EXPECT_EQ(height, 2);
    EXPECT_EQ(last, blue);
    // A dirty update of the other window: the last frame is that window's whole shadow.
    std::vector<uint32_t> green(4 * 3, 0x0000FF00u);
    RECT dirty{0, 1, 4, 2};
    ASSERT_TRUE(kp::PresentFrame(a, green.data(), 4, 3, 4 * 4, &dirty));
    std::vector<uint32_t> expected = red;
    for (size_t x = 0; x < 4; ++x) expected[4 + x] = 0x0000FF00u;
    ASSERT_TRUE(kp::headless::LastFrame(last, width, height));
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 3);
    EXPECT_EQ(last, expected);
    kp::DestroyWindow(a);
    ASSERT_TRUE(kp::headless::LastFrame(last, width, height)) << "kept after the window goes";
    EXPECT_EQ(last, expected);
}

// A capture line whose picture cannot be written names the file and the system's cause on
// standard error, and counts as a failed line (a program ends 1 on it).
TEST(Present, ACaptureThatIsNotWrittenNamesItsFileAndTheCause) {
    kest_test::TempDir dir;
    std::filesystem::create_directory(dir / "folder");
    const struct {
        std::string path;
        const char* cause;
    } cases[] = {
        {(dir / "folder").string(), "a folder has its name"},
        {"/dev/full", "something that is not a regular file has its name"},
        {(dir / "none" / "x.png").string(), "its folder cannot be reached (No such file or directory)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HWND w = MakeWindow();
        std::vector<uint32_t> frame(800 * 600, 0x00112233u);
        ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
        const size_t before = kp::headless::ScriptCaptureFailures();
        ::testing::internal::CaptureStderr();
        ASSERT_TRUE(kp::headless::LoadScriptText("5 capture " + c.path + "\n"));
        PumpFor(10);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "script: capture to " + c.path + " failed (" + c.cause + ")\n");
        EXPECT_EQ(kp::headless::ScriptCaptureFailures(), before + 1);
        kp::DestroyWindow(w);
    }
}

TEST(Script, CloseAndBadLines) {
    HWND w = MakeWindow();
    seen.clear();
    EXPECT_FALSE(kp::headless::LoadScriptText("oops\n5 key nosuchkey down\n10 close\n"));
    PumpFor(20);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[seen.size() - 2], kp::WM_CLOSE);
    EXPECT_EQ(seen.back(), kp::WM_DESTROY);
    EXPECT_FALSE(kp::IsWindow(w));
}

// Times are bounded: a line's time (its "+<ms>" steps added up) and a wait's time-out up to 24 h
// of the clock are read; past it the line is a bad line whose report gives the bound.
TEST(Script, TimesPastTheBoundAreBadLinesWithTheirReason) {
    const struct {
        const char* script;
        const char* reason;  // in the report of the script's last line; "" when it is read
    } cases[] = {
        {"86400000 idle\n", ""},
        {"+86399999 idle\n+1 idle\n", ""},
        {"86400001 idle\n", "(the time 86400001 ms is past the bound of 86400000 ms (24 h))"},
        {"+2147483647 idle\n", "(the time 2147483647 ms is past the bound of 86400000 ms (24 h))"},
        {"99999999999999999999 idle\n", "(the time 99999999999999999999 ms is past the bound of 86400000 ms (24 h))"},
        {"+86400000 idle\n+1 idle\n", "(the time 86400001 ms is past the bound of 86400000 ms (24 h))"},
        {"0 wait 2000000000 text never-appears\n",
         "(the wait's time-out 2000000000 ms is past the bound of 86400000 ms (24 h))"},
        {"0 wait 86400001 pixel 1 1 000000 clicking 5 5\n",
         "(the wait's time-out 86400001 ms is past the bound of 86400000 ms (24 h))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        testing::internal::CaptureStderr();
        const bool read = kp::headless::LoadScriptText(c.script);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(read, *c.reason == 0) << err;
        if (*c.reason != 0) EXPECT_NE(err.find(std::string(c.reason) + "; line skipped\n"), std::string::npos) << err;
        // The lines read run out by the bound.
        kp::headless::Advance(86400000);
        PumpFor(10);
        EXPECT_EQ(kp::headless::ScriptLinesLeft(), 0u);
    }
}

// A wait whose time has come holds until its condition does, from its time on (the lines before
// it do not count): it is a line left until then, and its line has run when the text came.
TEST(Script, AHoldingWaitIsALineLeftUntilItsTextComes) {
    HWND w = MakeWindow();
    const uint32_t start = kp::GetTime();
    ASSERT_TRUE(kp::headless::LoadScriptText("50 move 1 1\n100 wait 86400000 text never-appears\n200 key a down\n"));
    PumpFor(60);
    EXPECT_EQ(kp::headless::ScriptLinesLeft(), 2u);
    EXPECT_EQ(kp::headless::ScriptLastLineAt() - start, 50u);
    PumpFor(100000);
    EXPECT_EQ(kp::headless::ScriptLinesLeft(), 2u);
    EXPECT_EQ(kp::headless::ScriptLastLineAt() - start, 50u) << "a holding wait has not run";
    const uint32_t came = kp::GetTime();
    kp::DebugOutput("never-appears\n");
    PumpFor(200);
    EXPECT_EQ(kp::headless::ScriptLinesLeft(), 0u);
    EXPECT_LT(kp::headless::ScriptLastLineAt() - came, 200u);
    kp::headless::InjectKey('A', false);
    kp::DestroyWindow(w);
}

TEST(DisplayModes, FullScreenModeChangesTheScreenSize) {
    kp::headless::SetScreenSize(1920, 1080);
    kp::DEVMODE mode;
    // Modes come in ascending order, 16 bits before 32; the desktop mode stands last here.
    std::vector<std::string> listed;
    for (uint32_t i = 0; kp::EnumDisplaySettings(i, &mode); ++i) {
        listed.push_back(std::to_string(mode.pelsWidth) + "x" + std::to_string(mode.pelsHeight) + "x" +
                         std::to_string(mode.bitsPerPel));
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"640x480x16", "640x480x32", "800x600x16", "800x600x32",
                                                "1024x768x32", "1920x1080x32"}));
    mode.pelsWidth = 800;
    mode.pelsHeight = 600;
    mode.bitsPerPel = 32;
    EXPECT_EQ(kp::ChangeDisplaySettings(&mode, kp::CDS_FULLSCREEN), kp::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(kp::GetSystemMetrics(kp::SM_CXSCREEN), 800);
    mode.pelsWidth = 801;
    EXPECT_EQ(kp::ChangeDisplaySettings(&mode, kp::CDS_FULLSCREEN), kp::DISP_CHANGE_BADMODE);
    EXPECT_EQ(kp::ChangeDisplaySettings(nullptr, 0), kp::DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(kp::GetSystemMetrics(kp::SM_CXSCREEN), 1920);
}

}  // namespace

// Waits: the lines after one keep their distances to it, moved to when its condition held (a
// frame's pixel, 200 ms later when it came late; a text of the debug output, written before the
// wait's time or after), or
// moved on after its time-out with a word on standard error, after which no wait holds.
TEST(Script, WaitsMoveTheLinesAfterThemToWhenTheirConditionHeld) {
    struct Case {
        const char* name;
        std::string script;
        uint32_t greenAt;   // the frame turns green at this time (0: never)
        uint32_t sayAt;     // the debug output writes "music started" at this time (0: never)
        uint32_t keyAt;     // when the key line takes effect
        bool timedOut;
    };
    const std::vector<Case> cases{
        {"pixel, later than planned (and 200 ms to take it in)", "100 wait 5000 pixel 5 6 00ff00\n130 key a down\n", 400, 0, 630, false},
        {"pixel, already there", "100 wait 5000 pixel 5 6 00ff00\n130 key a down\n", 50, 0, 130, false},
        {"text, later", "100 wait 5000 text music started\n130 key a down\n", 0, 300, 330, false},
        {"text, earlier", "100 wait 5000 text music started\n130 key a down\n", 0, 60, 90, false},
        {"two waits add up", "100 wait 5000 text music started\n110 wait 5000 pixel 5 6 00ff00\n130 key a down\n", 500, 200, 720, false},
        {"time-out, and no wait after it", "100 wait 250 pixel 5 6 00ff00\n110 wait 5000 text music started\n130 key a down\n", 0, 0, 380, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = MakeWindow();
        std::vector<uint32_t> frame(800 * 600, 0x00112233u);
        ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
        const uint32_t start = kp::GetTime();
        ASSERT_TRUE(kp::headless::LoadScriptText(c.script));
        testing::internal::CaptureStderr();
        uint32_t keyAt = 0;
        for (uint32_t t = 0; t < 1000 && keyAt == 0; t += 10) {
            if (c.greenAt != 0 && t == c.greenAt) {
                std::fill(frame.begin(), frame.end(), 0x0000FF00u);
                ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
            }
            if (c.sayAt != 0 && t == c.sayAt) kp::DebugOutput("music started\n");
            PumpFor(start + t + 10 - kp::GetTime());
            if (kp::GetKeyState('A') < 0) keyAt = kp::GetTime() - start;
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_LE(keyAt - c.keyAt, 10u) << keyAt;
        EXPECT_EQ(err.find("script: the wait at 100 ms for 00FF00 at (5, 6) timed out") != std::string::npos, c.timedOut) << err;
        kp::headless::InjectKey('A', false);
        PumpFor(10);
        kp::DestroyWindow(w);
    }
}

// A holding wait with a click point clicks there every 250 ms until its colour comes, and no
// more after it.
TEST(Script, AHoldingWaitClicksUntilItsColourComes) {
    HWND w = MakeWindow();
    std::vector<uint32_t> frame(800 * 600, 0x00112233u);
    ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
    ASSERT_TRUE(kp::headless::LoadScriptText("100 wait 5000 pixel 5 6 00ff00 clicking 10 20\n"));
    seen.clear();
    PumpFor(1000);
    auto count = [](UINT message) { return std::count(seen.begin(), seen.end(), message); };
    EXPECT_EQ(count(kp::WM_LBUTTONDOWN), 3) << "at 350, 600 and 850 ms";
    EXPECT_EQ(count(kp::WM_LBUTTONUP), 3);
    std::fill(frame.begin(), frame.end(), 0x0000FF00u);
    ASSERT_TRUE(kp::PresentFrame(w, frame.data(), 800, 600, 800 * 4, nullptr));
    PumpFor(1000);
    EXPECT_EQ(count(kp::WM_LBUTTONDOWN), 3);
    EXPECT_EQ(kp::headless::ScriptLinesLeft(), 0u);
    EXPECT_FALSE(kp::headless::LoadScriptText("1 wait 100 pixel 5 6 00ff00 clicking 10\n")) << "a click point needs both coordinates";
}
