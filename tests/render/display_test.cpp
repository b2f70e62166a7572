// The display on the software path (type 0): set-up and the first switch, what a frame
// presents, the view rectangle, window messages, mode requests and the mode choice.
#include "display_fixture.h"
#include "platform/mouse.h"

using namespace display_test;

namespace {
using DisplayTest = DisplayFixture;
}

TEST_F(DisplayTest, InitSwitchesModeAtOnceAndShowsTheWholeFrame) {
    ASSERT_EQ(Init(0), S_OK);
    EXPECT_EQ(display->GetD3D(), nullptr);
    const auto& mode = display->GetModeInUse();
    EXPECT_EQ(mode.width, 800);
    EXPECT_EQ(mode.height, 600);
    EXPECT_FALSE(mode.fullScreen);
    RECT client{};
    kp::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(Text(client), "0,0,800,600");
    // The root job and its 800 x 600 target exist, and the first frame reached the window.
    ASSERT_NE(display->GetRootJob(), nullptr);
    ASSERT_NE(display->GetDrawTarget(), nullptr);
    int32_t w = 0, h = 0, d = 0;
    display->GetCurrentMode(&w, &h, &d);
    EXPECT_EQ(w * 10000 + h, 8000600);
    EXPECT_EQ(kp::headless::PresentCount(), 1u);
    EXPECT_EQ(Shown(0, 0), 0x000000u);
    EXPECT_EQ(Shown(799, 599), 0x000000u);
    // With a drawable in the tree, the first whole-area frame is reported twice (this frame
    // and the one before); after that nothing changes and nothing is presented.
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600);
    display->Render(true);
    display->Render(true);
    const uint32_t settled = kp::headless::PresentCount();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(display->Render(true), S_OK);
    EXPECT_EQ(kp::headless::PresentCount(), settled);
}

TEST_F(DisplayTest, AMovingSpritePresentsOnlyWhatChanged) {
    ASSERT_EQ(Init(0), S_OK);
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600, 0);  // repaints every dirty area
    ref_ptr<Box> box = AddBox(0xFFFF0000u, 100, 100, 50, 40);
    display->Render(true);  // the add commits
    display->Render(true);  // the box is drawn
    display->Render(true);  // the previous frame's area is presented once more
    EXPECT_EQ(Shown(120, 120), 0xFF0000u);
    // Paint the picture far away without telling anyone: only what changes may reach the window.
    const RECT far{600, 400, 700, 500};
    Picture()->Fill(0xFF00FF00u, &far);
    const uint32_t before = kp::headless::PresentCount();
    box->SetPosition(300, 100, 0);
    display->Render(true);
    EXPECT_EQ(kp::headless::PresentCount(), before + 1);
    EXPECT_EQ(Shown(320, 120), 0xFF0000u);
    EXPECT_EQ(Shown(120, 120), 0x000010u);  // the old place is repainted
    EXPECT_EQ(Shown(650, 450), 0x000010u);  // outside the union: not copied
    // A paint message for that part brings it to the window.
    RECT part = far;
    kp::InvalidateRect(Hwnd(), &part, 0);
    kp::UpdateWindow(Hwnd());
    display->Render(true);
    EXPECT_EQ(Shown(650, 450), 0x00FF00u);
}

