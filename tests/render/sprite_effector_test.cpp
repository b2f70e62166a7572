// The sprite effector: its flag word, the dirty rectangles its plug-in's flags give its layer,
// its life in a real root job (attachment, removal by its plug-in, frames without pictures) and
// the default plug-in, which copies the enclosing layer's picture.
#include <gtest/gtest.h>

#include <functional>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "effector_fixture.h"
#include "render/bg.h"
#include "sprite/sprite_box.h"

namespace effector_test {
namespace {

using sprite_test::Painter;

// Effectors out of any tree; draw targets need the engine's classes.
class SpriteEffectorTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(KestRegisterEngineClasses(), S_OK); }
    KestInterfaceMng mng;
};

constexpr uint32_t kDrawnFlags = KestSpriteEffector::kFlagsActive | KestSpriteEffector::kFlagDrawn;
constexpr uint32_t kFrozenFlags = kDrawnFlags | KestSpriteEffector::kFlagFreezeBelow;

// An active effector with the default plug-in and a render target of its own, out of any tree.
ref_ptr<KestSpriteEffector> ActiveEffector() {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    e->SetRenderTarget(MakeTarget(64, 64).get());
    e->SetActive(true);
    return e;
}

TEST_F(SpriteEffectorTest, FlagWordFollowsFreezingAndRefresh) {
    struct Case {
        const char* name;
        std::function<void(KestSpriteEffector&)> change;
        uint32_t first, second;  // two flag reads after the change
    };
    const Case cases[] = {
        {"new: drawn layer", [](KestSpriteEffector&) {}, kDrawnFlags, kDrawnFlags},
        {"frozen: refresh for one read", [](KestSpriteEffector& e) { e.SetFrozen(true); }, kDrawnFlags, kFrozenFlags},
        {"frozen twice: the second sets no refresh",
         [](KestSpriteEffector& e) {
             e.SetFrozen(true);
             e.GetFlags();
             e.SetFrozen(true);
         },
         kFrozenFlags, kFrozenFlags},
        {"unfrozen: never a refresh",
         [](KestSpriteEffector& e) {
             e.SetFrozen(true);
             e.GetFlags();
             e.SetFrozen(false);
         },
         kDrawnFlags, kDrawnFlags},
        {"refresh requested while frozen",
         [](KestSpriteEffector& e) {
             e.SetFrozen(true);
             e.GetFlags();
             e.RequestRefresh();
         },
         kDrawnFlags, kFrozenFlags},
        {"plug-in without the draw bit", [](KestSpriteEffector& e) { e.SetPlugin(new RecordingPlugin(0xC000)); },
         KestSpriteEffector::kFlagsActive, KestSpriteEffector::kFlagsActive},
        {"no plug-in", [](KestSpriteEffector& e) { e.SetPlugin(nullptr); }, KestSpriteEffector::kFlagsActive,
         KestSpriteEffector::kFlagsActive},
        {"inactive: 1", [](KestSpriteEffector& e) { e.SetActive(false); }, 1, 1},
        {"no render target: 1", [](KestSpriteEffector& e) { e.SetRenderTarget(nullptr); }, 1, 1},
    };
    for (const Case& c : cases) {
        ref_ptr<KestSpriteEffector> e = ActiveEffector();
        c.change(*e);
        EXPECT_EQ(e->GetFlags(), c.first) << c.name;
        EXPECT_EQ(e->GetFlags(), c.second) << c.name;
    }
}

TEST_F(SpriteEffectorTest, InactiveFlagReadStillClearsThePendingRefresh) {
    ref_ptr<KestSpriteEffector> e = ActiveEffector();
    e->SetActive(false);
    e->SetFrozen(true);
    EXPECT_EQ(e->GetFlags(), 1u);
    e->SetActive(true);
    EXPECT_EQ(e->GetFlags(), kFrozenFlags);
}

