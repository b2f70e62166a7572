// The device wrapper KD3D9 over the platform's device stand-in, and the display on the
// device path (types 1 and 2): mode list and log, texture retry, full-screen formats,
// fitted presents, device loss, reset and present failures, and the fall-back to type 0.
#include <cstdlib>

#include "core/report.h"
#include "display_fixture.h"
#include "platform/mouse.h"

using namespace display_test;
using kp::D3DDISPLAYMODE;

namespace {

using D3D9Test = DisplayFixture;

}  // namespace

// Entries merge only when both size and depth match: 800 x 600 in X8R8G8B8 at 60 and 75 Hz becomes
// one entry with two rates, while the same size in X1R5G5B5 stays separate.
TEST_F(D3D9Test, ModeListIsMergedSortedAndLogged) {
    kp::headless::SetAdapterModes({
        {1024, 768, 60, kp::D3DFMT_X8R8G8B8},
        {800, 600, 60, kp::D3DFMT_X8R8G8B8},
        {800, 600, 75, kp::D3DFMT_X8R8G8B8},
        {640, 480, 60, kp::D3DFMT_R5G6B5},
        {800, 600, 60, kp::D3DFMT_X1R5G5B5},
    });
    KD3D9 d3d;
    ASSERT_TRUE(d3d.Init(nullptr));
    std::vector<KD3D9::Mode> modes;
    d3d.GetModes(modes);
    ASSERT_EQ(modes.size(), 4u);
    // Depth and width are folded into one number so one check covers both: 15 * 100000 + 800 =
    // 1500800. Depth sorts first, so 640 x 480 at 16 bits follows 800 x 600 at 15 bits.
    EXPECT_EQ(modes[0].bits * 100000 + modes[0].width, 1500800);
    EXPECT_EQ(modes[1].bits * 100000 + modes[1].width, 1600640);
    EXPECT_EQ(modes[2].bits * 100000 + modes[2].width, 3200800);
    EXPECT_EQ(modes[2].refreshRates, (std::vector<int32_t>{60, 75}));
    EXPECT_EQ(modes[3].bits * 100000 + modes[3].width, 3201024);
    EXPECT_EQ(Log("log_device.txt"), Sjis("・Direct3D9の初期化...完了\n・Direct3D9の画面列挙\n") +
                                         "  [  1] 800* 600  15bpp   60hz \n"
                                         "  [  2] 640* 480  16bpp   60hz \n"
                                         "  [  3] 800* 600  32bpp   60hz  75hz \n"
                                         "  [  4]1024* 768  32bpp   60hz \n");
}

TEST_F(D3D9Test, InitFailuresAreLogged) {
    struct Case {
        int32_t status;
        bool failCreate;
        const char* log;
    } cases[] = {
        {2, false, "・Direct3D9の初期化...失敗(2)\n"},
        {1, false, "・Direct3D9の初期化...失敗(1)\n"},
        {0, true, "・Direct3D9の初期化...完了\n・Direct3D9の画面列挙\n"},
    };
    for (const Case& c : cases) {
        // Each case compares the complete log, so the file is closed and deleted first; otherwise
        // lines of the case before would still be in it.
        KestDeviceLog().Close();
        std::filesystem::remove(dir / "log_device.txt");
        kp::headless::SetDirect3DLoadStatus(c.status);
        kp::headless::FailDirect3DCreate(c.failCreate);
        KD3D9 d3d;
        // In the last case the load succeeds and only the creation fails: Init still returns
        // false, and the log stops after the listing's heading, with no mode rows.
        EXPECT_FALSE(d3d.Init(nullptr)) << c.status;
        EXPECT_EQ(Log("log_device.txt"), Sjis(c.log));
    }
}

