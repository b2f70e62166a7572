// The root job's input pass: the mouse hit with its barrier and swallow flags, focus following
// a moving mouse, the first pick, navigation records and the direction search, lock and scope
// bits in the dispatch, and the focus, scope and capture operations.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "fake_sprites.h"

using fake::Calls;
using Strings = std::vector<std::string>;
using Nav = KestUISprite::KeyNavigation;

namespace {

constexpr uint32_t kUI = 0x1001;

class InputPassTest : public fake::RootTest {
protected:
    void SetUp() override {
        RootTest::SetUp();
        if (HasFatalFailure()) return;
        mouse = new fake::Mouse();
        input = new fake::Input();
        root->SetMouseAndInput(mouse.get(), input.get());
        const RECT view{0, 0, 800, 600};
        const RECT screen{0, 0, 800, 600};
        root->SetRects(&view, &screen);
    }

    // An interface sprite at (x, y) of w x h under parent (the root by default), navigable by
    // searches unless told otherwise.
    ref_ptr<fake::Sprite> Add(const char* name, int32_t x, int32_t y, int32_t w, int32_t h, bool navigable = true,
                              uint32_t flags = kUI, KestJob* parent = nullptr) {
        ref_ptr<fake::Sprite> s(new fake::Sprite(name, flags));
        s->Place(x, y, w, h);
        if (navigable) s->Navigable();
        (parent ? parent : static_cast<KestJob*>(root.get()))->AddChild(s.get(), order++);
        return s;
    }

    void MoveMouse(int32_t x, int32_t y) {
        mouse->position = POINT{x, y};
        mouse->moved = true;
    }
    void RestMouse() { mouse->moved = false; }

    void Pass() {
        fake::calls.clear();
        root->FramePass();
        input->ReleaseAll();
        mouse->moved = false;
    }

    std::string Focus() {
        KestJob* f = root->GetFocusSprite();
        return f ? static_cast<fake::Sprite*>(f)->Name() : "-";
    }

    ref_ptr<fake::Mouse> mouse;
    ref_ptr<fake::Input> input;
    int32_t order = 0;
};

}  // namespace

TEST_F(InputPassTest, TopMostOverlapGetsTheHitAndASwallowerStopsIt) {
    auto s1 = Add("S1", 0, 0, 100, 100, false);
    auto s2 = Add("S2", 50, 50, 100, 100, false);
    MoveMouse(60, 60);
    Pass();
    EXPECT_EQ(Focus(), "S2");
    EXPECT_EQ(Calls("got:"), Strings{"got:S2"});
    EXPECT_EQ(mouse->idleResets, 1);  // a focus without navigation keeps the cursor awake

    MoveMouse(20, 20);
    Pass();
    EXPECT_EQ(Focus(), "S1");

    // A swallowing window above both: nothing is hit, and the mouse-focused sprite (it has no
    // navigation record) loses the focus.
    auto w = Add("W", 0, 0, 200, 200, false, 0x5001);
    MoveMouse(60, 60);
    Pass();
    EXPECT_EQ(Focus(), "-");
    EXPECT_EQ(Calls("lost:"), Strings{"lost:S1"});
    EXPECT_TRUE(Calls("got:").empty());
}

TEST_F(InputPassTest, RestingMouseDoesNotTakeAKeySetFocus) {
    auto a = Add("A", 100, 100, 50, 50);
    auto b = Add("B", 300, 100, 50, 50);
    mouse->position = POINT{110, 110};
    RestMouse();

    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "A");  // the first pick, no further move in that frame

    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "B");

    Pass();  // the mouse rests over A
    EXPECT_EQ(Focus(), "B");

    MoveMouse(111, 111);
    Pass();
    EXPECT_EQ(Focus(), "A");
}

