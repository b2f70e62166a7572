// Every transition plug-in through the real display's scene fader, headless: the old scene
// shows first, something between the two scenes shows while the transition runs, and the new
// scene shows at the end.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/counter.h"
#include "core/singleton.h"
#include "display_fixture.h"
#include "render/alpha_map.h"
#include "render/scene_fader.h"
#include "render/sf_cross_fade.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"
#include "render/sf_shading_off_fade.h"

using namespace display_test;

namespace {

class TransitionDisplayTest : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the setup would carry on with a broken display.
        if (HasFatalFailure()) return;
        counter = ref_ptr<IKCounter>(new KestCounter());
        counter->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
    }
    void TearDown() override {
        // The display goes down while the counter is still registered; the registration is cleared
        // before the test drops its own reference.
        DisplayFixture::TearDown();
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, nullptr);
        counter.release();
    }
    void Frame() {
        // The clock moves first, then the counter picks up the new time, then the display renders
        // with it.
        kp::headless::Advance(16);
        counter->Update();
        display->Render(true);
    }
    ref_ptr<IKCounter> counter;
};

TEST_F(TransitionDisplayTest, EveryPluginLeadsFromTheOldSceneToTheNew) {
    ref_ptr<IKAlphaMap> wipe(new KestAlphaMap);
    wipe->Create(800, 600);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) wipe->GetBits()[y * 800 + x] = uint8_t(x * 255 / 799);
    // Functions rather than objects, so each plug-in is created only when its turn comes.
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
        // Start comes while the red box is still in the scene; the boxes are swapped a frame
        // later, and only then does the fader get its plug-in.
        fader->Start();
        Frame();
        old->RemoveFromParent();
        ref_ptr<Box> fresh = AddBox(0xFF0000FFu, 0, 0, 800, 600, 0);
        Frame();
        fader->SetFader(make(), 400);
        std::set<uint32_t> between;
        int frames = 0;
        // A fade of 400 at 16 a frame needs about 25 frames; the limit of 100 keeps a fader that
        // never stops from hanging the test.
        while (fader->IsRunning() && frames < 100) {
            Frame();
            ++frames;
            // Three points, since a plug-in that moves or cuts the picture may show a pure scene
            // colour at any single one.
            for (auto [x, y] : {std::pair{400, 300}, std::pair{100, 80}, std::pair{700, 520}}) {
                const uint32_t c = Shown(x, y);
                if (c != 0xFF0000u && c != 0x0000FFu) between.insert(c);
            }
        }
        EXPECT_LT(frames, 100);
        // An empty set would mean the picture jumped straight from red to blue at all three
        // points.
        EXPECT_FALSE(between.empty());
        Frame();
        EXPECT_EQ(Shown(0, 0), 0x0000FFu);
        EXPECT_EQ(Shown(400, 300), 0x0000FFu);
        EXPECT_EQ(Shown(799, 599), 0x0000FFu);
        // The scene is emptied and drawn once so the next plug-in doesn't start with this blue
        // box.
        fresh->RemoveFromParent();
        Frame();
    }
}

}  // namespace