// The value counts, not just the presence: 0 leaves the device available. The checks are EXPECT,
// so even a failing one lets the test reach unsetenv and the switch does not leak into later
// tests.
TEST_F(D3D9Test, NoD3DEnvironmentSwitchMakesTheDeviceUnavailable) {
    ::setenv("KEST_NO_D3D", "1", 1);
    EXPECT_EQ(kp::Direct3DLoadStatus(), 2);
    EXPECT_EQ(kp::Direct3DCreate9(kp::D3D_SDK_VERSION), nullptr);
    ::setenv("KEST_NO_D3D", "0", 1);
    EXPECT_EQ(kp::Direct3DLoadStatus(), 0);
    ::unsetenv("KEST_NO_D3D");
}

TEST_F(D3D9Test, FailingDeviceInitFallsBackToTheSoftwarePath) {
    kp::headless::SetDirect3DLoadStatus(2);
    // Init succeeds although the device failed; the null GetD3D below is the sign that the
    // software path is in use.
    ASSERT_EQ(Init(1), S_OK);
    EXPECT_EQ(display->GetD3D(), nullptr);
    EXPECT_FALSE(display->IsBorderlessFullScreen());
    EXPECT_EQ(kp::GetWindowLong(Hwnd(), kp::GWL_STYLE) & kp::WS_THICKFRAME, 0);
    EXPECT_EQ(kp::headless::PresentCount(), 1u);  // the first frame went through the window
    EXPECT_TRUE(kp::headless::DeviceCalls().empty());
    EXPECT_NE(Log("log_device.txt").find(Sjis("失敗(2)")), std::string::npos);
}

TEST_F(D3D9Test, RefusedTextureSizeIsRetriedAsPowerOfTwo) {
    kp::headless::SetPow2TexturesOnly(true);
    ASSERT_EQ(Init(1), S_OK);
    ASSERT_NE(display->GetD3D(), nullptr);
    int32_t tw = 0, th = 0;
    display->GetD3D()->GetTextureSize(&tw, &th);
    // Both sides go up to the next power of two, 800 to 1024 and 600 to 1024, checked as 1024 *
    // 10000 + 1024 = 10241024.
    EXPECT_EQ(tw * 10000 + th, 10241024);
    const std::string log = Log("log_device.txt");
    EXPECT_NE(log.find(Sjis("×バックバッファ作成失敗(0)[800,600](8876086C)\n")), std::string::npos) << log;
    EXPECT_NE(log.find(Sjis("○バックバッファ作成完了)[1024,1024]\n・Windowモードへ変更完了\n")), std::string::npos);
    // The device path adds WS_THICKFRAME to the window style; the fall-back test above expects it
    // to be absent.
    EXPECT_EQ(static_cast<DWORD>(kp::GetWindowLong(Hwnd(), kp::GWL_STYLE)), 0x12CB0000u | kp::WS_THICKFRAME);
    // The present draws texels 0..800 x 0..600 onto the client area, one to one.
    ref_ptr<Box> back = AddBox(0xFF204060u, 0, 0, 800, 600, 0);
    ref_ptr<Box> box = AddBox(0xFFFF8000u, 10, 20, 30, 40);
    for (int i = 0; i < 3; ++i) display->Render(true);
    EXPECT_TRUE(Recorded("DrawPrimitive 2 (0,0,800,600) texels 800x600"));
    std::vector<uint32_t> shown;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::GetPresentedFrame(Hwnd(), shown, w, h));
    ASSERT_EQ(w * 10000 + h, 8000600);
    const uint32_t* bits = Picture()->GetBits();
    // Mismatches are counted so that a failure gives one message and not up to 480000. The mask
    // drops the top byte, so only the colour is compared.
    size_t differ = 0;
    for (size_t i = 0; i < shown.size(); ++i) differ += (shown[i] & 0xFFFFFF) != (bits[i] & 0xFFFFFF);
    EXPECT_EQ(differ, 0u);
    EXPECT_EQ(Shown(15, 25), 0xFF8000u);
}

