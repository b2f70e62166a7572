// Shared by the display's tests: a solid box sprite that moves, and a fixture that makes
// the engine classes, a temporary game folder for the logs, and the display.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/report.h"
#include "core/root_job.h"
#include "sprite/sprite_base.h"
#include "platform/display_gdi.h"
#include "platform/display_headless.h"
#include "platform/headless.h"
#include "platform/path.h"
#include "platform/present.h"
#include "platform/text.h"
#include "render/display_dx9.h"
#include "render/draw_target.h"
#include "support/support.h"

namespace display_test {

// A box of one colour; the root job draws it into the frame once per dirty rectangle.
class Box : public KestSprite {
public:
    Box(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h) : colour_(colour) {
        flags_ = 3;  // drawn, and its old and new areas become dirty
        SetPosition(x, y, 0);
        SetSize(w, h);
    }
    void Draw(IKBg* picture, DrawState* world, const RECT* rect) override {
        const int32_t x = static_cast<int32_t>(world->position[0]), y = static_cast<int32_t>(world->position[1]);
        RECT r{std::max(x, rect->left), std::max(y, rect->top), std::min(x + world->width, rect->right),
               std::min(y + world->height, rect->bottom)};
        if (r.left < r.right && r.top < r.bottom) picture->Fill(colour_, &r);
    }

private:
    uint32_t colour_;
};

inline std::string Text(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// Whether the device stand-in recorded this call.
inline bool Recorded(const std::string& line) {
    const auto& calls = kp::headless::DeviceCalls();
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        kp::SetGameDir(dir.str());
        KestDeviceLog().Close();  // the logs open anew in this test's folder
        KestSystemLog().Close();
        kp::headless::ResetDevice();
        ASSERT_EQ(KestRegisterEngineClasses(), S_OK);
        ASSERT_EQ(KestCreateInstance(CLSID_KestDisplayDx9, created), S_OK);
        display.assign(created, false);
        ASSERT_TRUE(display);
    }
    void TearDown() override {
        display.reset();
        created.reset();
        kp::SetGameDir("");
    }
    HRESULT Init(int32_t type, bool fullScreen = false, int32_t width = 800, int32_t height = 600, int32_t bits = 32) {
        return display->Init(nullptr, width, height, bits, fullScreen, 800, 600, 32, type);
    }
    HWND Hwnd() { return static_cast<KestWindow*>(display->GetWindow())->GetHandle(); }
    IKBg* Picture() { return display->GetDrawTarget()->GetPicture(); }
    uint32_t PictureAt(int32_t x, int32_t y) { return Picture()->GetBits()[y * 800 + x] & 0xFFFFFF; }
    // What the window shows (its presented frame), 0xRRGGBB.
    uint32_t Shown(int32_t x, int32_t y) {
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        if (!kp::GetPresentedFrame(Hwnd(), px, w, h) || x >= w || y >= h) return 0xDEADBEEF;
        return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF;
    }
    std::string Log(const char* name) {
        const auto path = dir / name;
        return std::filesystem::exists(path) ? kest_test::ReadFile(path) : std::string();
    }
    static std::string Sjis(const char* utf8) { return kp::Lit(utf8); }
    ref_ptr<Box> AddBox(uint32_t colour, int32_t x, int32_t y, int32_t w, int32_t h, int32_t order = 1) {
        ref_ptr<Box> box(new Box(colour, x, y, w, h));
        display->GetRootJob()->AddChild(box.get(), order);
        return box;
    }

    kest_test::TempDir dir;
    KestInterfaceMng mng;
    ref_ptr<IKDisplay> created;
    ref_ptr<KestDisplayDx9> display;
};

}  // namespace display_test
