// The root job's frame pass with recording sprites: collection order, world-state arguments,
// layers opened by effectors (frozen and not), drawing per dirty rectangle, the dirty sets
// carried between frames, and the set-up operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "fake_sprites.h"

using fake::Calls;
using Strings = std::vector<std::string>;

namespace {

class RootJobTest : public fake::RootTest {
protected:
    RootJobTest() : RootTest("main0") {}

    ref_ptr<fake::Sprite> Add(KestJob* parent, const char* name, uint32_t flags, int32_t order = 0) {
        ref_ptr<fake::Sprite> sprite(new fake::Sprite(name, flags));
        parent->AddChild(sprite.get(), order);
        return sprite;
    }

    void Pass() {
        fake::calls.clear();
        root->FramePass();
    }
};

}  // namespace

TEST_F(RootJobTest, IsItsOwnRootAndNeverAChild) {
    EXPECT_EQ(root->GetRoot(), root.get());
    EXPECT_EQ(root->SetParent(nullptr, 0), E_FAIL);
    EXPECT_TRUE(root->IsEnabled());
}

TEST_F(RootJobTest, InitMakesTheMainTargetWhollyDirtyAndEmptySets) {
    ref_ptr<KestRootJob> fresh(new KestRootJob());
    EXPECT_EQ(fresh->GetTargetSize(), nullptr);
    EXPECT_EQ(fresh->GetCurrentDrawTarget(), nullptr);
    const int32_t size[2] = {320, 240};
    ASSERT_EQ(fresh->Init(size), S_OK);
    ASSERT_NE(fresh->GetDrawTarget(), nullptr);
    EXPECT_EQ(fresh->GetTargetSize()[0], 320);
    EXPECT_EQ(fresh->GetTargetSize()[1], 240);
    EXPECT_EQ(fake::Read(fresh->GetDrawTarget()->GetDirtyRects()), std::vector<RECT>{(RECT{0, 0, 320, 240})});
    ASSERT_NE(fresh->GetDirtyRects(), nullptr);
    EXPECT_EQ(fresh->GetDirtyRects()->GetCount(), 0);
    EXPECT_EQ(fresh->GetCurrentDrawTarget(), fresh->GetDrawTarget());
}

TEST(RootJobWithoutManager, InitFailsWithoutADrawTargetAndThePassOnlySteps) {
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {800, 600};
    EXPECT_TRUE(FAILED(root->Init(size)));
    EXPECT_EQ(root->GetDrawTarget(), nullptr);
    ref_ptr<fake::Sprite> a(new fake::Sprite("A", 3));
    root->AddChild(a.get(), 0);
    fake::calls.clear();
    EXPECT_EQ(root->FramePass(), S_OK);
    EXPECT_EQ(fake::calls, Strings{"step:A"});
}

