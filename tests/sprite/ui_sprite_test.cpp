// KestUISprite by scripted input through the real mouse, input and root job: keyboard reach
// only with a navigation record, the enable and lock bits, equal search scores, the focus
// dropped before a release, and navigation records that name other sprites. Tips and the
// focus operations without a root are plain calls.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sprite_fixture.h"

namespace sprite_test {
namespace {

using Strings = std::vector<std::string>;
using Nav = KestUISprite::KeyNavigation;

class UISpriteTest : public SpriteFrameTest {
public:
    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        PassStartGate();
    }

    ref_ptr<Probe> AddProbe(const char* name, int32_t x, int32_t y, bool navigable = true) {
        ref_ptr<Probe> p = Add(new Probe(name, x, y, 50, 50), order_++);
        if (navigable) p->Navigable();
        return p;
    }

    // One frame with the key going down (its triggered state), one with it going up.
    void Press(const char* key) {
        Script(std::string("+0 key ") + key + " down\n+10 key " + key + " up\n");
        log.clear();
        Frame(5);
        Frame(10);
    }

    // Holds a sprite for the rest of the test (a parent drops children only it holds) and
    // returns its address as a navigation entry.
    intptr_t Keep(KestSprite* sprite) {
        kept_.emplace_back(sprite);
        return reinterpret_cast<intptr_t>(sprite);
    }