TEST_F(DisplayTest, ViewRectangleShiftsScalesAndLeavesMargins) {
    ASSERT_EQ(Init(0), S_OK);
    // A picture whose columns can be told apart.
    for (int32_t x = 0; x < 800; ++x) {
        const RECT col{x, 0, x + 1, 600};
        Picture()->Fill(0xFF000000u | static_cast<uint32_t>(x + 1), &col);
    }
    struct Case {
        RECT view;
        int32_t x, y;
        uint32_t shown;
    } cases[] = {
        {{-5, 0, 795, 600}, 0, 10, 0x000000u},        // black band at 0..4
        {{-5, 0, 795, 600}, 4, 10, 0x000000u},
        {{-5, 0, 795, 600}, 5, 10, 1u},               // picture column 0
        {{-5, 0, 795, 600}, 799, 10, 795u},           // picture column 794
        {{5, 0, 805, 600}, 0, 10, 6u},                // picture column 5
        {{5, 0, 805, 600}, 794, 10, 800u},            // picture column 799
        {{5, 0, 805, 600}, 795, 10, 0x000000u},       // black band at 795..799
        {{900, 0, 1700, 600}, 10, 10, 0xFFFFFFu},     // outside the screen: white
        {{0, 0, 400, 300}, 1, 1, 1u},                 // scaled x2: picture column 0
        {{0, 0, 400, 300}, 798, 1, 400u},             // picture column 399
        {{-400, 0, 400, 300}, 10, 10, 0x000000u},     // scaled: left half outside the screen
        {{-400, 0, 400, 300}, 798, 10, 399u},
    };
    for (const Case& c : cases) {
        display->SetViewRect(&c.view);
        display->Render(false);  // no frame pass: the picture stays as painted here
        EXPECT_EQ(Shown(c.x, c.y), c.shown) << Text(c.view) << " at " << c.x;
    }
    RECT view{};
    display->SetViewRect(nullptr);
    display->GetViewRect(&view);
    EXPECT_EQ(Text(view), "0,0,800,600");
}

TEST_F(DisplayTest, SizingKeepsTheModeProportions) {
    struct Case {
        int32_t edge;
        RECT proposed;
        const char* expected;
    } cases[] = {
        {2, {0, 0, 1003 + 6, 600 + 28}, "0,0,1006,778"},       // right edge: client 1000 x 750
        {6, {0, 0, 800 + 6, 601 + 28}, "0,0,806,628"},         // bottom edge: client 800 x 600
        {1, {-200, 0, 806, 628}, "-200,0,806,778"},            // left edge: client 1000 x 750
        {3, {0, -10, 806, 628}, "0,-9,818,628"},               // top edge: 610 -> 609 high, 812 wide
        {8, {0, 0, 406, 328}, "0,0,406,328"},                  // bottom-right: 400 x 300
        {9, {1, 2, 3, 4}, "1,2,3,4"},                          // other codes: unchanged
    };
    ASSERT_EQ(Init(0), S_OK);
    for (const Case& c : cases) {
        RECT r = c.proposed;
        kp::SendMessagePtr(Hwnd(), kp::WM_SIZING, static_cast<WPARAM>(c.edge), &r);
        EXPECT_EQ(Text(r), c.expected) << "edge " << c.edge;
    }
    // A zero mode size leaves the rectangle alone.
    RECT r{0, 0, 500, 500};
    KestDisplayDx9::KeepProportions(2, 0, 0, 6, 28, r);
    EXPECT_EQ(Text(r), "0,0,500,500");
}

