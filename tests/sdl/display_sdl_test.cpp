// The display on the SDL backend under a virtual X server: what the window shows through the
// renderer equals the frame picture on both paths, and the smoke program shows the same
// frames under SDL as headless, windowed and full screen (Alt+Enter), for types 0 and 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "core/window.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/present.h"
#include "platform/timer.h"
#include "render/bg.h"
#include "render/display_dx9.h"
#include "render/draw_target.h"
#include "support/support.h"
#include "pump.h"

namespace {

using sdl_test::Pump;
using sdl_test::PumpUntil;

TEST(SdlDisplay, RendererShowsTheFramePictureOnBothPaths) {
    ASSERT_FALSE(kp::headless::IsActive());
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    KestInterfaceMng mng;
    ASSERT_EQ(KestRegisterEngineClasses(), S_OK);
    for (int32_t type : {0, 1}) {
        ref_ptr<IKDisplay> created;
        ASSERT_EQ(KestCreateInstance(CLSID_KestDisplayDx9, created), S_OK);
        ref_ptr<KestDisplayDx9> display;
        display.assign(created, false);
        ASSERT_EQ(display->Init(nullptr, 800, 600, 32, false, 800, 600, 32, type), S_OK);
        EXPECT_EQ(display->GetD3D() != nullptr, type == 1);
        IKBg* picture = display->GetDrawTarget()->GetPicture();
        for (int32_t y = 0; y < 600; y += 50) {
            const RECT band{0, y, 800, y + 25};
            picture->Fill(0xFF000000u | static_cast<uint32_t>(y * 0x010203 + type * 0x400000), &band);
        }
        display->Invalidate(nullptr);
        display->Render(false);
        HWND hwnd = static_cast<KestWindow*>(display->GetWindow())->GetHandle();
        std::vector<uint32_t> shown;
        int32_t w = 0, h = 0;
        // The renderer's output takes the window's size once the X server has mapped it.
        EXPECT_TRUE(PumpUntil([&] { return kp::ReadBackPresented(hwnd, shown, w, h) && w * 10000 + h == 8000600; }));
        ASSERT_EQ(w * 10000 + h, 8000600) << "type " << type;
        const uint32_t* bits = picture->GetBits();
        size_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i) differ += (shown[i] & 0xFFFFFF) != (bits[i] & 0xFFFFFF);
        EXPECT_EQ(differ, 0u) << "type " << type;
        display->ApplyMode();
        display.reset();
        created.reset();
    }
    kp::SetGameDir("");
}

// Full screen on the device path is a desktop full-screen SDL window: the renderer's output
// has the desktop's size, the frame scaled into it between black bands.
TEST(SdlDisplay, DeviceFullScreenFillsTheDesktop) {
    kest_test::TempDir dir;
    kp::SetGameDir(dir.str());
    KestInterfaceMng mng;
    ASSERT_EQ(KestRegisterEngineClasses(), S_OK);
    for (int32_t type : {1, 2}) {
        ref_ptr<IKDisplay> created;
        ASSERT_EQ(KestCreateInstance(CLSID_KestDisplayDx9, created), S_OK);
        ASSERT_EQ(created->Init(nullptr, 800, 600, 32, true, 800, 600, 32, type), S_OK);
        const RECT all{0, 0, 800, 600};
        created->GetDrawTarget()->GetPicture()->Fill(0xFF3080C0u, &all);
        created->Invalidate(nullptr);
        created->Render(false);
        HWND hwnd = static_cast<KestWindow*>(created->GetWindow())->GetHandle();
        std::vector<uint32_t> shown;
        int32_t w = 0, h = 0;
        // The window turns full screen when the X server has done it; each turn draws again.
        EXPECT_TRUE(PumpUntil([&] {
            created->Invalidate(nullptr);
            created->Render(false);
            return kp::ReadBackPresented(hwnd, shown, w, h) && w * 10000 + h == 12801024;
        }));
        ASSERT_EQ(w * 10000 + h, 12801024) << "type " << type;
        EXPECT_EQ(shown[static_cast<size_t>(10) * 1280 + 640] & 0xFFFFFF, 0u) << "type " << type;
        EXPECT_EQ(shown[static_cast<size_t>(512) * 1280 + 640] & 0xFFFFFF, 0x3080C0u) << "type " << type;
        created->ApplyMode();
        Pump();
        created.reset();
    }
    kp::SetGameDir("");
}

// Runs kest-smoke with a script on one backend, on the virtual clock (the SDL backend's too: the
// two runs then show the same frames at the same times, whatever the machine's load); the
// captures land in `out`.
int RunSmoke(const std::string& platform, int32_t type, const kest_test::TempDir& out, const std::string& tag) {
    const std::string script =
        "300 key right down\n320 key right up\n340 key right down\n360 key right up\n"
        "700 capture " + (out / (tag + "-window.png")).string() + "\n"
        "800 key alt down\n820 key return down\n840 key return up\n860 key alt up\n"
        "1800 capture " + (out / (tag + "-full.png")).string() + "\n"
        "1900 key alt down\n1920 key return down\n1940 key return up\n1960 key alt up\n"
        "2900 capture " + (out / (tag + "-back.png")).string() + "\n"
        "3000 answer ok\n3000 close\n";
    kest_test::WriteFile(out / (tag + ".txt"), script);
    const std::string command = "KEST_GAME_DIR='" + out.str() + "' KEST_CLOCK=virtual KEST_PLATFORM=" + platform + " KEST_SCRIPT='" +
                                (out / (tag + ".txt")).string() + "' '" + std::string(KEST_BIN_DIR) +
                                "/kest-smoke' --stepped --type " + std::to_string(type) + " > /dev/null 2>> '" +
                                (out / "err.txt").string() + "'";
    return std::system(command.c_str());
}

TEST(SdlDisplay, SmokeProgramShowsTheHeadlessFramesWindowedAndFullScreen) {
    kest_test::TempDir out;
    for (int32_t type : {0, 1}) {
        const std::string t = std::to_string(type);
        ASSERT_EQ(RunSmoke("sdl", type, out, "sdl" + t), 0) << kest_test::ReadFile(out / "err.txt");
        ASSERT_EQ(RunSmoke("headless", type, out, "headless" + t), 0) << kest_test::ReadFile(out / "err.txt");
        for (const char* shot : {"-window.png", "-full.png", "-back.png"}) {
            std::vector<uint32_t> a, b;
            int32_t aw = 0, ah = 0, bw = 0, bh = 0;
            ASSERT_TRUE(kp::ReadPng((out / ("sdl" + t + shot)).string(), a, aw, ah)) << t << shot;
            ASSERT_TRUE(kp::ReadPng((out / ("headless" + t + shot)).string(), b, bw, bh)) << t << shot;
            EXPECT_EQ(aw * 10000 + ah, 8000600) << t << shot;
            EXPECT_EQ(bw * 10000 + bh, 8000600) << t << shot;
            EXPECT_TRUE(a == b) << "type " << t << shot << " differs between SDL and headless";
        }
        // The box moved two steps (32 px) from the left: its left edge is white.
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(kp::ReadPng((out / ("sdl" + t + "-window.png")).string(), px, w, h));
        EXPECT_EQ(px[290 * 800 + 33] & 0xFFFFFF, 0xFFFFFFu);
        EXPECT_NE(px[290 * 800 + 31] & 0xFFFFFF, 0xFFFFFFu);
    }
}

}  // namespace
