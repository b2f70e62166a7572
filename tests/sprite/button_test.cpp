// Buttons by scripted mouse and keys through the real mouse, input and root job: push,
// toggle and momentary buttons frame by frame, cancels by moving off, by the cancel key and
// by losing the foreground, a disabled button with the focus, the look, and an unknown type.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless.h"
#include "platform/text.h"
#include "sprite/ui_button.h"
#include "widget_fixture.h"

namespace sprite_test {
namespace {

class RecButton : public KestBasicButton {
public:
    RecButton(KestSpriteParts* parts, int32_t type, bool changeOnRelease)
        : KestBasicButton(parts, type, changeOnRelease) {}
    void OnButtonFocused() override { log.push_back("focused"); }
    void OnButtonUnfocused() override { log.push_back("unfocused"); }
    void OnPress() override { log.push_back("press"); }
    void OnRelease(bool cancelled) override { log.push_back(cancelled ? "release:1" : "release:0"); }
    void OnToggle() override { log.push_back("toggle"); }
    // Shows a given flag word (the look's table).
    void Show(int32_t flags) {
        flags_word_ = flags;
        UpdateLook();
    }
    std::string Name() const { return "button"; }
};

class ButtonTest : public WidgetTest {
public:
    // A button of 80 x 30 at (100, 100), reachable by keys.
    ref_ptr<RecButton> Make(int32_t type, bool changeOnRelease) {
        parts = ref_ptr<RecParts>(new RecParts(80, 30));
        ref_ptr<RecButton> b = Add(new RecButton(parts.get(), type, changeOnRelease));
        b->SetPosition(100, 100, 0);
        KestUISprite::KeyNavigation nav{-1, -1, -1, -1, 0};
        b->SetKeyNavigation(&nav);
        Frame();
        return b;
    }
    void Run(KestUIButton* b, const std::vector<FrameRow>& rows) {
        RunRows(rows, [b] { return b->GetButtonFlags(); });
    }
    ref_ptr<RecParts> parts;
};

TEST_F(ButtonTest, PushButtonChangesOnceAtTheFirstPress) {
    ref_ptr<RecButton> b = Make(KestUIButton::kPush, false);
    Run(b.get(), {
                     {"+0 move 120 110\n", 0x1010, "focused"},
                     {"+0 button left down\n", 0x4113, "press,toggle"},
                     {"+0 button left up\n", 0x211, "release:0"},
                     {"+0 button left down\n", 0x113, "press"},
                     {"+0 button left up\n", 0x211, "release:0"},
                     {"", 0x11, ""},
                 });
    EXPECT_TRUE(b->IsOn());
    EXPECT_EQ(parts->last, "on|focus");
}

TEST_F(ButtonTest, ToggleChangingOnReleaseFlipsAtTheClick) {
    ref_ptr<RecButton> b = Make(KestUIButton::kToggle, true);
    Run(b.get(), {
                     {"+0 move 120 110\n", 0x1010, "focused"},
                     {"+0 button left down\n", 0x112, "press"},
                     {"+0 button left up\n", 0x4211, "release:0,toggle"},
                     {"+0 button left down\n", 0x113, "press"},
                     {"+0 button left up\n", 0x4210, "release:0,toggle"},
                 });
    EXPECT_TRUE(b->IsOff());
}

// A momentary button fires on the frame after the press, without waiting for the release,
// and shows on for exactly one frame.
TEST_F(ButtonTest, MomentaryByMouseAndByKey) {
    ref_ptr<RecButton> b = Make(KestUIButton::kMomentary, false);
    Run(b.get(), {
                     {"+0 move 120 110\n", 0x1010, "focused"},
                     {"+0 button left down\n", 0x4113, "press,toggle"},
                     {"", 0x210, "release:0"},
                     {"+0 button left up\n", 0x10, ""},
                     {"+0 key return down\n", 0x4113, "press,toggle"},
                     {"", 0x210, "release:0"},
                     {"+0 key return up\n", 0x10, ""},
                 });
    EXPECT_EQ(root->GetCaptureSprite(), nullptr);
}

TEST_F(ButtonTest, CancelsEndThePressWithoutAClick) {
    struct Case {
        const char* name;
        bool byKey;
        std::vector<FrameRow> rows;  // after the press
    };
    const Case cases[] = {
        // Held by the capture, the button keeps the focus while the pointer is off it.
        {"moved off, released", false, {{"+0 move 300 300\n", 0x12, ""}, {"+0 button left up\n", 0x610, "release:1"}}},
        {"cancel key while confirm is held", true, {{"+0 key escape down\n", 0x610, "release:1"}}},
        {"foreground lost while held", false, {{"+0 focus out\n", 0x610, "release:1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ref_ptr<RecButton> b = Make(KestUIButton::kToggle, true);
        if (c.byKey) {
            ASSERT_EQ(b->SetFocus(), S_OK);
            Run(b.get(), {{"", 0x1010, "focused"}, {"+0 key return down\n", 0x112, "press"}});
        } else {
            Run(b.get(), {{"+0 move 120 110\n", 0x1010, "focused"}, {"+0 button left down\n", 0x112, "press"}});
        }
        EXPECT_EQ(root->GetCaptureSprite(), b.get());
        Run(b.get(), c.rows);
        EXPECT_TRUE(b->IsOff());
        EXPECT_EQ(root->GetCaptureSprite(), nullptr);
        Script("+0 key return up\n+0 key escape up\n+0 button left up\n+0 focus in\n+0 move 700 500\n");
        Frame();
        b->RemoveFromParent();
        Frame();
    }
}

TEST_F(ButtonTest, DisabledButtonWithTheFocusTakesTheConfirmKey) {
    ref_ptr<RecButton> b = Make(KestUIButton::kPush, false);
    ASSERT_EQ(b->SetFocus(), S_OK);
    Frame();
    b->SetEnabled(false);
    Run(b.get(), {
                     {"", 0x14, ""},
                     {"+0 key return down\n", 0x4117, "press,toggle"},
                     {"+0 key return up\n", 0x215, "release:0"},
                 });
    EXPECT_EQ(parts->last, "on|disable");
}

TEST_F(ButtonTest, LookStateByFlags) {
    ref_ptr<RecButton> b = Make(KestUIButton::kPush, false);
    // The cell is the one the pattern look shows for the state in its next frame.
    const struct {
        int32_t flags;
        const char* state;
        int32_t cell;
    } cases[] = {
        {0x0, "off", 0},          {0x1, "on", 1},           {0x2, "on", 1},  {0x10, "off|focus", 2},
        {0x11, "on|focus", 3},    {0x14, "off|disable", 4}, {0x8, "off", 0}, {0x1F, "on|disable", 5},
    };
    for (const auto& c : cases) {
        b->Show(c.flags);
        EXPECT_EQ(parts->last, c.state) << Hex(c.flags);
        parts->OnFrame();
        EXPECT_EQ(parts->GetShownCell(), c.cell) << Hex(c.flags);
    }
    EXPECT_TRUE(parts->HasState("on") && parts->HasState("disable"));
    // Without parts the look does nothing; SetParts takes the parts' size.
    ref_ptr<RecButton> bare(new RecButton(nullptr, KestUIButton::kPush, false));
    bare->Show(0x11);
    EXPECT_EQ(bare->GetParts(), nullptr);
    ref_ptr<RecParts> other(new RecParts(20, 10));
    bare->SetParts(other.get());
    EXPECT_EQ(other->last, "off");
    EXPECT_EQ(bare->GetSize()[0], 20);
    EXPECT_EQ(other->GetParent(), bare.get());
    bare->SetParts(nullptr);
    EXPECT_FALSE(other->HasParent());
}

// An unknown type warns once (a box every frame would freeze the game), keeps running and
// never changes the on state.
TEST_F(ButtonTest, UnknownTypeWarnsOnce) {
    kp::headless::ClearMessageBoxes();
    ref_ptr<RecButton> b = Make(7, false);
    Run(b.get(), {
                     {"+0 move 120 110\n", 0x1010, "focused"},
                     {"+0 button left down\n", 0x112, "press"},
                     {"+0 button left up\n", 0x210, "release:0"},
                     {"", 0x10, ""},
                 });
    ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(kp::headless::MessageBoxes()[0].text, kp::Lit("ボタンタイプが異常"));
    EXPECT_TRUE(b->IsOff());
}

// SetOn calls OnToggle on a change to on, and for a toggle button on every change.
TEST_F(ButtonTest, SetOnHooks) {
    const struct {
        int32_t type;
        const char* hooks;
    } cases[] = {{KestUIButton::kPush, "toggle"}, {KestUIButton::kToggle, "toggle,toggle"}};
    for (const auto& c : cases) {
        ref_ptr<RecButton> b(new RecButton(nullptr, c.type, false));
        log.clear();
        b->SetOn(true);
        b->SetOn(true);
        b->SetOn(false);
        EXPECT_EQ(Joined(), c.hooks);
        EXPECT_TRUE(b->IsOff());
    }
}

}  // namespace
}  // namespace sprite_test