    int32_t order_ = 1;
    std::vector<ref_ptr<KestSprite>> kept_;
};

TEST_F(UISpriteTest, WithoutARecordArrowsNeverReachASprite) {
    ref_ptr<Probe> a = AddProbe("a", 100, 100);
    ref_ptr<Probe> b = AddProbe("b", 300, 100, false);
    Frame();
    Press("right");
    EXPECT_EQ(Focus(), "a");  // the first pick skips b
    Press("right");
    EXPECT_EQ(Focus(), "a");  // the search skips b
    // b gets its input calls, without the input object.
    EXPECT_EQ(Logged("input:b"), (Strings{"input:b:0:-", "input:b:0:-"}));
    EXPECT_EQ(Logged("input:a"), (Strings{"input:a:0:keys", "input:a:0:keys"}));

    // Alone, b is never focused by keys either.
    a->RemoveFromParent();
    Frame();
    root->SetFocusSprite(nullptr);
    Press("down");
    EXPECT_EQ(Focus(), "-");
    // The mouse still reaches it.
    Script("+0 move 320 120\n");
    Frame();
    EXPECT_EQ(Focus(), "b");
}

TEST_F(UISpriteTest, LockBitsReachOnInputWithoutMovingTheFocus) {
    ref_ptr<Probe> a = AddProbe("a", 100, 100);
    ref_ptr<Probe> b = AddProbe("b", 300, 100);
    Frame();
    EXPECT_EQ(a->SetFocus(), S_OK);
    EXPECT_TRUE(a->HasFocus());

    struct Case {
        const char* name;
        std::function<void()> change;
        bool enabled;
        int32_t locked;
        std::string input;
    };
    const Case cases[] = {
        {"disabled", [&] { a->SetEnabled(false); }, false, 0, "input:a:2:keys"},
        {"locked", [&] { a->SetInputLock(true); }, true, 1, "input:a:1:keys"},
        {"both", [&] { a->SetEnabled(false), a->SetInputLock(true); }, false, 1, "input:a:3:keys"},
        {"neither", [] {}, true, 0, "input:a:0:keys"},
    };
    for (const Case& c : cases) {
        a->SetEnabled(true);
        a->SetInputLock(false);
        c.change();
        EXPECT_EQ(a->IsEnabled(), c.enabled) << c.name;
        EXPECT_EQ(a->IsInputLocked(), c.locked) << c.name;
        log.clear();
        Frame();
        EXPECT_EQ(Focus(), "a") << c.name;
        EXPECT_EQ(Logged("input:a"), Strings{c.input}) << c.name;
    }

    // A disabled sprite is refused the focus; keys do not move onto it either.
    a->SetEnabled(true);
    b->SetEnabled(false);
    Frame();
    b->SetFocus();
    EXPECT_EQ(Focus(), "a");
    Press("right");
    EXPECT_EQ(Focus(), "a");
    b->SetEnabled(true);
    Frame();
    Press("right");
    EXPECT_EQ(Focus(), "b");
    EXPECT_TRUE(b->HasFocus());
    EXPECT_FALSE(a->HasFocus());
    b->KillFocus();
    EXPECT_EQ(Focus(), "-");
}

TEST_F(UISpriteTest, EqualScoresGoToTheTopMost) {
    struct Case {
        const char* name;
        bool withFocus;
    };
    for (const Case& c : {Case{"first pick", false}, Case{"search to the right", true}}) {
        root->RemoveAllChildren();
        ref_ptr<Probe> from = AddProbe("from", 100, 250);
        ref_ptr<Probe> under = AddProbe("under", 300, 250);
        ref_ptr<Probe> over = AddProbe("over", 300, 250);
        if (!c.withFocus) from->SetVisible(false);
        Frame();
        if (c.withFocus) from->SetFocus();
        Press("right");
        EXPECT_EQ(Focus(), "over") << c.name;
    }
}

TEST_F(UISpriteTest, ReleasingTheFocusedSpriteDropsTheFocusFirst) {
    ref_ptr<Probe> a = AddProbe("a", 100, 100);
    a->SetFlags(KestUISprite::kFlagUI | KestSprite::kFlagDrawable | KestSprite::kFlagPaints);
    Frame();
    a->SetFocus();
    ASSERT_EQ(Focus(), "a");
    log.clear();
    a->RemoveFromParent();
    Frame();
    // Lost while the world state was still composed: before the states were reset.
    EXPECT_EQ(Logged("lost:"), Strings{"lost:a:composed"});
    EXPECT_EQ(Focus(), "-");
    EXPECT_EQ(a->GetWorldState()->target, nullptr);

    // Without reset the focus stays.
    ref_ptr<Probe> b = AddProbe("b", 100, 100);
    Frame();
    b->SetFocus();
    b->ReleaseDrawState(false);
    EXPECT_EQ(Focus(), "b");
    b->ReleaseDrawState(true);
    EXPECT_EQ(Focus(), "-");
}

TEST_F(UISpriteTest, RecordEntriesNameOnlySpritesOfThePass) {
    struct Case {
        const char* name;
        std::function<intptr_t(UISpriteTest&)> target;
        std::string focus;
    };
    const Case cases[] = {
        {"a live interface sprite",
         [](UISpriteTest& t) { return t.Keep(t.AddProbe("b", 600, 500).get()); }, "b"},
        {"a released sprite",
         [](UISpriteTest& t) {
             ref_ptr<Probe> b = t.AddProbe("b", 600, 500, false);
             t.Frame();
             b->RemoveFromParent();
             t.Frame();
             const intptr_t value = reinterpret_cast<intptr_t>(b.get());
             b.release();  // the last reference: the sprite is gone
             return value;
         },
         "a"},
        {"a plain sprite of the tree", [](UISpriteTest& t) { return t.Keep(t.Add(new KestSprite(), 5).get()); }, "a"},
        {"a stray negative value", [](UISpriteTest&) { return intptr_t(-9); }, "a"},
    };
    for (const Case& c : cases) {
        root->RemoveAllChildren();
        ref_ptr<Probe> a = AddProbe("a", 100, 100);
        const intptr_t value = c.target(*this);
        a->Navigable(Nav{0, value, 0, 0, 0});
        Frame();
        a->SetFocus();
        Press("right");
        EXPECT_EQ(Focus(), c.focus) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(UISprite, TipsByLevel) {
    ref_ptr<KestUISprite> s(new KestUISprite());
    EXPECT_EQ(s->GetFlags(), 0x1001u);
    EXPECT_EQ(s->GetKeyNavigation(), nullptr);
    EXPECT_EQ(s->GetTipText(0), nullptr);
    s->SetTipLevel(1);
    s->SetTipText("tip");
    struct Case {
        int32_t level;
        bool shown;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{-5, true}}) {
        const char* text = s->GetTipText(c.level);
        EXPECT_EQ(text != nullptr, c.shown) << c.level;
        if (text) {
            EXPECT_STREQ(text, "tip");
        }
    }
    s->SetTipText("");
    EXPECT_STREQ(s->GetTipText(1), "");  // an empty text is still a text
    s->SetTipText(nullptr);
    EXPECT_EQ(s->GetTipText(0), nullptr);

    // The tip object is held with a reference and shown by the same level rule.
    ref_ptr<KestSprite> object(new KestSprite());
    s->SetTipObject(object.get());
    EXPECT_EQ(s->GetTipObject(1), object.get());
    EXPECT_EQ(s->GetTipObject(2), nullptr);
    EXPECT_EQ(object->AddRef(), 3u);  // ours, the tip's, this call
    object->Release();
    s->SetTipObject(nullptr);
    EXPECT_EQ(s->GetTipObject(0), nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    object->Release();
}

TEST(UISprite, FocusCallsWithoutARootDoNothing) {
    ref_ptr<KestUISprite> s(new KestUISprite());
    EXPECT_EQ(s->SetFocus(), S_OK);
    EXPECT_FALSE(s->HasFocus());
    EXPECT_EQ(s->KillFocus(), S_OK);
    // The record is copied.
    Nav nav{1, 2, 3, 4, 5};
    s->SetKeyNavigation(&nav);
    nav.left = 99;
    ASSERT_NE(s->GetKeyNavigation(), nullptr);
    EXPECT_EQ(s->GetKeyNavigation()->left, 1);
    EXPECT_EQ(s->GetKeyNavigation()->flag, 5);
    s->SetKeyNavigation(nullptr);
    EXPECT_EQ(s->GetKeyNavigation(), nullptr);
}

}  // namespace
}  // namespace sprite_test
