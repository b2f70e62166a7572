// The popup menu on the game set-up: the frame's size from the window picture's margins and
// the switch to the small-cornered picture, the items' places and widths, the open and close
// fades, the preset focus, the cancel inputs, the choice and its lock, the highlight's size,
// place and rebuilds, and its blinking after a choice. The label fonts draw plain pictures of
// fixed metrics, so layouts are exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common_menu.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"

namespace {

using game_test::GameWindowTest;

class CommonMenuTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // A label "一" is 24 + 10 wide with its margins.
        BindLabelFonts();
        SettleInput();
    }

    // A menu of the labels (ids 0, 1, ... unless given) added under the root at 1000 and laid
    // out, at (100, 100).
    ref_ptr<AvgCommonMenu> Make(const std::vector<std::string>& labels, std::vector<int32_t> ids = {}) {
        ref_ptr<AvgCommonMenu> menu(new AvgCommonMenu());
        for (size_t i = 0; i < labels.size(); ++i)
            menu->AddItem(ids.empty() ? static_cast<int32_t>(i) : ids[i], kp::Lit(labels[i].c_str()));
        Root()->AddChild(menu.get(), 1000);
        menu->Layout();
        menu->SetPosition(100, 100, 0);
        return menu;
    }
    // Opens the menu and runs its first idle frame, which unlocks its input.
    void Open(AvgCommonMenu* menu) {
        menu->SetState("open");
        while (menu->IsBusy()) KestRunFrame();
        KestRunFrame();
    }
    static std::vector<KestBasicButton*> Buttons(AvgCommonMenu* menu) {
        std::vector<KestBasicButton*> out;
        for (const auto& item : menu->GetItems()) out.push_back(item.button.get());
        return out;
    }
    // Runs the script line by line, one frame each and a few after; counts the frames with
    // the cancel flag.
    static int32_t RunCountingCancels(AvgCommonMenu* menu, const std::string& script) {
        kp::headless::LoadScriptText(script);
        int32_t cancels = 0;
        for (int i = 0; i < 200 && kp::headless::ScriptLinesLeft() > 0; ++i) {
            KestRunFrame();
            cancels += menu->IsCancelled() ? 1 : 0;
        }
        for (int i = 0; i < 3; ++i) {
            KestRunFrame();
            cancels += menu->IsCancelled() ? 1 : 0;
        }
        return cancels;
    }
    static std::string Click(int32_t x, int32_t y) {
        // The root job gives hover focus only when the pointer moves: nudge it, then press.
        return "+20 move " + std::to_string(x) + " " + std::to_string(y) + "\n+20 move " + std::to_string(x + 1) + " " +
               std::to_string(y) + "\n+20 button left down\n+20 button left up\n";
    }
    static int32_t X(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[0]); }
    static int32_t Y(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[1]); }
};

TEST_F(CommonMenuTest, FrameFromTheMarginsAndTheSmallCornersWhenTooSmall) {
    const std::string wide = "一二三四五";  // 5 x 24 + 10 = 130 wide, 30 high
    constexpr int32_t kWideMargins = kDemoCmnWindowW - (kDemoCmnWindowText.right - kDemoCmnWindowText.left);
    const struct {
        std::vector<std::string> labels;
        const char* picture;
        int32_t w, h;
    } cases[] = {
        // cmn_window.pgx: its "%text" margins across (30 + 30) and down (16 + 16); corners need
        // 120 x 48.
        {{wide, "一"}, "pic/parts/common/cmn_window.pgx", 130 + kWideMargins, 2 * 30 + 32},
        // Too narrow for its corners: cmn_window2.pgx, margins 8 + 8 both ways.
        {{"一", "二"}, "pic/parts/common/cmn_window2.pgx", 34 + 16, 2 * 30 + 16},
        // No items: the margins alone.
        {{}, "pic/parts/common/cmn_window2.pgx", 16, 16},
    };
    for (const auto& c : cases) {
        ref_ptr<AvgCommonMenu> menu = Make(c.labels);
        EXPECT_EQ(menu->GetWindowPictureName(), c.picture) << c.labels.size();
        EXPECT_EQ(menu->GetSize()[0], c.w) << c.labels.size();
        EXPECT_EQ(menu->GetSize()[1], c.h) << c.labels.size();
        EXPECT_EQ(menu->GetWindowSprite()->GetSize()[0], c.w);
        // Items at (T.left, y) one below the other, every label as wide as the widest.
        const int32_t left = std::string(c.picture).find("window2") != std::string::npos ? 8 : kDemoCmnWindowText.left;
        int32_t y = std::string(c.picture).find("window2") != std::string::npos ? 8 : 16;
        for (KestBasicButton* b : Buttons(menu.get())) {
            EXPECT_EQ(X(b), left);
            EXPECT_EQ(Y(b), y);
            EXPECT_EQ(b->GetSize()[0], c.w - (c.picture == std::string("pic/parts/common/cmn_window.pgx") ? kWideMargins : 16));
            EXPECT_EQ(b->GetSize()[1], 30);
            y += 30;
        }
        menu->RemoveFromParent();
    }
    // The switch is kept: a later layout with a wide list stays on cmn_window2.pgx.
    ref_ptr<AvgCommonMenu> menu = Make({"一"});
    menu->AddItem(1, kp::Lit(wide.c_str()));
    menu->AddItem(2, kp::Lit(wide.c_str()));
    menu->Layout();
    EXPECT_EQ(menu->GetWindowPictureName(), "pic/parts/common/cmn_window2.pgx");
    EXPECT_EQ(menu->GetSize()[0], 130 + 16);
    EXPECT_EQ(menu->GetSize()[1], 3 * 30 + 16);
    EXPECT_EQ(menu->GetItems().size(), 3u);
    menu->RemoveFromParent();
}