TEST_F(SpriteEffectorTest, NewEffectorHoldsTheDefaultPluginAndAFullRecord) {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    ASSERT_NE(e->GetPlugin(), nullptr);
    EXPECT_EQ(e->GetPlugin()->GetFlags(), 0xC001u);
    EXPECT_FALSE(e->IsActive());
    EXPECT_FALSE(e->IsFrozen());
    EXPECT_EQ(e->GetFlags(), 1u);
    EXPECT_FALSE(e->UpdateWorldState(nullptr, nullptr));

    ref_ptr<IKDrawTarget> target = MakeTarget(64, 96);
    e->SetRenderTarget(target.get());
    KestSprite::DrawState* own = e->GetWorldState();
    EXPECT_EQ(own, e->GetPrevWorldState());
    EXPECT_EQ(own->target, target.get());
    EXPECT_EQ(own->updated, 1);
    EXPECT_EQ(own->visible, 1);
    EXPECT_EQ(own->alpha, 255);
    EXPECT_EQ(own->width, 64);
    EXPECT_EQ(own->height, 96);
}

TEST_F(SpriteEffectorTest, MergeAndResetFollowThePluginFlags) {
    const RECT before{0, 0, 16, 32};   // already in the render target's set
    const RECT outerRect{32, 32, 48, 64};
    const Strings whole{"0,0,64,64"}, kept{"0,0,16,32"}, withOuter{"0,0,16,32", "32,32,48,64"};
    struct Case {
        uint32_t flags;
        int32_t drawnFrames;
        bool outer;
        Strings merged;
        Strings afterReset;
    };
    const Case cases[] = {
        {0x8000, 0, true, whole, {}},
        {0x8000, 1, true, {}, {}},
        {0x8000, 2, true, kept, {}},
        {0x1000, 5, false, whole, {}},
        {0x4000, 5, true, withOuter, {}},
        {0x4000, 5, false, kept, {}},
        {0x2000, 0, true, kept, kept},
        {0x0000, 0, true, kept, {}},
        // The default plug-in's flags at its second frame: cleared, then the layer below's set.
        {0xC001, 1, true, {"32,32,48,64"}, {}},
        {0xE001, 1, true, {"32,32,48,64"}, {"32,32,48,64"}},
    };
    for (const Case& c : cases) {
        ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
        ref_ptr<IKDrawTarget> render = MakeTarget(64, 64);
        ref_ptr<IKDrawTarget> outer = MakeTarget(64, 64);
        e->SetRenderTarget(render.get());
        e->SetPlugin(new RecordingPlugin(c.flags));
        for (int32_t i = 0; i < c.drawnFrames; ++i) e->EndDraw();
        render->GetDirtyRects()->AddRect(&before);
        outer->GetDirtyRects()->AddRect(&outerRect);
        e->MergeDirtyRects(c.outer ? outer->GetDirtyRects() : nullptr);
        EXPECT_EQ(RectsOf(render->GetDirtyRects()), c.merged) << std::hex << c.flags << " " << c.drawnFrames;
        e->ResetDirtyRects();
        EXPECT_EQ(RectsOf(render->GetDirtyRects()), c.afterReset) << std::hex << c.flags;
    }
    // Without a plug-in the set is left alone.
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    ref_ptr<IKDrawTarget> render = MakeTarget(64, 64);
    e->SetRenderTarget(render.get());
    e->SetPlugin(nullptr);
    render->GetDirtyRects()->AddRect(&before);
    e->MergeDirtyRects(nullptr);
    e->ResetDirtyRects();
    EXPECT_EQ(RectsOf(render->GetDirtyRects()), kept);
}

// An effector in the root job's real frame pass, with painters that record what is drawn:
// "scene" fills the layer below, "over" (later in the traversal) the effector's own layer.
class EffectorFrameTest : public SceneFrameTest {
protected:
    // The rectangles a painter drew in the next frame.
    Strings Drawn(const std::string& name, uint32_t ms = 16) {
        log.clear();
        Frame(ms);
        Strings out;
        const std::string prefix = "draw:" + name + ":";
        for (const std::string& line : Logged(prefix)) out.push_back(line.substr(prefix.size()));
        return out;
    }
};

