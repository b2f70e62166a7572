// The display on the device path: quiet frames, the fitted present of a borderless full
// screen, switches, device loss and reset, failing presents and the fatal present error.
#include "display_fixture.h"

using namespace display_test;

namespace {

using DeviceDisplayTest = DisplayFixture;

size_t Count(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& c : kp::headless::DeviceCalls()) n += c.compare(0, prefix.size(), prefix) == 0;
    return n;
}

}  // namespace

TEST_F(DeviceDisplayTest, QuietFramesPresentNothingAndAMoveOneFrame) {
    ASSERT_EQ(Init(1), S_OK);
    ASSERT_NE(display->GetD3D(), nullptr);
    EXPECT_EQ(display->GetD3D()->GetPresentationState(), 1);
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600, 0);
    ref_ptr<Box> box = AddBox(0xFFFF0000u, 100, 100, 50, 40);
    for (int i = 0; i < 3; ++i) display->Render(true);
    const uint32_t settled = kp::headless::DevicePresentCount();
    kp::headless::ClearDeviceCalls();
    display->Render(true);
    display->Render(true);
    EXPECT_EQ(kp::headless::DevicePresentCount(), settled);
    EXPECT_EQ(Count("Present"), 0u);
    box->SetPosition(400, 100, 0);
    display->Render(true);
    EXPECT_EQ(kp::headless::DevicePresentCount(), settled + 1);
    EXPECT_EQ(Shown(420, 120), 0xFF0000u);
    EXPECT_EQ(Shown(120, 120), 0x000010u);
    // The texture keeps what earlier frames drew: only the union was drawn into it.
    EXPECT_EQ(Shown(700, 500), 0x000010u);
    // A paint message re-presents the frame.
    kp::InvalidateRect(Hwnd(), nullptr, 0);
    kp::UpdateWindow(Hwnd());
    display->Render(true);
    EXPECT_EQ(kp::headless::DevicePresentCount(), settled + 2);
}

TEST_F(DeviceDisplayTest, BorderlessFullScreenStretchesIntoTheFittedRectangle) {
    EXPECT_EQ(Text(KestDisplayDx9::FittedRect(800, 600, 1280, 1024)), "0,32,1280,992");
    EXPECT_EQ(Text(KestDisplayDx9::FittedRect(800, 600, 800, 600)), "0,0,800,600");
    EXPECT_EQ(Text(KestDisplayDx9::FittedRect(800, 600, 1000, 600)), "100,0,900,600");
    EXPECT_EQ(Text(KestDisplayDx9::FittedRect(0, 0, 1000, 600)), "0,0,1000,600");  // no mode yet
    ASSERT_EQ(Init(2, true), S_OK);
    ASSERT_NE(display->GetD3D(), nullptr);
    EXPECT_TRUE(display->IsBorderlessFullScreen());
    EXPECT_TRUE(kp::IsZoomed(Hwnd()));
    RECT client{};
    kp::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(Text(client), "0,0,1280,1024");
    ref_ptr<Box> back = AddBox(0xFF204060u, 0, 0, 800, 600, 0);
    display->Render(true);
    EXPECT_TRUE(Recorded("DrawPrimitive 2 (0,32,1280,992) texels 800x600"));
    // The mouse maps the same rectangle onto the view.
    RECT view{}, screen{};
    display->GetRootJob()->GetRects(&view, &screen);
    EXPECT_EQ(Text(view), "0,32,1280,992");
    EXPECT_EQ(Text(screen), "0,0,800,600");
    EXPECT_EQ(Shown(640, 10), 0x000000u);    // black band above
    EXPECT_EQ(Shown(640, 1000), 0x000000u);  // and below
    EXPECT_EQ(Shown(640, 500), 0x204060u);
    // Back to a window of the mode's size.
    display->SetMode(800, 600, 32, false);
    display->Render(true);
    EXPECT_FALSE(kp::IsZoomed(Hwnd()) && kp::GetWindowLong(Hwnd(), kp::GWL_STYLE) & kp::WS_POPUP);
    kp::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(Text(client), "0,0,800,600");
}

