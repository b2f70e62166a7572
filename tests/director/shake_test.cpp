// The layer shake: the two wave forms, the decay, the layers it moves and where they rest, the
// blocking shake of an effect line without id.
#include <gtest/gtest.h>

#include "core/float_int.h"
#include "director/sc_shake.h"
#include "director/stand_mng.h"
#include "render/display.h"
#include "tests/director/effect_fixture.h"

namespace {

using namespace director_test;

TEST(ShakeWave, SineAndEdgeOffsets) {
    struct Case {
        int32_t edge, m, expected;
    };
    // "x" 10,200,0: amplitude 10, period 200. At the peak (m = 50) single precision gives 10.
    const Case cases[] = {
        {0, 10, 3},  {0, 25, 7},  {0, 50, 10}, {0, 75, 7},  {0, 100, 0}, {0, 125, -7}, {0, 150, -10}, {0, 175, -7},
        {1, 10, 2},  {1, 25, 5},  {1, 50, 10}, {1, 75, 5},  {1, 100, 0}, {1, 125, -5}, {1, 150, -10}, {1, 175, -5},
        {1, -60, 0},  // a negative quarter
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestTruncToInt32(Effect_ShakeLayer::Offset(10, 200, c.m, c.edge, 1.0f)), c.expected)
            << "edge " << c.edge << " m " << c.m;
    }
    // Periods whose quarter has no length, and no period at all.
    for (int32_t period : {0, 2, -3, 3}) EXPECT_EQ(Effect_ShakeLayer::Offset(10, period, 7, 1, 1.0f), 0.0f) << period;
    EXPECT_EQ(Effect_ShakeLayer::Offset(10, 0, 7, 0, 1.0f), 0.0f);
    EXPECT_EQ(KestTruncToInt32(Effect_ShakeLayer::Offset(10, 200, 50, 0, 0.5f)), 5);
}

class ShakeTest : public EffectTest {
protected:
    IKScLayer* Layer(const char* name, int32_t x, int32_t y) {
        IKScLayer* layer = director->CreateLayer(name, 1);
        layer->SetPosition(x, y, 0);
        return layer;
    }
    static std::pair<int32_t, int32_t> At(IKScLayer* layer) {
        const float* p = layer->GetPosition();
        return {static_cast<int32_t>(p[0]), static_cast<int32_t>(p[1])};
    }
};

TEST_F(ShakeTest, LayersSwingAroundWhereTheyRestAndGoBack) {
    IKScLayer* a = Layer("fx", 100, 40);  // moved off the bottom line: rests at its real y
    RunPage({Line("shake", {{"id", "q"}, {"target", "fx"}, {"x", "10,200,0"}, {"y", "4,100,25"}}),
             Line("shake", {{"id", "r"}, {"target", "late"}, {"x", "10,200,0"}})});
    IKScLayer* b = Layer("late", 300, 300);  // came after the shake began: swings around 0, 0
    KestRunFrame();  // the first frame only starts the wave
    KestTimeCounter clock;
    clock.Reset(0, 0);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        KestRunFrame();
        const int32_t dx = KestTruncToInt32(Effect_ShakeLayer::Offset(10, 200, clock.GetTime(), 0, 1.0f));
        const auto [x, y] = At(a);
        EXPECT_NEAR(x, 100 + dx, 4);  // one frame's step of the wave
        EXPECT_GE(y, 40 - 4);
        EXPECT_LE(y, 40 + 4);
        EXPECT_NEAR(At(b).first, dx, 4);
        moved = moved || x != 100;
    }
    EXPECT_TRUE(moved);
    // While a request runs the layers rest.
    effectPlayer->processing = true;
    KestRunFrame();
    EXPECT_EQ(At(a), std::make_pair(100, 40));
    EXPECT_EQ(At(b), std::make_pair(0, 0));
    effectPlayer->processing = false;
    // Later pages keep it running and keep the scene fade off the shaken layers.
    NextPage();
    RunPage({});
    EXPECT_EQ(player->page->GetLong("page_setting/scene_fade/dynamic")->Get(), 1);
    NextPage();
    RunPage({Line("stop", {{"id", "q"}}), Line("stop", {{"id", "r"}})});
    Frames(2);
    EXPECT_EQ(At(a), std::make_pair(100, 40));
    EXPECT_EQ(At(b), std::make_pair(0, 0));
}

