// A whole-screen transition through the real display, headless: what the window shows while the
// scene is rebuilt behind the frozen frame, while the transition draws, and after the effector
// has left; and the display's scene fader itself.
#include <gtest/gtest.h>

#include "core/counter.h"
#include "core/singleton.h"
#include "display_fixture.h"
#include "render/scene_fader.h"

using namespace display_test;

namespace {

// A transition that paints its clip rectangle green.
class GreenFader : public KestUnknown<IKFaderPlugin> {
public:
    uint32_t GetFlags() override { return 0x3001; }
    HRESULT BeginFrom(int32_t, IKBg*) override { return S_OK; }
    HRESULT BeginFromTo(int32_t, IKBg*, IKBg*) override { return S_OK; }
    HRESULT Step(int32_t, int32_t, IKBg*) override { return S_OK; }
    HRESULT End() override { return S_OK; }
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg*) override { return target->Fill(0xFF00FF00u, clip); }
};

class SceneFaderDisplayTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        if (HasFatalFailure()) return;
        counter = ref_ptr<IKCounter>(new KestCounter());
        counter->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
    }
    void TearDown() override {
        DisplayFixture::TearDown();
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, nullptr);
        counter.release();
    }
    // One frame of the application: the clock moves 16 ms, then the display renders.
    void Frame() {
        kp::headless::Advance(16);
        counter->Update();
        display->Render(true);
    }
    // The colour the window shows at three places, when they agree; else 0xDEADBEEF.
    uint32_t Screen() {
        const uint32_t c = Shown(0, 0);
        return Shown(400, 300) == c && Shown(799, 599) == c ? c : 0xDEADBEEF;
    }

    ref_ptr<IKCounter> counter;
};

TEST_F(SceneFaderDisplayTest, TransitionShowsOldSceneThenPluginThenNewScene) {
    ASSERT_EQ(Init(0), S_OK);
    IKSceneFader* fader = display->GetSceneFader();
    ASSERT_NE(fader, nullptr);
    ref_ptr<Box> old = AddBox(0xFFFF0000u, 0, 0, 800, 600, 0);
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_EQ(Screen(), 0xFF0000u);

    // Freeze: one frame, Start, one frame.
    Frame();
    fader->Start();
    Frame();
    EXPECT_EQ(Screen(), 0xFF0000u);
    // Rebuild behind the frozen frame: nothing of it shows.
    old->RemoveFromParent();
    ref_ptr<Box> fresh = AddBox(0xFF0000FFu, 0, 0, 800, 600, 0);
    Frame();
    EXPECT_EQ(Screen(), 0xFF0000u);
    EXPECT_EQ(PictureAt(400, 300), 0xFF0000u);  // the effector's layer is what is shown

    // Fade and wait: one frame, SetFader, frames while running.
    fader->SetFader(new GreenFader(), 64);
    std::vector<uint32_t> shown;
    while (fader->IsRunning() && shown.size() < 50) {
        Frame();
        shown.push_back(Screen());
    }
    // Phases 0 and 1 still show the snapshot; the transition draws from the third frame on;
    // the frame after the last step shows the new scene through the scene layer.
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(shown[0], 0xFF0000u);
    EXPECT_EQ(shown[1], 0xFF0000u);
    for (size_t i = 2; i + 1 < shown.size(); ++i) EXPECT_EQ(shown[i], 0x00FF00u) << i;
    EXPECT_EQ(shown.back(), 0x0000FFu);
    EXPECT_EQ(display->GetDrawTarget(), display->GetRootJob()->GetDrawTarget());
    Frame();
    EXPECT_EQ(Screen(), 0x0000FFu);
}

TEST_F(SceneFaderDisplayTest, ALogicalScreenChangeReplacesTheFader) {
    EXPECT_EQ(display->GetSceneFader(), nullptr);
    ASSERT_EQ(Init(0), S_OK);
    ref_ptr<IKSceneFader> first(display->GetSceneFader());
    ASSERT_NE(first.get(), nullptr);
    Frame();
    EXPECT_EQ(display->GetSceneFader(), first.get());
    display->SetScreenSize(640, 480, 32);
    Frame();
    ASSERT_NE(display->GetSceneFader(), nullptr);
    EXPECT_NE(display->GetSceneFader(), first.get());
}

}  // namespace