TEST_F(RootJobTest, FramePassStepsUpdatesAndDrawsInOrder) {
    auto a = Add(root.get(), "A", 3, 0);
    auto b = Add(a.get(), "B", 3, 0);
    auto c = Add(root.get(), "C", 0x1001, 1);
    auto d = Add(root.get(), "D", 1, 2);
    a->Place(0, 0, 10, 10);
    b->Place(2, 2, 4, 4);
    b->parentWorld = a->GetWorldState();

    Pass();
    const Strings first = {
        "step:A", "step:B", "step:C", "step:D",                                         // collection
        "update:A:-:main0", "update:B:parent:main0", "update:C:-:main0", "update:D:-:main0",  // world states
        "input:C:0:-",                                                                  // input pass
        "clear:main0:0,0,800,600",                                                      // base layer
        "begin:A", "draw:A:0,0,800,600", "end:A", "begin:B", "draw:B:0,0,800,600", "end:B",
    };
    EXPECT_EQ(fake::calls, first);
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 0);  // the base layer's set is emptied
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), std::vector<RECT>{(RECT{0, 0, 800, 600})});

    // Nothing changed: the drawn sprites only get BeginDraw and EndDraw; the previous frame's
    // area is still presented once more.
    Pass();
    EXPECT_EQ(Calls("begin:").size() + Calls("end:").size(), 4u);
    EXPECT_TRUE(Calls("draw:").empty());
    EXPECT_TRUE(Calls("clear:").empty());
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), std::vector<RECT>{(RECT{0, 0, 800, 600})});
    Pass();
    EXPECT_EQ(root->GetDirtyRects()->GetCount(), 0);

    // Moving A changes A and B: their old and new areas are cleared and redrawn.
    a->Place(100, 40, 10, 10);
    Pass();
    EXPECT_EQ(Calls("clear:"), (Strings{"clear:main0:0,0,10,10", "clear:main0:100,40,110,50"}));
    EXPECT_EQ(Calls("draw:"), (Strings{"draw:A:0,0,10,10", "draw:A:100,40,110,50", "draw:B:0,0,10,10",
                                      "draw:B:100,40,110,50"}));
    const std::vector<RECT> moved = {{0, 0, 10, 10}, {100, 40, 110, 50}};
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), moved);
    // The next frame presents the union of its (empty) set and the previous frame's.
    Pass();
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), moved);
}

TEST_F(RootJobTest, ChildAddedDuringAStepIsSteppedInTheSamePass) {
    static ref_ptr<fake::Sprite> late;
    late = new fake::Sprite("L", 1);
    auto a = Add(root.get(), "A", 1);
    a->onFrame = [](fake::Sprite* self) {
        if (!late->HasParent()) self->AddChild(late.get(), 0);
    };
    auto b = Add(root.get(), "B", 1, 1);
    late->parentWorld = a->GetWorldState();
    Pass();
    EXPECT_EQ(Calls("step:"), (Strings{"step:A", "step:L", "step:B"}));
    EXPECT_EQ(Calls("update:"), (Strings{"update:A:-:main0", "update:L:parent:main0", "update:B:-:main0"}));
    late.release();
}

TEST_F(RootJobTest, EffectorOpensALayerThatHoldsEverythingCollectedAfterIt) {
    ref_ptr<fake::Target> fx(new fake::Target("fx", 800, 600));
    auto a = Add(root.get(), "A", 3, 0);
    ref_ptr<fake::Effector> e(new fake::Effector("E", fx.get(), 0x100009 | 2));
    root->AddChild(e.get(), 1);
    auto f = Add(e.get(), "F", 3);
    auto g = Add(root.get(), "G", 3, 2);
    f->parentWorld = e->GetWorldState();
    a->Place(0, 0, 10, 10);
    f->Place(20, 0, 10, 10);
    g->Place(40, 0, 10, 10);

    Pass();
    const Strings expected = {
        "step:A", "source:E:main0", "step:E", "step:F", "step:G",
        "update:A:-:main0",
        "merge:E:set", "update:E:-:fx", "update:F:parent:fx", "update:G:-:fx",
        "clear:main0:0,0,800,600", "begin:A", "draw:A:0,0,800,600", "end:A",
        // The effector's layer got the whole main area merged in; layers after the first are
        // not cleared to the clear colour.
        "begin:E", "draw:E:0,0,800,600", "end:E", "begin:F", "draw:F:0,0,800,600", "end:F",
        "begin:G", "draw:G:0,0,800,600", "end:G",
        "reset:E",
    };
    EXPECT_EQ(fake::calls, expected);
    EXPECT_EQ(root->GetCurrentDrawTarget(), fx.get());
    EXPECT_EQ(fx->GetDirtyRects()->GetCount(), 0);

    // Only G moves: its areas go to the effector's target; A's layer stays clean.
    g->Place(60, 0, 10, 10);
    Pass();
    EXPECT_EQ(Calls("draw:"), (Strings{"draw:E:40,0,70,10", "draw:F:40,0,70,10", "draw:G:40,0,70,10"}));
    // Presented one frame later, once the whole first frame has left the union.
    Pass();
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), std::vector<RECT>{(RECT{40, 0, 70, 10})});
}