TEST_F(ShakeTest, StandTargetMovesEveryStand) {
    KestStandMng* stands = director->GetStandMng();
    ASSERT_NE(stands, nullptr);
    auto place = [&](const char* name, int32_t slot) {
        ref_ptr<IKCDBNode> node = KestCreateCDBNode();
        node->GetString("name")->Set(name);
        ref_ptr<KestSprite> sprite(new KestSprite());
        stands->SetStand(sprite.get(), slot, 0, node.get());
        return director->GetLayer(("st" + std::to_string(slot)).c_str());
    };
    IKScLayer* a = place("a", 0);
    ASSERT_NE(a, nullptr);
    a->SetPosition(-200, 0, 0);
    RunPage({Line("shake", {{"id", "s"}, {"target", "st"}, {"x", "10,200,0"}})});
    IKScLayer* b = place("b", 1);  // a stand that came after the shake began: swings around 0, 0
    ASSERT_NE(b, nullptr);
    b->SetPosition(200, 0, 0);
    KestRunFrame();
    KestTimeCounter clock;
    clock.Reset(0, 0);
    bool moved = false;
    for (int i = 0; i < 20; ++i) {
        KestRunFrame();
        const int32_t dx = KestTruncToInt32(Effect_ShakeLayer::Offset(10, 200, clock.GetTime(), 0, 1.0f));
        EXPECT_NEAR(At(a).first, -200 + dx, 4);
        EXPECT_NEAR(At(b).first, dx, 4);
        moved = moved || At(a).first != -200;
    }
    EXPECT_TRUE(moved);
    RunPage({Line("stop", {{"id", "s"}})});
    Frames(2);
    EXPECT_EQ(At(a), std::make_pair(-200, 0));
    EXPECT_EQ(At(b), std::make_pair(0, 0));
}

TEST_F(ShakeTest, DurationAndDecay) {
    struct Case {
        const char* time;
        int32_t duration;
    };
    const Case cases[] = {{"2000,1000,0", 1000}, {"500", 500}, {"", 0}, {"300,900,1", 300}, {"x", 0}};
    for (const Case& c : cases) {
        ref_ptr<Effect_ShakeLayer> shake(new Effect_ShakeLayer());
        shake->SetName("shake", director.get());
        ref_ptr<IKCDBNode> line = Line("shake", {{"id", "k"}, {"time", c.time}, {"x", "10,200,0"}});
        shake->Setup(line.get(), player->page.get());
        EXPECT_EQ(shake->GetDuration(), c.duration) << c.time;
    }
}

TEST_F(ShakeTest, BlockingShakeWithoutIdRunsASecondAndRestores) {
    IKScLayer* a = Layer("bg2", 5, 7);
    KestRunFrame();
    const size_t stage = Children(director->GetRootSprite()).size();
    const int32_t before = counter->GetTime();
    ref_ptr<IKCDBNode> line = Line("shake", {{"target", "bg2"}, {"x", "10,200,0"}});
    EXPECT_EQ(director->ExecEffectLine(line.get(), player->page.get(), false), 0);
    const int32_t took = counter->GetTime() - before;
    EXPECT_GE(took, 1000);
    EXPECT_LE(took, 1100);
    EXPECT_EQ(At(a), std::make_pair(5, 7));
    EXPECT_EQ(Children(director->GetRootSprite()).size(), stage);  // the shake is gone
}