TEST_F(InputPassTest, FirstPickTakesTheSmallestScoreOnScreen) {
    struct Candidate {
        const char* name;
        int32_t x, y, w, h;
        bool navigable, locked, visible;
    };
    struct Case {
        const char* name;
        std::vector<Candidate> sprites;
        const char* expected;
    };
    const Candidate p{"P", 100, 10, 20, 20, true, false, true};     // 100^2 + 10*10^2 = 11000
    const Candidate q{"Q", 10, 40, 20, 20, true, false, true};      // 100 + 16000
    const Candidate off{"O", -30, -2, 10, 10, true, false, true};   // both points off screen
    const Candidate locked{"K", 0, 0, 10, 10, true, true, true};
    const Candidate noNav{"N", 1, 1, 10, 10, false, false, true};
    const Candidate hidden{"H", 2, 2, 10, 10, true, false, false};
    const Candidate corner{"T", -5, -5, 10, 10, true, false, true};  // far corner on screen: 25 + 250
    const Candidate twinA{"T1", 40, 40, 10, 10, true, false, true};
    const Candidate twinB{"T2", 40, 40, 10, 10, true, false, true};
    const Case cases[] = {
        {"excluded sprites are passed over", {q, p, off, locked, noNav, hidden}, "P"},
        {"the far corner puts a sprite on screen", {p, corner}, "T"},
        {"equal scores: the top-most", {twinA, twinB}, "T2"},
        {"nothing to pick", {off, noNav}, "-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ref_ptr<fake::Sprite>> sprites;
        for (const Candidate& s : c.sprites) {
            sprites.push_back(Add(s.name, s.x, s.y, s.w, s.h, s.navigable));
            sprites.back()->SetInputLock(s.locked);
            sprites.back()->SetVisible(s.visible);
        }
        Pass();
        input->Press(KestRootJob::kActionDown);
        Pass();
        EXPECT_EQ(Focus(), c.expected);
        root->RemoveAllChildren();
    }
}

TEST_F(InputPassTest, NavigationRecordUnderTheLeftKey) {
    auto l = Add("L", 100, 300, 50, 50);
    auto r = Add("R", 500, 300, 50, 50);
    auto u = Add("U", 300, 100, 50, 50);
    auto d = Add("D", 300, 500, 50, 50);
    auto s = Add("S", 300, 300, 50, 50);
    struct Case {
        intptr_t left;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "L"}, {-2, "L"}, {-3, "R"}, {-4, "U"}, {-5, "D"},
        {0, "S"},   // no move to the left
        {-7, "S"},  // names no sprite
        {reinterpret_cast<intptr_t>(static_cast<KestUISprite*>(d.get())), "D"},
    };
    Pass();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left);
        s->Navigable(Nav{c.left, 0, 0, 0, 0});
        ASSERT_EQ(root->SetFocusSprite(s.get()), S_OK);
        input->Press(KestRootJob::kActionLeft);
        Pass();
        EXPECT_EQ(Focus(), c.expected);
    }
    // A direction without a field (right is 0 here) does nothing, even with a key pressed.
    s->Navigable(Nav{-1, 0, 0, 0, 0});
    root->SetFocusSprite(s.get());
    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "S");
}

TEST_F(InputPassTest, DirectionSearch) {
    auto f = Add("F", 300, 300, 50, 50);
    auto u = Add("U", 300, 100, 50, 50);
    auto d = Add("D", 310, 500, 50, 50);
    auto l = Add("L", 100, 290, 50, 50);
    auto r = Add("R", 500, 300, 50, 50);
    struct Case {
        uint32_t action;
        const char* expected;
    };
    const Case cases[] = {{KestRootJob::kActionUp, "U"},
                          {KestRootJob::kActionDown, "D"},
                          {KestRootJob::kActionLeft, "L"},
                          {KestRootJob::kActionRight, "R"}};
    Pass();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        root->SetFocusSprite(f.get());
        input->Press(c.action);
        Pass();
        EXPECT_EQ(Focus(), c.expected);
    }
}

TEST_F(InputPassTest, NarrowerConeWinsOverANearerDiagonal) {
    auto f = Add("F", 300, 300, 50, 50);
    auto x = Add("X", 400, 400, 50, 50);  // nearer, but only inside the cone of slope 1
    auto y = Add("Y", 700, 300, 50, 50);  // straight to the right
    Pass();
    root->SetFocusSprite(f.get());
    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "Y");

    // Without Y the wider cone finds X.
    y->RemoveFromParent();
    Pass();
    root->SetFocusSprite(f.get());
    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "X");
}

TEST_F(InputPassTest, EqualDistanceTieKeepsTheTopMost) {
    // Both candidates are 5 off the focus centre line after the quarter-height allowance.
    for (bool upperFirst : {true, false}) {
        SCOPED_TRACE(upperFirst);
        auto f = Add("F", 100, 100, 20, 20);
        auto first = Add(upperFirst ? "C1" : "C2", 200, upperFirst ? 90 : 110, 20, 20);
        auto second = Add(upperFirst ? "C2" : "C1", 200, upperFirst ? 110 : 90, 20, 20);
        Pass();
        root->SetFocusSprite(f.get());
        input->Press(KestRootJob::kActionRight);
        Pass();
        EXPECT_EQ(Focus(), static_cast<fake::Sprite*>(second.get())->Name());
        root->RemoveAllChildren();
    }
}