TEST_F(RootJobTest, EffectorAsLastDrawableIsPresentedAndAnEmptyBaseLayerStillClears) {
    ref_ptr<fake::Target> fx(new fake::Target("fx", 800, 600));
    ref_ptr<fake::Effector> e(new fake::Effector("E", fx.get(), 0x100009 | 2));
    root->AddChild(e.get(), 0);
    Pass();
    EXPECT_EQ(fake::calls, (Strings{"source:E:main0", "step:E", "merge:E:set", "update:E:-:fx",
                                    "clear:main0:0,0,800,600", "begin:E", "draw:E:0,0,800,600", "end:E",
                                    "reset:E"}));
    EXPECT_EQ(root->GetCurrentDrawTarget(), fx.get());
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 0);
}

TEST_F(RootJobTest, FreezingEffectorStopsTheLayersBelowForOneFrameAtATime) {
    ref_ptr<fake::Target> fx(new fake::Target("fx", 800, 600));
    auto a = Add(root.get(), "A", 3, 0);
    a->Place(0, 0, 10, 10);
    ref_ptr<fake::Effector> e(new fake::Effector("E", fx.get(), 0x100009 | 2 | 4));
    root->AddChild(e.get(), 1);

    Pass();
    // The base layer is neither updated nor drawn, only begun and ended; its set is kept. The
    // effector's own layer has nothing dirty, so it is only begun and ended too.
    EXPECT_EQ(fake::calls, (Strings{"step:A", "source:E:main0", "step:E", "merge:E:null", "update:E:-:fx",
                                    "begin:A", "end:A", "begin:E", "end:E"}));
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 1);

    // The next frame without flag 4 updates and draws them again.
    e->SetFlags(0x100009 | 2);
    Pass();
    EXPECT_EQ(Calls("update:A"), Strings{"update:A:-:main0"});
    EXPECT_EQ(Calls("merge:"), Strings{"merge:E:set"});
    EXPECT_EQ(Calls("draw:A"), Strings{"draw:A:0,0,800,600"});
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 0);
}

TEST_F(RootJobTest, WithoutDrawablesTheMainTargetIsClearedAndReportedEveryFrame) {
    ref_ptr<KestJob> plain(new KestJob());
    root->AddChild(plain.get(), 0);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        Pass();
        EXPECT_EQ(fake::calls, Strings{"clear:main0:0,0,800,600"});
        EXPECT_EQ(main->GetDirtyRects()->GetCount(), 1);  // not emptied
        EXPECT_EQ(fake::Read(root->GetDirtyRects()), std::vector<RECT>{(RECT{0, 0, 800, 600})});
    }
    // Once something is drawn, the base layer takes over and empties the set.
    auto a = Add(root.get(), "A", 3, 1);
    Pass();
    EXPECT_EQ(Calls("clear:"), Strings{"clear:main0:0,0,800,600"});
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 0);
}

TEST_F(RootJobTest, SetDrawTarget) {
    auto a = Add(root.get(), "A", 3);
    Pass();
    // The same target only changes the clear flag: nothing becomes dirty.
    root->SetDrawTarget(main.get(), false);
    Pass();
    EXPECT_TRUE(Calls("draw:").empty());
    a->Place(5, 5, 5, 5);
    Pass();
    EXPECT_TRUE(Calls("clear:").empty());
    EXPECT_EQ(Calls("draw:"), Strings{"draw:A:5,5,10,10"});

    // A new target starts wholly dirty.
    ref_ptr<fake::Target> other(new fake::Target("main1", 800, 600));
    root->SetDrawTarget(other.get(), true);
    EXPECT_EQ(root->GetDrawTarget(), other.get());
    Pass();
    EXPECT_EQ(Calls("clear:"), Strings{"clear:main1:0,0,800,600"});
}