// A blocking shake as long as a script may make it (an hour) is a wait like "wait": a held skip
// key, a message skip or a request ends it, and the layer goes back to rest; a click does not.
// Before, nothing but its hour ended it.
TEST_F(ShakeTest, AnHourLongBlockingShakeEndsWhenThePlayerSkips) {
    IKScLayer* a = Layer("bg2", 5, 7);
    KestRunFrame();
    const size_t stage = Children(director->GetRootSprite()).size();
    for (const int32_t skip : {2, 3, 5}) {
        SCOPED_TRACE(skip);
        player->skipModes = {0, 0, 1, 1, skip};
        const int32_t before = counter->GetTime();
        ref_ptr<IKCDBNode> line = Line("shake", {{"target", "bg2"}, {"x", "10,200,0"}, {"time", "3600000"}});
        EXPECT_EQ(director->ExecEffectLine(line.get(), player->page.get(), false), 0);
        EXPECT_LE(counter->GetTime() - before, 200);
        EXPECT_EQ(At(a), std::make_pair(5, 7));
        EXPECT_EQ(Children(director->GetRootSprite()).size(), stage);
    }
}

// A display that only keeps its view rectangles.
class ViewDisplay : public KestUnknown<IKDisplay> {
public:
    HRESULT Init(IKWindow*, int32_t, int32_t, int32_t, bool, int32_t, int32_t, int32_t, int32_t) override { return 0; }
    HRESULT ApplyMode() override { return 0; }
    HRESULT SetMode(int32_t, int32_t, int32_t, bool) override { return 0; }
    HRESULT SetScreenSize(int32_t, int32_t, int32_t) override { return 0; }
    HRESULT SetViewRect(const RECT* rect) override {
        views.push_back(*rect);
        return 0;
    }
    HRESULT GetViewRect(RECT* rect) override {
        *rect = views.empty() ? RECT{0, 0, 800, 600} : views.back();
        return 0;
    }
    HRESULT GetMode(int32_t* w, int32_t* h, int32_t*, bool*) override {
        *w = 800;
        *h = 600;
        return 0;
    }
    HRESULT GetCurrentMode(int32_t*, int32_t*, int32_t*) override { return 0; }
    HRESULT Invalidate(const RECT*) override { return 0; }
    IKWindow* GetWindow() override { return nullptr; }
    HRESULT CaptureScreen(IKBg*) override { return E_FAIL; }
    HRESULT Render(bool) override { return 0; }
    KestRootJob* GetRootJob() override { return nullptr; }
    IKDrawTarget* GetDrawTarget() override { return nullptr; }
    IKSceneFader* GetSceneFader() override { return nullptr; }
    std::vector<RECT> views;
};

TEST_F(ShakeTest, ScreenShakeMovesTheViewAndPutsItBack) {
    ref_ptr<ViewDisplay> display(new ViewDisplay());
    KestRegisterInstance(IID_KestDisplayInstance, static_cast<IKDisplay*>(display.get()));
    // No target: the line's default, the screen. 300 ms, then the view is whole again.
    ref_ptr<IKCDBNode> line = Line("shake", {{"x", "10,200,0"}, {"y", "6,100,0"}, {"time", "300"}});
    EXPECT_EQ(director->ExecEffectLine(line.get(), player->page.get(), false), 0);
    ASSERT_GT(display->views.size(), 10u);
    bool moved = false;
    for (const RECT& v : display->views) {
        EXPECT_EQ(v.right - v.left, 800);
        EXPECT_EQ(v.bottom - v.top, 600);
        EXPECT_LE(std::abs(v.left), 10);
        EXPECT_LE(std::abs(v.top), 6);
        moved = moved || v.left != 0;
    }
    EXPECT_TRUE(moved);
    const RECT last = display->views.back();
    EXPECT_EQ(last.left, 0);
    EXPECT_EQ(last.top, 0);
    EXPECT_EQ(last.right, 800);
    EXPECT_EQ(last.bottom, 600);
    KestRegisterInstance(IID_KestDisplayInstance, nullptr);
}

}  // namespace