TEST_F(InputPassTest, LockAndScopeBits) {
    auto s = Add("S", 0, 0, 100, 100);
    auto k = Add("K", 0, 0, 100, 100);
    k->SetInputLock(true);
    auto x = Add("X", 200, 0, 50, 50);
    x->SetEnabled(false);
    auto p = Add("P", 400, 0, 100, 100);
    auto c = Add("C", 10, 10, 20, 20, true, kUI, p.get());  // at (410, 10) on screen

    // The locked sprite on top is passed over by the hit; it still gets its input.
    MoveMouse(50, 50);
    Pass();
    EXPECT_EQ(Focus(), "S");
    EXPECT_EQ(Calls("input:"), (Strings{"input:C:0:keys", "input:P:0:keys", "input:X:2:keys", "input:K:1:keys",
                                        "input:S:0:keys"}));

    // A scope drops a focus outside it; outside sprites get bit 1 and are not hit.
    root->SetFocusScope(p.get());
    EXPECT_EQ(Focus(), "-");
    MoveMouse(50, 50);
    Pass();
    EXPECT_EQ(Focus(), "-");
    EXPECT_EQ(Calls("input:"), (Strings{"input:C:0:keys", "input:P:0:keys", "input:X:3:keys", "input:K:1:keys",
                                        "input:S:1:keys"}));
    EXPECT_EQ(root->SetFocusSprite(s.get()), E_FAIL);
    EXPECT_EQ(root->SetFocusSprite(c.get()), S_OK);
    MoveMouse(450, 50);
    Pass();
    EXPECT_EQ(Focus(), "P");
    root->SetFocusScope(nullptr);
    EXPECT_EQ(Focus(), "P");
}

TEST_F(InputPassTest, InvisibleBarrierPassesHitsAndSearchesButStillTakesTheFocus) {
    auto s = Add("S", 0, 0, 100, 100);
    auto r = Add("R", 300, 0, 100, 100);
    auto b = Add("B", 0, 0, 800, 600, false, 0x3001);
    b->SetVisible(false);
    Pass();

    MoveMouse(50, 50);
    Pass();
    EXPECT_EQ(Calls("got:"), Strings{"got:S"});
    EXPECT_EQ(Focus(), "-");  // the barrier above the focus took it away in the dispatch

    root->SetFocusSprite(s.get());
    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Calls("got:"), Strings{"got:R"});

    // Visible, the barrier stops the hit walk.
    b->SetVisible(true);
    Pass();
    MoveMouse(50, 50);
    Pass();
    EXPECT_TRUE(Calls("got:").empty());
}

TEST_F(InputPassTest, BarrierBelowTheFocusKeepsIt) {
    auto b = Add("B", 0, 0, 800, 600, false, 0x3001);
    auto s = Add("S", 0, 0, 100, 100);
    Pass();
    ASSERT_EQ(root->SetFocusSprite(s.get()), S_OK);
    Pass();
    EXPECT_EQ(Focus(), "S");
}

TEST_F(InputPassTest, FocusRefusals) {
    auto s = Add("S", 0, 0, 10, 10);
    auto hidden = Add("H", 0, 0, 10, 10);
    hidden->SetVisible(false);
    auto locked = Add("K", 0, 0, 10, 10);
    locked->SetInputLock(true);
    ref_ptr<fake::Sprite> plain(new fake::Sprite("P", 3));
    root->AddChild(plain.get(), 100);
    ref_ptr<fake::Sprite> outside(new fake::Sprite("O", kUI));
    Pass();

    EXPECT_EQ(root->SetFocusSprite(hidden.get()), E_FAIL);
    EXPECT_EQ(root->SetFocusSprite(locked.get()), E_FAIL);
    EXPECT_EQ(root->SetFocusSprite(outside.get()), E_FAIL);  // not in this tree
    EXPECT_EQ(root->SetFocusSprite(plain.get()), E_FAIL);    // not an interface sprite
    EXPECT_TRUE(Calls("got:").empty());

    ASSERT_EQ(root->SetFocusSprite(s.get()), S_OK);
    fake::calls.clear();
    ASSERT_EQ(root->SetFocusSprite(s.get()), S_OK);
    EXPECT_EQ(fake::calls, (Strings{"lost:S", "got:S"}));
}

