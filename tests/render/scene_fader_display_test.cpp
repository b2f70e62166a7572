// A whole-screen transition through the real display, headless: what the window shows while the
// scene is rebuilt behind the frozen frame, while the transition draws, and after the effector
// has left; a held picture over a page that changes under it, let go in each way the game lets
// go of one; the display's scene fader itself; and every transition plug-in of the engine.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/counter.h"
#include "core/singleton.h"
#include "display_fixture.h"
#include "render/alpha_map.h"
#include "render/scene_fader.h"
#include "render/sprite_effector.h"
#include "render/sf_cross_fade.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"
#include "render/sf_shading_off_fade.h"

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
    // The first pixel (index y * 800 + x) where the window differs from the current draw
    // target's picture, which a repaint of the whole screen would show; -1 when none does.
    int32_t FirstDifferenceFromWholeRedraw() {
        std::vector<uint32_t> px;
        int32_t w = 0, h = 0;
        if (!kp::GetPresentedFrame(Hwnd(), px, w, h) || w != 800 || h != 600) return 0;
        const uint32_t* picture = Picture()->GetBits();
        for (int32_t i = 0; i < 800 * 600; ++i) {
            if (((px[size_t(i)] ^ picture[i]) & 0xFFFFFF) != 0) return i;
        }
        return -1;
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

// A scripted scene (its own effector at order 99 keeps the stage still under the scene's
// sprites) ends on white and leaves it held (freeze); the scene goes; the next page changes under it
// (its name plate goes, its text strip grows) while a sprite above the fader (a raised window)
// moves; then the held picture is let go as the game does: a zero-time fade (a page with no
// plane change), a fade with time (a page transition), or the fader's End (a skip). Every frame
// the window shows what a whole-screen repaint would: the white held whole with the raised
// sprite over it, never pieces of the stage; at the end the changed page.
TEST_F(SceneFaderDisplayTest, AHeldPictureOverAChangingPageShowsAsAWholeScreenRedraw) {
    struct Case {
        const char* name;
        int32_t type;  // 0 the window path, 2 the device path
        std::function<void(IKSceneFader*)> release;
    };
    const Case cases[] = {
        {"zero-time fade", 0, [](IKSceneFader* f) { f->SetFader(new SfCrossFade(4), 0); }},
        {"fade with time", 0, [](IKSceneFader* f) { f->SetFader(new SfCrossFade(4), 160); }},
        {"End", 0, [](IKSceneFader* f) { f->End(); }},
        {"zero-time fade, device", 2, [](IKSceneFader* f) { f->SetFader(new SfCrossFade(4), 0); }},
    };
    constexpr uint32_t kStage = 0x203040u, kStrip = 0x102030u, kRaised = 0xFF0000u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Init(c.type), S_OK);
        IKSceneFader* fader = display->GetSceneFader();
        ASSERT_NE(fader, nullptr);
        ref_ptr<Box> stage = AddBox(0xFF000000u | kStage, 0, 0, 800, 600, 0);
        ref_ptr<Box> plate = AddBox(0xFF406080u, 30, 396, 200, 40, 101);
        ref_ptr<Box> strip = AddBox(0xFF000000u | kStrip, 20, 440, 40, 32, 100);
        for (int i = 0; i < 3; ++i) Frame();
        ref_ptr<KestSpriteEffector> scene;
        ASSERT_EQ(KestCreateInstance(CLSID_KestSpriteEffector, scene), S_OK);
        display->GetRootJob()->AddChild(scene.get(), 99);
        scene->SetActive(true);
        scene->SetFrozen(true);
        ref_ptr<Box> white = AddBox(0xFFFFFFFFu, 0, 0, 800, 600, 111);
        for (int i = 0; i < 3; ++i) Frame();
        // The scene's end: freeze (one frame, Start, one frame); the scene's sprites go.
        Frame();
        fader->Start();
        Frame();
        white->RemoveFromParent();
        scene->RemoveFromParent();
        ref_ptr<Box> raised = AddBox(0xFF000000u | kRaised, 600, 20, 100, 50, 10001);
        for (int32_t i = 0; i < 8; ++i) {
            if (i == 1) plate->RemoveFromParent();
            strip->SetSize(40 + 80 * i, 32);
            raised->SetPosition(600 - 20 * i, 20, 0);
            Frame();
            EXPECT_EQ(FirstDifferenceFromWholeRedraw(), -1) << "held frame " << i;
            EXPECT_EQ(Shown(400, 100), 0xFFFFFFu) << i;
            EXPECT_EQ(Shown(100, 415), 0xFFFFFFu) << i;  // where the plate was
            EXPECT_EQ(Shown(30, 450), 0xFFFFFFu) << i;   // the strip
            EXPECT_EQ(Shown(600 - 20 * i + 50, 40), kRaised) << i;
        }
        // Let go: one frame, the release, frames while the fader runs, two more.
        Frame();
        c.release(fader);
        for (int32_t frames = 0; frames < 40 && fader->IsRunning(); ++frames) {
            Frame();
            EXPECT_EQ(FirstDifferenceFromWholeRedraw(), -1) << "releasing frame " << frames;
        }
        EXPECT_FALSE(fader->IsRunning());
        for (int32_t i = 0; i < 2; ++i) {
            Frame();
            EXPECT_EQ(FirstDifferenceFromWholeRedraw(), -1) << "after frame " << i;
        }
        EXPECT_EQ(Shown(400, 100), kStage);
        EXPECT_EQ(Shown(5, 590), kStage);
        EXPECT_EQ(Shown(100, 415), kStage);
        EXPECT_EQ(Shown(30, 450), kStrip);
        EXPECT_EQ(Shown(600, 450), kStrip);
        EXPECT_EQ(Shown(510, 40), kRaised);
        for (KestSprite* s : {static_cast<KestSprite*>(stage.get()), static_cast<KestSprite*>(strip.get()),
                              static_cast<KestSprite*>(raised.get())}) {
            s->RemoveFromParent();
        }
        Frame();
    }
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