TEST_F(RootJobTest, TargetTypeSelectsThePasses) {
    auto a = Add(root.get(), "A", 3);
    auto c = Add(root.get(), "C", 0x1001, 1);
    struct Case {
        int32_t type;
        bool updates;
        bool draws;
    };
    const Case cases[] = {{1, true, true}, {2, true, false}, {0, false, false}, {7, false, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        main->type = k.type;
        main->GetDirtyRects()->AddRect(nullptr);
        Pass();
        EXPECT_EQ(!Calls("update:").empty(), k.updates);
        EXPECT_EQ(!Calls("begin:").empty(), k.draws);
        EXPECT_EQ(Calls("input:"), Strings{"input:C:0:-"});
    }
    // A disabled root job only steps its tree.
    main->type = 1;
    root->SetEnabled(false);
    Pass();
    EXPECT_EQ(fake::calls, (Strings{"step:A", "step:C"}));
}

TEST_F(RootJobTest, RemoveAllChildrenDetachesEverything) {
    auto a = Add(root.get(), "A", 3);
    auto b = Add(a.get(), "B", 0x1001);
    auto c = Add(root.get(), "C", 0x1001, 1);
    a->MarkPersistent();
    Pass();
    ASSERT_EQ(root->SetFocusSprite(c.get()), S_OK);
    root->SetFocusScope(root.get());
    root->SetEnabled(false);
    fake::calls.clear();
    EXPECT_EQ(root->RemoveAllChildren(), S_OK);
    EXPECT_FALSE(root->IsEnabled());  // the remembered state comes back
    KestJobEnumHandle h = root->BeginEnum();
    EXPECT_EQ(root->NextEnum(h), nullptr);
    root->EndEnum(h);
    for (fake::Sprite* s : {a.get(), b.get(), c.get()}) {
        SCOPED_TRACE(s->Name());
        EXPECT_EQ(s->GetRoot(), nullptr);
    }
    EXPECT_FALSE(a->HasParent());
    EXPECT_FALSE(c->HasParent());
    EXPECT_EQ(root->GetFocusSprite(), nullptr);
    EXPECT_EQ(Calls("lost:"), Strings{"lost:C"});
    EXPECT_EQ(Calls("release:"), Strings{"release:A:reset"});
}

TEST_F(RootJobTest, MouseInputAndRects) {
    IKMouse* mouseOut = reinterpret_cast<IKMouse*>(uintptr_t{0x10});
    IKInput* inputOut = reinterpret_cast<IKInput*>(uintptr_t{0x20});
    root->GetMouseAndInput(&mouseOut, &inputOut);
    EXPECT_EQ(mouseOut, reinterpret_cast<IKMouse*>(uintptr_t{0x10}));  // untouched
    EXPECT_EQ(inputOut, reinterpret_cast<IKInput*>(uintptr_t{0x20}));

    ref_ptr<fake::Mouse> mouse(new fake::Mouse());
    ref_ptr<fake::Input> input(new fake::Input());
    root->SetMouseAndInput(mouse.get(), input.get());
    const RECT view{10, 20, 1034, 788};
    const RECT screen{0, 0, 800, 600};
    root->SetRects(&view, &screen);
    EXPECT_EQ(mouse->mappings, 1);
    EXPECT_EQ(mouse->view, view);
    EXPECT_EQ(mouse->screen, screen);
    RECT v{}, s{};
    root->GetRects(&v, &s);
    EXPECT_EQ(v, view);
    EXPECT_EQ(s, screen);

    root->GetMouseAndInput(&mouseOut, &inputOut);
    EXPECT_EQ(mouseOut, mouse.get());
    EXPECT_EQ(inputOut, input.get());
    mouseOut->Release();
    inputOut->Release();
}

TEST_F(RootJobTest, RegisteredUnderItsClassIdentifier) {
    ref_ptr<KestRootJob> made;
    EXPECT_EQ(KestCreateInstance<KestRootJob>(CLSID_KestRootJob, made), S_OK);
    EXPECT_NE(made.get(), nullptr);
}

TEST_F(RootJobTest, SecondEffectorFreezesEveryLayerBelowIt) {
    // Base layer {A}, layer of E1 {E1 (not drawn), B}, layer of E2 {E2, C}; E2 freezes both.
    ref_ptr<fake::Target> fx1(new fake::Target("fx1", 800, 600));
    ref_ptr<fake::Target> fx2(new fake::Target("fx2", 800, 600));
    auto a = Add(root.get(), "A", 3, 0);
    ref_ptr<fake::Effector> e1(new fake::Effector("E1", fx1.get(), 0x100009));
    root->AddChild(e1.get(), 1);
    auto b = Add(root.get(), "B", 3, 2);
    ref_ptr<fake::Effector> e2(new fake::Effector("E2", fx2.get(), 0x100009 | 2 | 4));
    root->AddChild(e2.get(), 3);
    auto c = Add(root.get(), "C", 3, 4);
    c->Place(10, 10, 10, 10);

    Pass();
    EXPECT_EQ(fake::calls, (Strings{
                               "step:A", "source:E1:main0", "step:E1", "step:B", "source:E2:fx1", "step:E2", "step:C",
                               // Only the top layer is composed; what lies below is frozen.
                               "merge:E2:null", "update:E2:-:fx2", "update:C:-:fx2",
                               // Frozen layers: drawn sprites are only begun and ended (E1 is not drawn).
                               "begin:A", "end:A", "begin:B", "end:B",
                               "begin:E2", "draw:E2:10,10,20,20", "end:E2", "begin:C", "draw:C:10,10,20,20", "end:C",
                               "reset:E2",
                           }));
    EXPECT_EQ(root->GetCurrentDrawTarget(), fx2.get());
    EXPECT_EQ(main->GetDirtyRects()->GetCount(), 1);  // kept for the frame that thaws it
    EXPECT_EQ(fake::Read(root->GetDirtyRects()), std::vector<RECT>{(RECT{10, 10, 20, 20})});

    // Thawed: every layer is composed again and each effector merges the set of the layer below.
    e2->SetFlags(0x100009 | 2);
    Pass();
    EXPECT_EQ(Calls("merge:"), (Strings{"merge:E1:set", "merge:E2:set"}));
    EXPECT_EQ(Calls("update:"), (Strings{"update:A:-:main0", "update:E1:-:fx1", "update:B:-:fx1", "update:E2:-:fx2",
                                         "update:C:-:fx2"}));
    EXPECT_EQ(Calls("draw:A"), Strings{"draw:A:0,0,800,600"});
    EXPECT_EQ(Calls("draw:C"), Strings{"draw:C:0,0,800,600"});
    EXPECT_EQ(Calls("reset:"), (Strings{"reset:E1", "reset:E2"}));
}

TEST_F(RootJobTest, EffectorFlagsAreReadOncePerFrameEvenWithDrawableChildren) {
    // Reading an effector's flags consumes its pending refresh, so the world-state pass takes
    // the parent's flag word from the collection instead of asking again.
    ref_ptr<fake::Target> fx(new fake::Target("fx", 800, 600));
    ref_ptr<fake::Effector> e(new fake::Effector("E", fx.get(), 0x100009 | 2));
    root->AddChild(e.get(), 0);
    auto f = Add(e.get(), "F", 3);
    auto g = Add(f.get(), "G", 3);
    f->parentWorld = e->GetWorldState();
    g->parentWorld = f->GetWorldState();
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        e->flagReads = 0;
        Pass();
        EXPECT_EQ(e->flagReads, 1);
        EXPECT_EQ(Calls("update:"), (Strings{"update:E:-:fx", "update:F:parent:fx", "update:G:parent:fx"}));
    }
}