TEST_F(InputPassTest, CapturePinsTheFocus) {
    auto s1 = Add("S1", 0, 0, 100, 100);
    auto s2 = Add("S2", 200, 0, 100, 100);
    auto locked = Add("K", 400, 0, 100, 100);
    locked->SetInputLock(true);
    Pass();

    EXPECT_EQ(root->SetCaptureSprite(locked.get()), E_FAIL);
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
    ASSERT_EQ(root->SetCaptureSprite(s1.get()), S_OK);
    EXPECT_EQ(Focus(), "S1");
    EXPECT_EQ(root->SetFocusSprite(s2.get()), S_OK);  // accepted, nothing changes
    EXPECT_EQ(root->SetFocusSprite(nullptr), S_OK);
    EXPECT_EQ(Focus(), "S1");
    EXPECT_EQ(root->SetCaptureSprite(s2.get()), E_FAIL);
    EXPECT_EQ(root->SetCaptureSprite(s1.get()), S_OK);

    MoveMouse(250, 50);
    Pass();
    EXPECT_EQ(Focus(), "S1");

    // Leaving the tree hands back both the capture and the focus.
    s1->RemoveFromParent();
    Pass();
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
    EXPECT_EQ(Focus(), "-");

    ASSERT_EQ(root->SetCaptureSprite(s2.get()), S_OK);
    EXPECT_EQ(root->SetCaptureSprite(nullptr), S_OK);
    EXPECT_EQ(root->SetFocusSprite(nullptr), S_OK);
    EXPECT_EQ(Focus(), "-");
}

TEST_F(InputPassTest, ModalMenuShieldsWhatLiesBelowItsItems) {
    auto s = Add("S", 0, 0, 400, 400);
    Pass();
    ASSERT_EQ(root->SetFocusSprite(s.get()), S_OK);

    // A modal menu (0x7001) is a barrier: its own items lie above it and stay reachable.
    auto menu = Add("M", 100, 100, 200, 200, false, 0x7001);
    auto item = Add("I", 10, 10, 50, 20, true, kUI, menu.get());  // at (110, 110) on screen
    MoveMouse(50, 50);  // over S only
    Pass();
    EXPECT_EQ(Focus(), "-");  // the barrier above the focus took it
    EXPECT_TRUE(Calls("got:").empty());

    MoveMouse(120, 115);
    Pass();
    EXPECT_EQ(Focus(), "I");
    EXPECT_EQ(Calls("input:"), (Strings{"input:I:0:keys", "input:M:0:-", "input:S:0:keys"}));

    // Keys search among the items only: the barrier ends the search before S.
    input->Press(KestRootJob::kActionDown);
    Pass();
    EXPECT_EQ(Focus(), "I");
}

TEST_F(InputPassTest, FirstPickOfATransformedSpriteUsesItsTopLeftOnly) {
    // Without a matrix the far corner (x0 + w, y0 + h) would put the sprite on screen.
    auto m = Add("M", 0, 0, 10, 10);
    const float corners[4][3] = {{-20.5f, 5.0f, 0}, {30.0f, 5.0f, 0}, {-20.5f, 40.0f, 0}, {30.0f, 40.0f, 0}};
    std::memcpy(m->Local().corners, corners, sizeof(corners));
    m->Local().matrixFlag = 1;
    auto p = Add("P", 300, 300, 10, 10);
    Pass();
    input->Press(KestRootJob::kActionDown);
    Pass();
    EXPECT_EQ(Focus(), "P");

    // On screen by its top-left corner, the transformed sprite scores by it: 1 + 10 * 25.
    root->SetFocusSprite(nullptr);
    const float inside[4][3] = {{1.9f, 5.5f, 0}, {30.0f, 5.5f, 0}, {1.9f, 40.0f, 0}, {30.0f, 40.0f, 0}};
    std::memcpy(m->Local().corners, inside, sizeof(inside));
    Pass();
    input->Press(KestRootJob::kActionDown);
    Pass();
    EXPECT_EQ(Focus(), "M");
}

TEST_F(InputPassTest, SearchPassesOverSwallowersAndLockedSprites) {
    auto f = Add("F", 100, 100, 50, 50);
    auto far = Add("R", 500, 100, 50, 50);
    auto locked = Add("K", 300, 100, 50, 50);
    locked->SetInputLock(true);
    auto swallower = Add("W", 200, 100, 50, 50, true, 0x5001);  // nearest, above the others
    Pass();
    ASSERT_EQ(root->SetFocusSprite(f.get()), S_OK);
    input->Press(KestRootJob::kActionRight);
    Pass();
    EXPECT_EQ(Focus(), "R");
}

TEST_F(InputPassTest, MouseSetFocusStaysWhileTheMouseRestsOverAnotherSprite) {
    auto s1 = Add("S1", 0, 0, 100, 100, false);
    auto s2 = Add("S2", 200, 0, 100, 100, false);
    MoveMouse(50, 50);
    Pass();
    ASSERT_EQ(Focus(), "S1");

    // Resting over S2: a sprite is hit, so the focus without navigation is kept.
    mouse->position = POINT{250, 50};
    RestMouse();
    Pass();
    EXPECT_EQ(Focus(), "S1");

    // Resting over nothing: the focus without navigation goes.
    mouse->position = POINT{500, 500};
    Pass();
    EXPECT_EQ(Focus(), "-");
    EXPECT_EQ(Calls("lost:"), Strings{"lost:S1"});
}