TEST_F(CommonMenuTest, OpenAndCloseFades) {
    ref_ptr<AvgCommonMenu> menu = Make({"一"});
    const struct {
        const char* state;
        int32_t t;
        int32_t alpha;
        bool busy;
    } cases[] = {
        {"open", 0, 0, true},     {"open", 50, 191, true},   {"open", 100, 255, false},
        {"close", 0, 255, true},  {"close", 99, 255, true},  {"close", 100, 255, true},
        {"close", 125, 63, true}, {"close", 150, 0, false},
    };
    for (const auto& c : cases) {
        if (!menu->IsBusy()) menu->SetState(c.state);
        if (c.state == std::string("close") && c.t == 0) menu->SetAlpha(255);
        menu->UpdateState(c.t);
        EXPECT_EQ(menu->GetAlpha(), c.alpha) << c.state << " " << c.t;
        EXPECT_EQ(menu->IsBusy(), c.busy) << c.state << " " << c.t;
        // Locked on every frame of a state, the last included; the next idle frame unlocks.
        EXPECT_NE(menu->IsInputLocked(), 0) << c.state << " " << c.t;
        if (!c.busy) {
            menu->UpdateState(0);
            EXPECT_EQ(menu->IsInputLocked(), 0) << c.state << " " << c.t;
        }
    }
    menu->RemoveFromParent();
}

TEST_F(CommonMenuTest, PresetFocusOnTheSecondIdleFrameOnce) {
    ref_ptr<AvgCommonMenu> menu = Make({"一", "二", "三"});
    menu->SetInitialFocus(1);
    Open(menu.get());
    const std::vector<KestBasicButton*> b = Buttons(menu.get());
    EXPECT_FALSE(b[1]->HasFocus());  // after the first idle frame
    KestRunFrame();                  // the second
    EXPECT_TRUE(b[1]->HasFocus());
    EXPECT_EQ(menu->GetFocusedId(), 1);
    Root()->SetFocusSprite(nullptr);
    for (int i = 0; i < 5; ++i) KestRunFrame();
    EXPECT_FALSE(b[1]->HasFocus());
    EXPECT_EQ(menu->GetFocusedId(), -1);
    // An id that no item has is ignored.
    ref_ptr<AvgCommonMenu> other = Make({"一"});
    other->SetInitialFocus(7);
    Open(other.get());
    for (int i = 0; i < 2; ++i) KestRunFrame();
    EXPECT_EQ(other->GetFocusedId(), -1);
    menu->RemoveFromParent();
    other->RemoveFromParent();
}

TEST_F(CommonMenuTest, CancelForOneFrameOnEscapeRightButtonOrAClickOutside) {
    ref_ptr<AvgCommonMenu> menu = Make({"一", "二"});
    Open(menu.get());
    const struct {
        const char* what;
        std::string script;
        int32_t cancels;
    } cases[] = {
        {"escape", "+20 key escape down\n+60 key escape up\n", 1},
        // Mouse buttons reach the window under the pointer.
        {"right", "+20 move 50 50\n+20 button right down\n+60 button right up\n", 1},
        {"left outside", Click(20, 20), 1},
        // Inside the frame's margin, on no item.
        {"left inside", Click(102, 102), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunCountingCancels(menu.get(), c.script), c.cancels) << c.what;
        EXPECT_EQ(menu->GetResult(), -1) << c.what;
    }
    menu->RemoveFromParent();
}