// Every transition plug-in of the engine: the old scene shows first, something between the two
// scenes while the transition runs, and the new scene at the end.
TEST_F(SceneFaderDisplayTest, EveryPluginLeadsFromTheOldSceneToTheNew) {
    ref_ptr<IKAlphaMap> wipe(new KestAlphaMap);
    wipe->Create(800, 600);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) wipe->GetBits()[y * 800 + x] = uint8_t(x * 255 / 799);
    const std::function<IKFaderPlugin*()> makers[] = {
        [] { return new SfCrossFade(4); },
        [&] { return new SfCrossFade(wipe.get(), 32, false, nullptr, 1); },
        [] { return new SfShadingOffFade(0, 0); },
        [] { return new SfShadingOffFade(1, 0); },
        [] { return new SfShadingOffFade(2, 0); },
        [] { return new SfPanelFade(2); },
        [] { return new SfRotateFade(0x11, 0.5f); },
        [] { return new SfRotateFade(0x22, 0.5f); },
    };
    ASSERT_EQ(Init(0), S_OK);
    IKSceneFader* fader = display->GetSceneFader();
    ASSERT_NE(fader, nullptr);
    int index = 0;
    for (const auto& make : makers) {
        SCOPED_TRACE(index++);
        ref_ptr<Box> old = AddBox(0xFFFF0000u, 0, 0, 800, 600, 0);
        for (int i = 0; i < 3; ++i) Frame();
        Frame();
        fader->Start();
        Frame();
        old->RemoveFromParent();
        ref_ptr<Box> fresh = AddBox(0xFF0000FFu, 0, 0, 800, 600, 0);
        Frame();
        fader->SetFader(make(), 400);
        std::set<uint32_t> between;
        int frames = 0;
        while (fader->IsRunning() && frames < 100) {
            Frame();
            ++frames;
            for (auto [x, y] : {std::pair{400, 300}, std::pair{100, 80}, std::pair{700, 520}}) {
                const uint32_t c = Shown(x, y);
                if (c != 0xFF0000u && c != 0x0000FFu) between.insert(c);
            }
        }
        EXPECT_LT(frames, 100);
        EXPECT_FALSE(between.empty());
        Frame();
        EXPECT_EQ(Shown(0, 0), 0x0000FFu);
        EXPECT_EQ(Shown(400, 300), 0x0000FFu);
        EXPECT_EQ(Shown(799, 599), 0x0000FFu);
        fresh->RemoveFromParent();
        Frame();
    }
}

}  // namespace