TEST_F(DeviceDisplayTest, ExclusiveFullScreenSwitchesAndDepthChanges) {
    ASSERT_EQ(Init(1), S_OK);
    kp::headless::ClearDeviceCalls();
    display->SetMode(800, 600, 16, true);
    display->Render(true);
    EXPECT_EQ(display->GetD3D()->GetPresentationState(), 2);
    EXPECT_TRUE(Recorded("Reset fullscreen 800x600 fmt=23 hz=0 -> 00000000"));
    EXPECT_EQ(kp::GetSystemMetrics(0), 800);
    // No texture: the frame goes through the back buffer, presented without a clear.
    EXPECT_EQ(Count("Clear"), 0u);
    EXPECT_EQ(Count("Present -> 00000000"), 1u);
    // 16 -> 32 bits runs the display part again; 32 -> 32 at another size does not.
    kp::headless::ClearDeviceCalls();
    display->SetMode(800, 600, 32, true);
    display->Render(true);
    EXPECT_TRUE(Recorded("Reset fullscreen 800x600 fmt=22 hz=0 -> 00000000"));
    // A loss in full screen is reset with the full-screen parameters.
    kp::headless::ClearDeviceCalls();
    kp::headless::QueueCooperativeLevel(kp::D3DERR_DEVICENOTRESET);
    display->Invalidate(nullptr);
    display->Render(true);
    EXPECT_TRUE(Recorded("Reset fullscreen 800x600 fmt=22 hz=0 -> 00000000"));
    EXPECT_EQ(Count("Present -> 00000000"), 1u);
    kp::headless::ClearDeviceCalls();
    display->SetMode(640, 480, 32, true);
    display->Render(true);
    EXPECT_EQ(Count("Reset"), 0u);
    // Windowed again: the back buffer follows the client area, the screen is the desktop's.
    display->SetMode(800, 600, 32, false);
    display->Render(true);
    EXPECT_EQ(display->GetD3D()->GetPresentationState(), 1);
    EXPECT_EQ(kp::GetSystemMetrics(0), 1280);
    const std::string log = Log("log_device.txt");
    EXPECT_NE(log.find("(0,0,800,600)\n" + Sjis("・Windowモードへ変更\n")), std::string::npos) << log;
}

TEST_F(DeviceDisplayTest, AnotherWindowedSizeOnlyReframesTheWindow) {
    ASSERT_EQ(Init(1), S_OK);
    kp::headless::ClearDeviceCalls();
    display->SetMode(640, 480, 32, false);
    display->Render(true);
    EXPECT_EQ(Count("Reset fullscreen"), 0u);
    EXPECT_EQ(kp::GetSystemMetrics(0), 1280);
    RECT client{};
    kp::GetClientRect(Hwnd(), &client);
    EXPECT_EQ(Text(client), "0,0,640,480");
    EXPECT_EQ(display->GetD3D()->GetPresentationState(), 1);
    int32_t tw = 0, th = 0;
    display->GetD3D()->GetTextureSize(&tw, &th);
    EXPECT_EQ(tw * 10000 + th, 6400480);
    EXPECT_NE(Log("log_device.txt").find("(0,0,640,480)\n" + Sjis("・Windowモードへ変更\n")), std::string::npos);
    EXPECT_TRUE(Recorded("DrawPrimitive 2 (0,0,640,480) texels 640x480"));
}