TEST_F(EffectorFrameTest, AttachmentMakesARenderTargetOfTheRootSize) {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    ref_ptr<RecordingPlugin> plugin(new RecordingPlugin(0xC001));
    e->SetPlugin(plugin.get());
    e->EndDraw();
    root->AddChild(e.get(), 5);
    EXPECT_EQ(e->GetRenderTarget(), nullptr);
    Frame();
    ASSERT_NE(e->GetRenderTarget(), nullptr);
    EXPECT_EQ(e->GetRenderTarget()->GetSize()[0], 800);
    EXPECT_EQ(e->GetRenderTarget()->GetSize()[1], 600);
    EXPECT_EQ(e->GetWorldState()->width, 800);
    EXPECT_EQ(plugin->effector, e.get());
    EXPECT_EQ(Logged("plugin:attach").size(), 1u);
    // Not active yet (the plug-in did not make it so): no layer, no frame drawn.
    EXPECT_EQ(e->GetDrawnFrameCount(), 0);
    EXPECT_TRUE(Logged("plugin:update").empty());

    // The render target stays for a later attachment; the count starts again.
    IKDrawTarget* target = e->GetRenderTarget();
    e->SetActive(true);
    Frame();
    Frame();
    EXPECT_EQ(e->GetDrawnFrameCount(), 2);
    e->RemoveFromParent();
    Frame();
    EXPECT_EQ(Logged("plugin:detach").size(), 1u);
    root->AddChild(e.get(), 5);
    Frame();
    EXPECT_EQ(e->GetRenderTarget(), target);
    EXPECT_EQ(e->GetDrawnFrameCount(), 1);  // zeroed at attachment, then this frame
}

TEST_F(EffectorFrameTest, DefaultPluginLayerRedrawsWholeThenWhatChanged) {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    e->SetActive(true);
    root->AddChild(e.get(), 5);
    ref_ptr<Painter> over = Add(new Painter("over"), 6);
    over->SetSize(800, 600);
    ref_ptr<Painter> top = Add(new Painter("top"), 7);
    top->SetPosition(320, 256, 0);
    top->SetSize(32, 32);

    // First drawn frame: the whole render target.
    EXPECT_EQ(Drawn("over"), (Strings{"0,0,800,600"}));
    // Nothing changed: nothing drawn in either layer.
    EXPECT_EQ(Drawn("over"), Strings{});
    // A change below shows in both layers; a change in the effector's layer only in its own.
    mover->SetPosition(160, 64, 0);
    top->SetPosition(352, 256, 0);
    EXPECT_EQ(Drawn("over"), (Strings{"96,64,144,96", "160,64,208,96", "320,256,384,288"}));
    EXPECT_EQ(Logged("draw:scene:"), (Strings{"draw:scene:96,64,144,96", "draw:scene:160,64,208,96"}));

    // Frozen: the layer below is neither composed nor drawn, so only the effector's own layer
    // changes are drawn (after the one refresh frame).
    e->SetFrozen(true);
    Frame();
    mover->SetPosition(96, 64, 0);
    top->SetPosition(320, 256, 0);
    EXPECT_EQ(Drawn("over"), (Strings{"320,256,384,288"}));
    EXPECT_TRUE(Logged("draw:scene:").empty());
}

TEST_F(EffectorFrameTest, FrozenWithRefreshFreezesNothingForOneFrame) {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    e->SetActive(true);
    root->AddChild(e.get(), 5);
    Frame();
    e->SetFrozen(true);
    // The refresh frame still composes and draws the layer below; the next ones do not.
    mover->SetPosition(160, 64, 0);
    const Strings moved{"96,64,144,96", "160,64,208,96"};
    EXPECT_EQ(Drawn("scene"), moved);
    mover->SetPosition(96, 64, 0);
    EXPECT_EQ(Drawn("scene"), Strings{});
    EXPECT_EQ(Drawn("scene"), Strings{});
    e->SetFrozen(false);
    EXPECT_EQ(Drawn("scene"), moved);
}

