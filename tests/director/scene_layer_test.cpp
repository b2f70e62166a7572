// The scene layer: immediate and cross-faded sprite exchange on the virtual clock, the fade
// curves at chosen times, and the placement record.
#include <gtest/gtest.h>

#include <cmath>

#include "core/ease_value.h"
#include "data/cdb.h"
#include "director/sc_scene_layer.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

using sprite_test::SpriteFrameTest;

class SceneLayerTest : public SpriteFrameTest {
protected:
    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        Frame(16);  // the counter's first update only takes its reading
        layer = Add(new KestScLayer());
        Frame(16);  // attached: OnAttachedToRoot would end a fade begun before it
    }

    static ref_ptr<KestSprite> Sized(int32_t w, int32_t h, uint8_t alpha = 255) {
        ref_ptr<KestSprite> s(new KestSprite());
        s->SetSize(w, h);
        s->SetAlpha(alpha);
        return s;
    }

    ref_ptr<KestScLayer> layer;
};

TEST_F(SceneLayerTest, ImmediateExchangeKeepsTheSpritesAlpha) {
    ref_ptr<KestSprite> s = Sized(10, 10, 77);
    EXPECT_EQ(layer->SetSprite(s.get(), 0), 0);
    EXPECT_EQ(s->GetParent(), layer.get());
    EXPECT_EQ(s->GetAlpha(), 77);
    EXPECT_FALSE(layer->IsFading());

    // Null at once: nothing shown, and a later attach adds nothing back.
    layer->SetSprite(nullptr, 0);
    EXPECT_FALSE(s->HasParent());
    EXPECT_EQ(layer->GetCurrentSprite(), nullptr);
    layer->RemoveFromParent();
    Frame();
    root->AddChild(layer.get(), 1);
    Frame();
    EXPECT_FALSE(s->HasParent());
}

// Expected values computed with the same steps: marks of 900, 300 and 500 ms.
TEST_F(SceneLayerTest, CrossFadeCurves) {
    ref_ptr<KestSprite> c = Sized(10, 10);
    ref_ptr<KestSprite> s = Sized(10, 10);
    layer->SetSprite(c.get(), 0);
    layer->SetSprite(s.get(), 1000);
    EXPECT_TRUE(layer->IsFading());
    EXPECT_EQ(s->GetParent(), layer.get());
    struct Case {
        int32_t at;
        int incoming;
        int outgoing;
    };
    const Case cases[] = {{200, 120, 255}, {500, 244, 206}, {800, 255, 0}, {950, 255, 0}};
    int32_t now = 0;
    for (const Case& k : cases) {
        Frame(static_cast<uint32_t>(k.at - now));
        now = k.at;
        SCOPED_TRACE(k.at);
        EXPECT_EQ(s->GetAlpha(), k.incoming);
        EXPECT_EQ(c->GetAlpha(), k.outgoing);
        EXPECT_EQ(c->GetParent(), layer.get());
    }
    Frame(50);  // elapsed 1000: the step finds the fade over
    EXPECT_FALSE(layer->IsFading());
    EXPECT_FALSE(c->HasParent());
    EXPECT_EQ(layer->GetCurrentSprite(), s.get());
    EXPECT_EQ(s->GetAlpha(), 255);
}

TEST_F(SceneLayerTest, OneMillisecondFadeShowsTheEndsAtOnce) {
    ref_ptr<KestSprite> c = Sized(10, 10);
    ref_ptr<KestSprite> s = Sized(10, 10, 200);
    layer->SetSprite(c.get(), 0);
    layer->SetSprite(s.get(), 1);
    layer->OnFrame();  // still at elapsed 0
    EXPECT_EQ(s->GetAlpha(), 200);
    EXPECT_EQ(c->GetAlpha(), 0);
}

TEST_F(SceneLayerTest, SecondExchangeFinishesTheRunningFade) {
    ref_ptr<KestSprite> a = Sized(10, 10);
    ref_ptr<KestSprite> b = Sized(10, 10, 180);
    ref_ptr<KestSprite> c = Sized(10, 10);
    layer->SetSprite(a.get(), 0);
    layer->SetSprite(b.get(), 1000);
    Frame(100);
    EXPECT_LT(b->GetAlpha(), 180);
    layer->SetSprite(c.get(), 1000);
    EXPECT_EQ(layer->GetCurrentSprite(), b.get());
    EXPECT_EQ(b->GetAlpha(), 180);  // back at its recorded alpha
    EXPECT_EQ(layer->GetNextSprite(), c.get());
    Frame(0);  // removals take effect in the frame pass
    EXPECT_FALSE(a->HasParent());

    // The current sprite again: only the running fade ends.
    layer->SetSprite(c.get(), 500);
    EXPECT_FALSE(layer->IsFading());
    EXPECT_EQ(layer->GetCurrentSprite(), c.get());
    Frame(0);
    EXPECT_FALSE(b->HasParent());
}