TEST_F(DeviceDisplayTest, LostDeviceDrawsThroughTheWindowUntilItIsReset) {
    ASSERT_EQ(Init(1), S_OK);
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600, 0);
    ref_ptr<Box> box = AddBox(0xFFFF0000u, 100, 100, 50, 40);
    for (int i = 0; i < 3; ++i) display->Render(true);
    const uint32_t presents = kp::headless::DevicePresentCount();
    kp::headless::ClearDeviceCalls();
    kp::headless::QueueCooperativeLevel(kp::D3DERR_DEVICELOST);
    box->SetPosition(300, 100, 0);
    display->Render(true);
    EXPECT_EQ(kp::headless::DevicePresentCount(), presents);
    EXPECT_EQ(Count("Present"), 0u);
    EXPECT_TRUE(Recorded("TestCooperativeLevel -> 88760868"));
    EXPECT_EQ(Shown(320, 120), 0x000010u);  // drawn, held until the device shows again
    // The next frame: the device wants a reset, gets it, and the whole frame is presented.
    kp::headless::ClearDeviceCalls();
    display->Render(true);
    EXPECT_TRUE(Recorded("TestCooperativeLevel -> 88760869"));
    EXPECT_EQ(Count("Reset windowed"), 1u);
    EXPECT_EQ(Count("CreateTexture 800x600"), 1u);
    EXPECT_EQ(kp::headless::DevicePresentCount(), presents + 1);
    EXPECT_EQ(Shown(320, 120), 0xFF0000u);
    EXPECT_EQ(Shown(120, 120), 0x000010u);
    EXPECT_EQ(Log("log_system.txt"), "");
}

TEST_F(DeviceDisplayTest, FailedResetIsLoggedAndTheFrameGoesThroughTheWindow) {
    ASSERT_EQ(Init(1), S_OK);
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600, 0);
    for (int i = 0; i < 3; ++i) display->Render(true);
    const uint32_t windowPresents = kp::headless::PresentCount();
    kp::headless::QueueCooperativeLevel(kp::D3DERR_DEVICENOTRESET);
    kp::headless::QueueResetResult(kp::D3DERR_NOTAVAILABLE);
    display->Invalidate(nullptr);
    display->Render(true);
    EXPECT_EQ(Log("log_system.txt"), "DeviceResetError(8876086A)\n");
    // Held: the window path drew, nothing was shown yet.
    EXPECT_EQ(kp::headless::PresentCount(), windowPresents);
    display->Render(true);  // reset now succeeds; everything is presented again
    EXPECT_GT(kp::headless::PresentCount(), windowPresents);
    EXPECT_EQ(Shown(400, 300), 0x000010u);
}

TEST_F(DeviceDisplayTest, FailedPresentRepaintsEverythingNextFrame) {
    ASSERT_EQ(Init(1), S_OK);
    ref_ptr<Box> back = AddBox(0xFF000010u, 0, 0, 800, 600, 0);
    ref_ptr<Box> box = AddBox(0xFFFF0000u, 100, 100, 50, 40);
    for (int i = 0; i < 3; ++i) display->Render(true);
    kp::headless::QueuePresentResult(kp::D3DERR_DEVICELOST);
    box->SetPosition(300, 100, 0);
    display->Render(true);
    const uint32_t presents = kp::headless::DevicePresentCount();
    // Nothing moves, yet the next frame presents (all of it).
    kp::headless::ClearDeviceCalls();
    display->Render(true);
    display->Render(true);
    EXPECT_EQ(kp::headless::DevicePresentCount(), presents + 1);
    EXPECT_EQ(Shown(320, 120), 0xFF0000u);
}

TEST_F(DeviceDisplayTest, DriverInternalErrorAtPresentIsFatal) {
    ASSERT_EQ(Init(1), S_OK);
    display->Invalidate(nullptr);
    kp::headless::QueuePresentResult(kp::D3DERR_DRIVERINTERNALERROR);
    const std::string box = "messagebox: システムエラー: 致命的エラーが発生しました。復旧できません。\\(88760827\\)";
    EXPECT_EXIT(display->Render(false), ::testing::ExitedWithCode(255), box);
    // The fatal box's text follows the cause in the log.
    EXPECT_EQ(kest_test::ReadLogWithoutBoxes(dir / "log_system.txt"), "PresentError(88760827)\n");
}