TEST_F(EffectorFrameTest, UpdateFalseRemovesTheEffectorAtTheNextCommit) {
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    ref_ptr<RecordingPlugin> plugin(new RecordingPlugin(0x1001));
    e->SetPlugin(plugin.get());
    e->SetActive(true);
    root->AddChild(e.get(), 5);
    Frame();
    EXPECT_EQ(Logged("plugin:"), (Strings{"plugin:attach", "plugin:update", "plugin:prepare", "plugin:draw:0,0,800,600"}));

    plugin->keepRunning = false;
    log.clear();
    Frame();
    EXPECT_TRUE(e->HasParent());  // this frame still draws
    EXPECT_EQ(Logged("plugin:"), (Strings{"plugin:update", "plugin:prepare", "plugin:draw:0,0,800,600"}));
    log.clear();
    Frame();
    EXPECT_FALSE(e->HasParent());
    EXPECT_EQ(Logged("plugin:"), (Strings{"plugin:detach"}));
}

TEST_F(EffectorFrameTest, DefaultPluginCopiesTheSource) {
    ref_ptr<KestSpriteBox> backdrop = Add(new KestSpriteBox(), 2);
    backdrop->SetSize(800, 600);
    backdrop->SetColor(KestColor{0x20, 0x40, 0x60, 255});
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    e->SetActive(true);
    root->AddChild(e.get(), 5);
    Frame();
    IKBg* main = root->GetDrawTarget()->GetPicture();
    IKBg* layer = e->GetRenderTarget()->GetPicture();
    EXPECT_EQ(root->GetCurrentDrawTarget(), e->GetRenderTarget());
    for (const POINT p : {POINT{0, 0}, POINT{400, 300}, POINT{799, 599}}) {
        EXPECT_EQ(main->GetBits()[p.y * 800 + p.x] & 0xFFFFFF, 0x204060u);
        EXPECT_EQ(layer->GetBits()[p.y * 800 + p.x] & 0xFFFFFF, 0x204060u);
    }
}

TEST_F(EffectorFrameTest, MissingPicturesNeitherStopNorCrash) {
    // Without a source target an active effector skips the plug-in's Update and stays.
    ref_ptr<KestSpriteEffector> e(new KestSpriteEffector());
    ref_ptr<RecordingPlugin> plugin(new RecordingPlugin(0xC001));
    plugin->keepRunning = false;
    e->SetPlugin(plugin.get());
    e->SetActive(true);
    root->AddChild(e.get(), 5);
    Frame();
    log.clear();
    e->SetSourceTarget(nullptr);
    e->OnFrame();
    EXPECT_TRUE(Logged("plugin:update").empty());
    EXPECT_TRUE(e->HasParent());

    // Under a root without a draw target no render target is made and no layer opens.
    ref_ptr<KestRootJob> bare(new KestRootJob());
    ref_ptr<KestSpriteEffector> lone(new KestSpriteEffector());
    bare->AddChild(lone.get(), 1);
    bare->FramePass();
    ASSERT_EQ(lone->GetRoot(), bare.get());
    lone->SetActive(true);
    EXPECT_EQ(lone->GetRenderTarget(), nullptr);
    EXPECT_EQ(lone->GetFlags(), 1u);
    bare->FramePass();
    lone->BeginDraw();  // no pictures: the plug-in gets nulls and does nothing
    const RECT r{0, 0, 8, 8};
    lone->Draw(nullptr, lone->GetWorldState(), &r);
    bare->RemoveAllChildren();
}

}  // namespace
}  // namespace effector_test