TEST_F(SceneLayerTest, FadeToNothing) {
    ref_ptr<KestSprite> c = Sized(10, 10);
    layer->SetSprite(c.get(), 0);
    layer->SetSprite(nullptr, 500);
    EXPECT_TRUE(layer->IsFading());
    Frame(450);
    EXPECT_EQ(c->GetAlpha(), 0);
    EXPECT_EQ(c->GetParent(), layer.get());
    Frame(100);
    EXPECT_FALSE(c->HasParent());
    EXPECT_EQ(layer->GetCurrentSprite(), nullptr);
}

TEST_F(SceneLayerTest, DetachFinishesTheFadeAndTakesTheSpriteOff) {
    ref_ptr<KestSprite> c = Sized(10, 10);
    ref_ptr<KestSprite> s = Sized(10, 10);
    layer->SetSprite(c.get(), 0);
    layer->SetSprite(s.get(), 1000);
    layer->RemoveFromParent();
    Frame();  // the removal takes effect in the frame pass
    EXPECT_FALSE(layer->IsFading());
    EXPECT_FALSE(c->HasParent());
    EXPECT_EQ(layer->GetCurrentSprite(), s.get());
    root->AddChild(layer.get(), 1);
    Frame();
    EXPECT_EQ(s->GetParent(), layer.get());
}

TEST_F(SceneLayerTest, PlaneInfoPlacesTheCurrentSprite) {
    ref_ptr<KestSprite> c = Sized(200, 600);
    layer->SetSprite(c.get(), 0);
    KestPlaneInfo info{100, 0, 128 | 0x100, 4096, 4096};
    EXPECT_EQ(layer->SetPlaneInfo(&info), 0);
    EXPECT_EQ(c->GetPosition()[0], 100.0f);
    EXPECT_EQ(c->GetPosition()[1], 0.0f);
    EXPECT_EQ(c->GetAlpha(), 128);
    EXPECT_EQ(c->GetMatrix(), nullptr);

    // The bottom edge at y above the screen's bottom; zoom 8192 doubles the width.
    ref_ptr<KestSprite> d = Sized(100, 300);
    layer->SetSprite(d.get(), 0);
    info = KestPlaneInfo{0, -50, 255, 8192, 4096};
    layer->SetPlaneInfo(&info);
    EXPECT_EQ(d->GetPosition()[1], 250.0f);
    ASSERT_NE(d->GetMatrix(), nullptr);
    float p[3] = {100.0f, 0.0f, 0.0f};
    KestMatrix4Transform(p, d->GetMatrix(), p);
    float q[3] = {0.0f, 0.0f, 0.0f};
    KestMatrix4Transform(q, d->GetMatrix(), q);
    EXPECT_FLOAT_EQ(p[0] - q[0], 200.0f);

    // During a fade the incoming sprite keeps its own placement.
    ref_ptr<KestSprite> e = Sized(100, 100);
    e->SetPosition(7, 8, 0);
    layer->SetSprite(e.get(), 1000);
    info = KestPlaneInfo{30, 0, 64, 4096, 4096};
    layer->SetPlaneInfo(&info);
    EXPECT_EQ(d->GetPosition()[0], 30.0f);
    EXPECT_EQ(d->GetAlpha(), 64);
    EXPECT_EQ(e->GetPosition()[0], 7.0f);
    EXPECT_EQ(e->GetAlpha(), 255);
}

TEST_F(SceneLayerTest, PlaneInfoReadsOnlyValuesOfTheRightType) {
    ref_ptr<IKCDBNode> node = KestCreateCDBNode();
    ASSERT_TRUE(node);
    KestPlaneInfo info{1, 2, 3, 4, 5};
    KestReadPlaneInfo(nullptr, &info);
    EXPECT_EQ(info.alpha, 255);
    EXPECT_EQ(info.zoomX, 4096);

    node->GetLongArray("pos")->SetAt(10, 0);
    node->GetLongArray("pos")->SetAt(-20, 1);
    node->GetLong("alpha")->Set(511);
    node->GetLongArray("zoom")->SetAt(8192, 0);
    node->GetLongArray("zoom")->SetAt(2048, 1);
    KestReadPlaneInfo(node.get(), &info);
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.y, -20);
    EXPECT_EQ(info.alpha, 255);
    EXPECT_EQ(info.zoomX, 8192);
    EXPECT_EQ(info.zoomY, 2048);

    // A long where an array belongs, a string where a long belongs: missing.
    node->DeleteData("pos");
    node->GetLong("pos")->Set(5);
    node->DeleteData("alpha");
    node->GetString("alpha")->Set("12");
    KestReadPlaneInfo(node.get(), &info);
    EXPECT_EQ(info.x, 0);
    EXPECT_EQ(info.y, 0);
    EXPECT_EQ(info.alpha, 255);
    EXPECT_EQ(node->GetData("alpha")->GetType(), KEST_CDB_STRING);
    EXPECT_EQ(KestReadPlaneInfo(node.get(), nullptr), 0);
}

}  // namespace