TEST_F(CommonMenuTest, AChoiceSetsTheResultLocksAndIgnoresASecondPress) {
    // Two items share id 5: either press reports 5, and the index (the highlight) is the later.
    ref_ptr<AvgCommonMenu> menu = Make({"一", "二", "三"}, {5, 5, 9});
    Open(menu.get());
    const std::vector<KestBasicButton*> b = Buttons(menu.get());
    // Item 0 of the frame at (100, 100): cmn_window2 margins 8.
    RunCountingCancels(menu.get(), Click(100 + 8 + 10, 100 + 8 + 10));
    EXPECT_EQ(menu->GetResult(), 5);
    EXPECT_TRUE(b[0]->IsOn());
    EXPECT_NE(menu->IsInputLocked(), 0);
    // The highlight follows the id's index entry: the second item.
    ASSERT_NE(menu->GetHighlightSprite(), nullptr);
    EXPECT_EQ(Y(menu->GetHighlightSprite()), Y(b[1]) - kDemoCmnSelectText.top + 6);
    RunCountingCancels(menu.get(), Click(100 + 8 + 10, 100 + 8 + 60 + 10));
    EXPECT_EQ(menu->GetResult(), 5);
    EXPECT_FALSE(b[2]->IsOn());
    // Cancels still report after a choice, and the result stays.
    EXPECT_EQ(RunCountingCancels(menu.get(), "+20 key escape down\n+60 key escape up\n"), 1);
    EXPECT_EQ(menu->GetResult(), 5);
    menu->RemoveFromParent();
}

TEST_F(CommonMenuTest, HighlightFitsTheFocusedItemAndIsRebuiltOnlyForANewSize) {
    ref_ptr<AvgCommonMenu> menu = Make({"一", "二", "三\n三"});
    Open(menu.get());
    const std::vector<KestBasicButton*> b = Buttons(menu.get());
    const RECT r{kDemoCmnSelectText.left, kDemoCmnSelectText.top, kDemoCmnSelectText.right, kDemoCmnSelectText.bottom};
    const struct {
        int32_t item;
        int32_t builds;
    } steps[] = {{0, 1}, {1, 1}, {2, 2}, {0, 3}};
    for (const auto& s : steps) {
        KestBasicButton* button = b[static_cast<size_t>(s.item)];
        button->SetFocus();
        KestRunFrame();
        KestSpriteBg* h = menu->GetHighlightSprite();
        ASSERT_NE(h, nullptr);
        EXPECT_TRUE(h->IsVisible());
        EXPECT_EQ(h->GetSize()[0], button->GetSize()[0] + kDemoCmnSelectW + r.left - r.right - 6) << s.item;
        EXPECT_EQ(h->GetSize()[1], button->GetSize()[1] + kDemoCmnSelectH + r.top - r.bottom - 10) << s.item;
        EXPECT_EQ(X(h), X(button) - r.left + 1) << s.item;
        EXPECT_EQ(Y(h), Y(button) - r.top + 6) << s.item;
        EXPECT_EQ(menu->GetHighlightBuilds(), s.builds) << s.item;
    }
    Root()->SetFocusSprite(nullptr);
    KestRunFrame();
    EXPECT_FALSE(menu->GetHighlightSprite()->IsVisible());
    menu->RemoveFromParent();
}

TEST_F(CommonMenuTest, TheHighlightBlinksAfterAChoice) {
    ref_ptr<AvgCommonMenu> menu = Make({"一", "二"});
    Open(menu.get());
    Buttons(menu.get())[1]->SetFocus();
    KestRunFrame();
    Buttons(menu.get())[1]->SetOn(true);
    KestRunFrame();  // the choice: the counter starts at 0
    ASSERT_EQ(menu->GetResult(), 1);
    const uint32_t start = kp::headless::Now();
    int32_t hidden = 0, shown = 0;
    while (kp::headless::Now() - start < 600) {
        const uint32_t before = kp::headless::Now() - start;
        KestRunFrame();
        const bool visible = menu->GetHighlightSprite()->IsVisible();
        // Away from the edges of each 150 ms half period the look is certain.
        const uint32_t phase = before % 150;
        if (phase < 20 || phase > 120) continue;
        const bool expected = (before / 150) % 2 == 1;
        EXPECT_EQ(visible, expected) << before;
        (visible ? shown : hidden) += 1;
    }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(shown, 0);
    menu->RemoveFromParent();
}

}  // namespace
