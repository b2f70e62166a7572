// The letterbox animation of a zoom-mode change: the bars move while a page's scene fade runs
// and the window sits above them; after a waiting fade they appear at once.
#include <gtest/gtest.h>

#include <vector>

#include "director/sc_scene_layer.h"
#include "render/scene_fader.h"
#include "sprite/sprite_bg.h"
#include "tests/core/app_fakes.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Runs until a chosen engine time; Start and End are counted.
class TimedFader : public KestUnknown<IKSceneFader> {
public:
    explicit TimedFader(IKCounter* counter) : counter_(counter) {}
    HRESULT Start() override {
        ++starts;
        return S_OK;
    }
    HRESULT SetFader(IKFaderPlugin* plugin, int32_t) override {
        ref_ptr<IKFaderPlugin> drop(plugin);  // a zero-time fade: taken and done
        return S_OK;
    }
    HRESULT End() override { return S_OK; }
    bool IsStarted() override { return false; }
    bool IsRunning() override { return counter_->GetTime() < runningUntil; }

    int32_t runningUntil = 0;
    int32_t starts = 0;

private:
    IKCounter* counter_;
};

class FaderDisplay : public app_test::FakeDisplay {
public:
    IKSceneFader* GetSceneFader() override { return fader; }
    IKSceneFader* fader = nullptr;
};

class ZoomTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        fader = ref_ptr<TimedFader>(new TimedFader(counter.get()));
        display = ref_ptr<FaderDisplay>(new FaderDisplay());
        display->fader = fader.get();
        KestRegisterInstance(IID_KestDisplayInstance, display.get());
        StartWithWindow();
        player->page->GetLong("plane/zoom/mode")->Set(1);
        player->page->GetLong("plane/zoom/time")->Set(1000);
        player->prev->GetLong("plane/zoom/mode")->Set(0);
        app->onFrame = [this](int32_t) {
            for (KestJob* child : Children(root.get())) {
                if (child->GetOrder() == 10001 && dynamic_cast<KestSpriteBox*>(child) != nullptr) {
                    tops.push_back(static_cast<int32_t>(static_cast<KestSprite*>(child)->GetPosition()[1]));
                    break;
                }
            }
            if (window->GetParent() == root.get() && window->GetOrder() == 10002) windowAbove = true;
        };
    }
    void TearDown() override {
        DirectorTest::TearDown();
        KestRegisterInstance(IID_KestDisplayInstance, nullptr);
    }

    ref_ptr<TimedFader> fader;
    ref_ptr<FaderDisplay> display;
    std::vector<int32_t> tops;
    bool windowAbove = false;
};

TEST_F(ZoomTest, BarsEnterWhileTheSceneFadeRuns) {
    fader->runningUntil = counter->GetTime() + 480;
    director->ZoomPlanes(player->page.get(), player->prev.get());
    ASSERT_GE(tops.size(), 20u);
    // The top bar starts above the screen and moves down, never past 0, stopping short of the
    // end because the fade ended before the bar time.
    EXPECT_LE(tops.front(), -60);
    for (size_t i = 1; i < tops.size(); ++i) EXPECT_GE(tops[i], tops[i - 1]);
    EXPECT_LT(tops[tops.size() - 4], 0);
    EXPECT_TRUE(windowAbove);
    EXPECT_EQ(fader->starts, 1);
    // Afterwards: the bars are gone, the letterbox shows on "ov", the window is back.
    Frame(0);
    for (KestJob* child : Children(root.get())) EXPECT_NE(child->GetOrder(), 10001);
    auto* shown = dynamic_cast<KestSpriteBg*>(static_cast<KestScLayer*>(director->GetLayer("ov"))->GetCurrentSprite());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetSize()[1], 600);
    EXPECT_EQ(window->GetParent(), director->GetRootSprite());
    EXPECT_EQ(window->GetOrder(), 100);
}

TEST_F(ZoomTest, AfterAWaitingFadeTheBarsAppearAtOnce) {
    director->ZoomPlanes(player->page.get(), player->prev.get());
    for (int32_t top : tops) EXPECT_EQ(top, 600);  // never moved
    EXPECT_NE(static_cast<KestScLayer*>(director->GetLayer("ov"))->GetCurrentSprite(), nullptr);

    // Back to mode 0: the page's overlay name is cleared and "ov" shows an empty sprite.
    tops.clear();
    player->prev->GetLong("plane/zoom/mode")->Set(1);
    player->page->GetLong("plane/zoom/mode")->Set(0);
    player->page->GetString("plane/overlap/name")->Set("#obi");
    director->ZoomPlanes(player->page.get(), player->prev.get());
    EXPECT_STREQ(player->page->GetString("plane/overlap/name")->Get(), "");
    KestSprite* empty = static_cast<KestScLayer*>(director->GetLayer("ov"))->GetCurrentSprite();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetSize()[1], 0);

    // Equal modes: nothing at all.
    const int32_t frames = app->frames;
    director->ZoomPlanes(player->page.get(), player->page.get());
    EXPECT_EQ(app->frames, frames);
}

}  // namespace