TEST_F(DisplayTest, WindowMessagesOfTheDisplay) {
    ASSERT_EQ(Init(0), S_OK);
    // WM_MOVE records the window position in both modes.
    kp::SetWindowPos(Hwnd(), nullptr, 40, 50, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    EXPECT_EQ(display->GetModeInUse().x, 40);
    EXPECT_EQ(display->GetModeInUse().y, 50);
    // Erasing and min/max info are handled (the default procedure does not run).
    EXPECT_EQ(kp::SendMessage(Hwnd(), kp::WM_ERASEBKGND, 0, 0), 0);
    // Deactivating while full screen is requested asks for the window of the same size and depth.
    display->SetMode(640, 480, 16, true);
    kp::SendMessage(Hwnd(), kp::WM_ACTIVATEAPP, 0, 0);
    int32_t w = 0, h = 0, b = 0;
    bool full = true;
    display->GetMode(&w, &h, &b, &full);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(b, 16);
    EXPECT_FALSE(full);
    display->GetMode(nullptr, nullptr, nullptr, nullptr);
}

// A request taken back before the next frame leaves nothing pending: the window's moves are
// still recorded (the position the application stores at shutdown).
TEST_F(DisplayTest, ARequestTakenBackStillRecordsWindowMoves) {
    ASSERT_EQ(Init(0), S_OK);
    display->SetMode(640, 480, 32, false);
    display->SetMode(800, 600, 32, false);
    display->Render(true);
    kp::SetWindowPos(Hwnd(), nullptr, 70, 80, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    EXPECT_EQ(display->GetModeInUse().x, 70);
    EXPECT_EQ(display->GetModeInUse().y, 80);
}

TEST_F(DisplayTest, FullScreenWithoutDeviceChangesTheScreenModeAndBack) {
    ASSERT_EQ(Init(0), S_OK);
    kp::SetWindowPos(Hwnd(), nullptr, 30, 40, 0, 0, kp::SWP_NOSIZE | kp::SWP_NOZORDER);
    kp::headless::SetScreenSize(800, 600);  // the desktop mode is the one that fits
    display->SetMode(800, 600, 32, true);
    display->Render(true);
    EXPECT_TRUE(display->GetModeInUse().fullScreen);
    EXPECT_EQ(kp::GetSystemMetrics(kp::SM_CXSCREEN), 800);
    RECT r{};
    kp::GetWindowRect(Hwnd(), &r);
    EXPECT_EQ(Text(r), "0,0,800,600");
    EXPECT_EQ(static_cast<DWORD>(kp::GetWindowLong(Hwnd(), kp::GWL_STYLE)), 0x92000000u);
    // The whole frame is shown after the switch.
    EXPECT_EQ(Shown(799, 599), 0x000000u);
    // Back to the desktop mode and a framed window where the window is now.
    kp::headless::SetScreenSize(1280, 1024);
    display->ApplyMode();
    EXPECT_EQ(kp::GetSystemMetrics(kp::SM_CXSCREEN), 1280);
    EXPECT_EQ(static_cast<DWORD>(kp::GetWindowLong(Hwnd(), kp::GWL_STYLE)), 0x12CB0000u);
    RECT client{};
    kp::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(Text(client), "0,0,800,600");
    // The next windowed frame goes back to the position the window had before.
    display->SetMode(800, 600, 32, false);
    display->Render(true);
    kp::GetWindowRect(Hwnd(), &r);
    EXPECT_EQ(r.left, 30);
    EXPECT_EQ(r.top, 40);
}

TEST(DisplayModeChoice, ScoresDepthThenSmallestExcess) {
    auto mode = [](uint32_t w, uint32_t h, uint32_t bits) {
        kp::DEVMODE m;
        m.pelsWidth = w;
        m.pelsHeight = h;
        m.bitsPerPel = bits;
        return m;
    };
    struct Case {
        std::vector<kp::DEVMODE> modes;
        int32_t bits;
        int32_t chosen;
    } cases[] = {
        {{mode(800, 600, 16), mode(800, 600, 32)}, 32, 1},     // 32 scores higher at the same excess
        {{mode(1024, 768, 32), mode(800, 600, 16)}, 32, 0},    // smaller excess but lower score: kept
        {{mode(640, 480, 32), mode(800, 600, 8)}, 32, -1},     // too small; 8 bits never qualify
        {{mode(800, 600, 24), mode(800, 600, 16)}, 16, 1},     // 16: 16 beats 24
        {{mode(800, 600, 15)}, 32, -1},                        // 15 bits are not in the 32-bit table
        {{mode(800, 600, 15), mode(1024, 768, 32)}, 20, 0},    // any other depth: the first that fits
        {{mode(1280, 1024, 32), mode(1024, 768, 24), mode(800, 600, 32)}, 24, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestDisplayDx9::ChooseDisplayMode(c.modes, 800, 600, c.bits), c.chosen)
            << "bits " << c.bits << " first " << c.modes[0].pelsWidth;
    }
}

TEST_F(DisplayTest, CaptureScreenCopiesTheFramePicture) {
    ref_ptr<IKBg> out = KestCreateBg();
    EXPECT_EQ(display->CaptureScreen(out.get()), E_FAIL);  // before Init: no root job
    EXPECT_EQ(display->GetDrawTarget(), nullptr);
    ASSERT_EQ(Init(0), S_OK);
    const RECT r{10, 10, 20, 20};
    Picture()->Fill(0xFF123456u, &r);
    ASSERT_EQ(display->CaptureScreen(out.get()), S_OK);
    EXPECT_EQ(out->GetSize()->cx, 800);
    EXPECT_EQ(out->GetBits()[15 * 800 + 15] & 0xFFFFFF, 0x123456u);
}