TEST_F(D3D9Test, SecondTextureFailureFailsTheWindowedSetUp) {
    // With a limit of 512 both the 800 x 600 texture and the 1024 x 1024 retry are too large, so
    // SetWindowed has to give up.
    kp::headless::SetMaxTextureSize(512);
    ref_ptr<IKWindow> window;
    KestCreateInstance(CLSID_KestWindow, window);
    window->Create("", 0x12CB0000, 0, 0, 806, 628, nullptr, nullptr);
    KD3D9 windowed;
    ASSERT_TRUE(windowed.Init(static_cast<KestWindow*>(window.get())->GetHandle()));
    EXPECT_FALSE(windowed.SetWindowed(800, 600));
    EXPECT_NE(Log("log_device.txt").find(Sjis("×バックバッファ作成失敗(1)[1024,1024](8876086C)\n")), std::string::npos);
    EXPECT_EQ(windowed.GetPresentationState(), 0);
}

TEST_F(D3D9Test, FullScreenFormatFollowsTheAdapter) {
    ref_ptr<IKWindow> window;
    KestCreateInstance(CLSID_KestWindow, window);
    window->Create("", 0x12CB0000, 0, 0, 806, 628, nullptr, nullptr);
    HWND hwnd = static_cast<KestWindow*>(window.get())->GetHandle();
    struct Case {
        std::vector<D3DDISPLAYMODE> modes;
        int32_t bits;
        bool ok;
        uint32_t format;
    } cases[] = {
        {{{800, 600, 60, kp::D3DFMT_R5G6B5}}, 32, true, kp::D3DFMT_R5G6B5},
        {{{800, 600, 60, kp::D3DFMT_R5G6B5}}, 24, true, kp::D3DFMT_R5G6B5},
        {{{800, 600, 60, kp::D3DFMT_X1R5G5B5}}, 16, true, kp::D3DFMT_X1R5G5B5},
        {{{800, 600, 60, kp::D3DFMT_X8R8G8B8}}, 15, true, kp::D3DFMT_X8R8G8B8},
        {{{800, 600, 60, kp::D3DFMT_X8R8G8B8}, {800, 600, 60, kp::D3DFMT_R5G6B5}}, 16, true, kp::D3DFMT_R5G6B5},
        {{{800, 600, 60, kp::D3DFMT_X8R8G8B8}}, 8, false, 0},
        {{{640, 480, 60, kp::D3DFMT_X8R8G8B8}}, 32, false, 0},  // the device refuses an unlisted size
    };
    for (const Case& c : cases) {
        kp::headless::SetAdapterModes(c.modes);
        KD3D9 d3d;
        ASSERT_TRUE(d3d.Init(hwnd));
        // The requested depth is a preference and the adapter's list decides: 32 bits on an
        // R5G6B5-only adapter gives R5G6B5, and with both formats listed 16 bits picks R5G6B5. A
        // depth of 8 is refused even though the size is listed.
        EXPECT_EQ(d3d.SetFullScreen(800, 600, c.bits, 0), c.ok) << c.bits;
        if (!c.ok) continue;
        EXPECT_EQ(d3d.GetPresentationState(), 2);
        EXPECT_EQ(static_cast<uint32_t>(kp::headless::LastPresentParameters().BackBufferFormat), c.format);
        EXPECT_EQ(kp::GetSystemMetrics(0), 800);  // the screen takes the back buffer's size
        // The release has to come before the next check, because it is what gives the screen its
        // 1280 width back.
        d3d.ReleaseDevice();
        EXPECT_EQ(kp::GetSystemMetrics(0), 1280);
    }
    // One search for both lines also checks that they are adjacent and in this order, 32 bpp
    // before 16 bpp.
    EXPECT_NE(Log("log_device.txt").find(Sjis("・フルスクリーンモードへ変更(800,600 32bpp 0Hz)\n"
                                              "・フルスクリーンモードへ変更(800,600 16bpp 0Hz)\n")),
              std::string::npos);
}
