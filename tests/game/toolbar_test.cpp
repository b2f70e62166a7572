// The toolbar on the game set-up: its construction from the demo's layout for a bottom and a
// top bar, the slide by the pointer, pinned and suppressed, the enabled states, the buttons and
// function keys with their requests, the volume steps and the sound and pin toggles, and the
// tips. Pointer and keys come from scripted input on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "game/toolbar.h"
#include "game/ui_events.h"
#include "platform/headless.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_toolbar.h"

namespace {

using game_test::GameWindowTest;

class ToolbarTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        AvgSetUiEventSink([this](const std::string& line) { events.push_back(line); });
        Script("+300 move 400 300\n");  // keys are read from 200 ms on; the pointer mid-screen
    }
    void TearDown() override {
        AvgSetUiEventSink(nullptr);
        if (bar.get() != nullptr) bar->RemoveFromParent();
        KestRunFrame();
        bar.release();
        GameWindowTest::TearDown();
    }
    IKCDBNode* Global() { return player->GetGlobalNode(); }
    void Make() {
        if (bar.get() != nullptr) {
            bar->RemoveFromParent();
            KestRunFrame();
        }
        bar = ref_ptr<AvgToolBar>(new AvgToolBar());
        Root()->AddChild(bar.get(), 40000);
        KestRunFrame();
    }
    static void Script(const std::string& text) {
        kp::headless::LoadScriptText(text);
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        KestRunFrame();
    }
    static void Frames(uint32_t ms) {
        const uint32_t start = kp::headless::Now();
        while (kp::headless::Now() - start < ms) KestRunFrame();
    }
    int32_t Y() { return static_cast<int32_t>(bar->GetPosition()[1]); }
    std::string Pending() {
        const char* p = player->GetPendingRequest();
        return p != nullptr ? p : "";
    }

    ref_ptr<AvgToolBar> bar;
    std::vector<std::string> events;
};

TEST_F(ToolbarTest, BuiltFromTheLayoutAtTheBottomOrTheTop) {
    const struct {
        const char* position;
        int32_t cell;
        int32_t shownY, hiddenY;
        int32_t originY;  // 40 at the bottom: the zoom grows away from the edge
    } cases[] = {{"bottom", 0, 536, 600, kDemoToolButtonSize}, {"", 0, 536, 600, kDemoToolButtonSize}, {"up", 1, 0, -64, 0}};
    for (const auto& c : cases) {
        Global()->GetString("/config/screen/toolbar_position")->Set(c.position);
        Make();
        EXPECT_EQ(bar->GetShownPosition()[0], 0);
        EXPECT_EQ(bar->GetShownPosition()[1], c.shownY) << c.position;
        EXPECT_EQ(bar->GetHiddenPosition()[1], c.hiddenY) << c.position;
        EXPECT_EQ(bar->GetFace()->GetSize()[1], 64);
        for (int32_t n = 0; n < AvgToolBar::kButtons; ++n) {
            KestBasicButton* b = bar->GetButton(n);
            const KestDemoRect r = KestDemoToolButton(n);
            EXPECT_EQ(static_cast<int32_t>(b->GetPosition()[0]), r.left) << n;
            EXPECT_EQ(static_cast<int32_t>(b->GetPosition()[1]), r.top - kDemoBarBottom.top) << n;
            int32_t ox = 0, oy = 0;
            b->GetOriginXY(&ox, &oy);
            EXPECT_EQ(ox, kDemoToolButtonSize / 2);
            EXPECT_EQ(oy, c.originY) << c.position;
            EXPECT_STREQ(b->GetTipText(0), ("toolbar:" + std::to_string(n)).c_str());
            int32_t type = 0;
            uint8_t onRelease = 0;
            b->GetButtonType(&type, &onRelease);
            EXPECT_EQ(type, n == 1 || n == 12 ? KestUIButton::kToggle : KestUIButton::kPush) << n;
        }
        // No quick save yet: quick load is off from the start.
        EXPECT_FALSE(bar->GetButton(7)->IsEnabled());
        EXPECT_EQ(static_cast<int32_t>(bar->GetSlider()->GetPosition()[0]), kDemoToolVolume.left);
    }
}

TEST_F(ToolbarTest, SlidesInNearTheEdgeAndOutAfterHalfASecondAway) {
    Make();
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kHidden);
    EXPECT_EQ(Y(), 600);
    EXPECT_FALSE(bar->GetButton(12)->IsVisible());
    // Within 10 pixels of the shown bar's rectangle.
    events.clear();
    Script("+20 move 400 527\n");
    KestRunFrame();
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kSlidingIn);
    EXPECT_TRUE(bar->GetButton(12)->IsVisible());
    Frames(100);
    EXPECT_GT(Y(), 536);
    EXPECT_LT(Y(), 600 - 32);  // eased out: past half-way at half time
    Frames(120);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kShown);
    EXPECT_EQ(Y(), 536);
    // 30 pixels away: it stays 500 ms, then slides out over 300 ms.
    Script("+20 move 400 500\n");
    Frames(450);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kShown);
    Frames(100);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kSlidingOut);
    EXPECT_NE(bar->GetButton(0)->IsInputLocked(), 0);
    Frames(320);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kHidden);
    EXPECT_EQ(Y(), 600);
    EXPECT_EQ(events, (std::vector<std::string>{"toolbar sliding_in", "toolbar shown", "toolbar sliding_out", "toolbar hidden"}));
}

TEST_F(ToolbarTest, PinnedItComesAtOnceAndSuppressedItStaysAway) {
    Global()->GetString("/config/screen/toolbar_fix")->Set("fix");
    Make();
    EXPECT_TRUE(bar->IsFixed());
    EXPECT_TRUE(bar->GetButton(12)->IsOn());
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kSlidingIn);  // from the first frame, pointer away
    Frames(300);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kShown);
    Frames(1000);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kShown);
    // Requests off: out, buttons locked, and back by itself once they are on again.
    player->EnableRequests(false);
    KestRunFrame();
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kSlidingOut);
    Frames(400);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kHidden);
    for (int32_t n = 0; n < AvgToolBar::kButtons; ++n) EXPECT_NE(bar->GetButton(n)->IsInputLocked(), 0) << n;
    player->EnableRequests(true);
    Frames(300);
    EXPECT_EQ(bar->GetSlideState(), AvgToolBar::kShown);
    EXPECT_EQ(bar->GetButton(0)->IsInputLocked(), 0);
}

TEST_F(ToolbarTest, EnabledStatesFollowThePlayModes) {
    Make();
    IKCDBNode* settings = player->GetSettingsNode();
    IKCDBNode* local = player->GetLocalNode();
    // auto-play, history, replay, quick-saved -> buttons 0 and 4 to 11 (1, 2, 3, 12 always on).
    const struct {
        int32_t autoplay, history, replay, qsaved;
        const char* enabled;  // buttons 0, 4, 5, 6, 7, 8, 9, 10, 11 (1, 2, 3 and 12 always)
    } cases[] = {
        {0, 0, 0, 0, "111101011"},
        {0, 0, 0, 1, "111111011"},
        {1, 0, 0, 1, "111111101"},  // stop on, auto-play off
        {0, 1, 0, 1, "000000000"},
        {0, 0, 1, 1, "100001011"},
    };
    const int32_t buttons[] = {0, 4, 5, 6, 7, 8, 9, 10, 11};
    for (const auto& c : cases) {
        settings->GetLong("avg/auto_play/state")->Set(c.autoplay);
        local->GetLong("/system/history/active")->Set(c.history);
        player->SetVariable("%memory%", c.replay);
        Global()->GetLong("/quorvexil/system/qsaved")->Set(c.qsaved);
        KestRunFrame();
        std::string got;
        for (int32_t n : buttons) got += bar->GetButton(n)->IsEnabled() ? '1' : '0';
        EXPECT_EQ(got, c.enabled) << c.autoplay << c.history << c.replay << c.qsaved;
        for (int32_t n : {1, 2, 3, 12}) EXPECT_TRUE(bar->GetButton(n)->IsEnabled()) << n;
    }
    settings->GetLong("avg/auto_play/state")->Set(0);
    local->GetLong("/system/history/active")->Set(0);
    player->SetVariable("%memory%", 0);
}

TEST_F(ToolbarTest, ButtonsAndFunctionKeysPostTheirRequests) {
    Global()->GetLong("/quorvexil/system/qsaved")->Set(1);
    Make();
    const struct {
        int32_t n;
        const char* request;
    } cases[] = {{0, "system"}, {4, "save"}, {5, "load"}, {6, "qsave"}, {7, "qload"}, {8, "history"}, {10, "autoplay"}, {11, "skip_to_menu"}};
    for (const auto& c : cases) {
        player->ClearPendingRequest();
        bar->GetButton(c.n)->SetOn(true);
        KestRunFrame();
        EXPECT_EQ(Pending(), c.request) << c.n;
        EXPECT_FALSE(bar->GetButton(c.n)->IsOn()) << c.n;
        // The function key acts as the button, on the frame after.
        player->ClearPendingRequest();
        if (c.n == 6) continue;
        Script("+20 key f" + std::to_string(c.n + 1) + " down\n+20 key f" + std::to_string(c.n + 1) + " up\n");
        EXPECT_EQ(Pending(), c.request) << "F" << c.n + 1;
    }
    // F7 asks first and marks the quick save whatever the answer.
    Global()->GetLong("/quorvexil/system/qsaved")->Set(0);
    player->ClearPendingRequest();
    Script("+20 key f7 down\n+20 key f7 up\n");
    EXPECT_EQ(Pending(), "qsave");
    EXPECT_EQ(Global()->GetLong("/quorvexil/system/qsaved")->Get(), 1);
    // Stop: "autoplay_end", then "skip_to_menu_end" while skipping (the later post wins).
    player->ClearPendingRequest();
    player->GetSettingsNode()->GetLong("avg/auto_play/state")->Set(1);
    KestRunFrame();
    bar->GetButton(9)->SetOn(true);
    KestRunFrame();
    EXPECT_EQ(Pending(), "autoplay_end");
    player->GetSettingsNode()->GetLong("avg/auto_play/state")->Set(0);
    // A disabled button's key does nothing: stop without auto-play or skipping.
    player->ClearPendingRequest();
    Script("+20 key f10 down\n+20 key f10 up\n");
    EXPECT_EQ(Pending(), "");
}

TEST_F(ToolbarTest, VolumeStepsMuteAndPin) {
    IKCDBDataLong* master = Global()->GetLong("config/volume/master");
    IKCDBDataLong* mute = Global()->GetLong("config/volume/mute");
    master->Set(-3);
    mute->Set(1);
    Make();
    KestRunFrame();
    EXPECT_EQ(bar->GetSlider()->GetValueXInt(), -10);  // muted shows the bottom
    EXPECT_FALSE(bar->GetButton(1)->IsOn());           // sound off
    // A step unmutes from the stored volume.
    bar->GetButton(2)->SetOn(true);
    KestRunFrame();
    EXPECT_EQ(mute->Get(), 0);
    EXPECT_EQ(master->Get(), -4);
    KestRunFrame();
    EXPECT_EQ(bar->GetSlider()->GetValueXInt(), -4);
    EXPECT_TRUE(bar->GetButton(1)->IsOn());
    // The ends hold.
    for (const auto& [start, button, expected] : {std::tuple<int32_t, int32_t, int32_t>{-10, 2, -10}, {0, 3, 0}, {-5, 3, -4}}) {
        master->Set(start);
        KestRunFrame();
        bar->GetButton(button)->SetOn(true);
        KestRunFrame();
        EXPECT_EQ(master->Get(), expected) << start << " " << button;
    }
    // F2 toggles the sound button as a click would: the change writes the mute.
    Script("+20 key f2 down\n+20 key f2 up\n");
    KestRunFrame();
    EXPECT_EQ(mute->Get(), 1);
    EXPECT_EQ(bar->GetSlider()->GetValueXInt(), -10);
    Script("+20 key f2 down\n+20 key f2 up\n");
    KestRunFrame();
    EXPECT_EQ(mute->Get(), 0);
    // The pin, clicked on the shown bar, writes "fix", then "free".
    const KestDemoRect pin = KestDemoToolButton(12);
    const std::string x = std::to_string(pin.left + 20);
    for (const char* expected : {"fix", "free"}) {
        Script("+20 move " + x + " 560\n");
        Frames(300);
        // The root job gives hover focus only when the pointer moves over the shown bar.
        Script("+20 move " + x + " 561\n+20 button left down\n+20 button left up\n");
        KestRunFrame();
        KestRunFrame();
        EXPECT_STREQ(Global()->GetString("/config/screen/toolbar_fix")->Get(), expected);
        EXPECT_EQ(bar->IsFixed(), std::string(expected) == "fix");
    }
}

TEST_F(ToolbarTest, DraggingTheSliderWritesTheMasterVolumeAndUnmutes) {
    IKCDBDataLong* master = Global()->GetLong("config/volume/master");
    IKCDBDataLong* mute = Global()->GetLong("config/volume/mute");
    master->Set(-3);
    mute->Set(1);
    Global()->GetString("/config/screen/toolbar_fix")->Set("fix");
    Make();
    Frames(300);
    ASSERT_EQ(bar->GetSlider()->GetValueXInt(), -10);  // muted
    // The thumb from the left end to the track's right end.
    KestSprite* thumb = bar->GetSlider()->GetThumb();
    const int32_t x = static_cast<int32_t>(thumb->GetWorldState()->position[0]) + thumb->GetSize()[0] / 2;
    const int32_t y = static_cast<int32_t>(thumb->GetWorldState()->position[1]) + thumb->GetSize()[1] / 2;
    const std::string ys = " " + std::to_string(y) + "\n";
    Script("+20 move " + std::to_string(x) + ys + "+20 move " + std::to_string(x + 1) + ys + "+20 button left down\n+20 move " +
           std::to_string(x + 60) + ys + "+20 move " + std::to_string(kDemoToolVolume.right + 20) + ys + "+20 button left up\n");
    KestRunFrame();
    EXPECT_EQ(master->Get(), 0);
    EXPECT_EQ(mute->Get(), 0);
    EXPECT_EQ(bar->GetSlider()->GetValueXInt(), 0);
}

TEST_F(ToolbarTest, TipsFollowTheFocusFromTheNextFrame) {
    Global()->GetString("/config/screen/toolbar_fix")->Set("fix");
    Make();
    Frames(300);
    ToolbarTips* tips = bar->GetTips();
    // Over button 3: the tip shows on the frame after the focus arrives.
    const KestDemoRect r3 = KestDemoToolButton(3);
    kp::headless::LoadScriptText("+20 move " + std::to_string(r3.left + 20) + " 560\n");
    while (!bar->GetButton(3)->HasFocus()) KestRunFrame();
    KestRunFrame();  // the tip job sees the focus: the delay is stored, the tip still hidden
    EXPECT_EQ(tips->GetCurrentTip(), -1);
    EXPECT_EQ(tips->GetDelay(), 50);  // the tips were made (and so hidden) less than 1.5 s ago
    KestRunFrame();
    EXPECT_EQ(tips->GetCurrentTip(), 3);
    EXPECT_TRUE(tips->GetFace()->IsVisible());
    // Placed above the pointer.
    EXPECT_EQ(static_cast<int32_t>(tips->GetFace()->GetPosition()[1]), 560 - kDemoTipH);
    // Straight to button 4: switched at once.
    const KestDemoRect r4 = KestDemoToolButton(4);
    kp::headless::LoadScriptText("+20 move " + std::to_string(r4.left + 5) + " 560\n");
    while (!bar->GetButton(4)->HasFocus()) KestRunFrame();
    KestRunFrame();
    EXPECT_EQ(tips->GetCurrentTip(), 4);
    // Near the right edge the tip stays on the screen.
    const KestDemoRect r12 = KestDemoToolButton(12);
    Script("+20 move " + std::to_string(r12.left + 39) + " 560\n+20 move " + std::to_string(r12.left + 38) + " 560\n");
    KestRunFrame();
    EXPECT_EQ(tips->GetCurrentTip(), 12);
    EXPECT_LE(static_cast<int32_t>(tips->GetFace()->GetPosition()[0]) + kDemoTipW, 800);
    // Over a gap: hidden; back on a button soon after, the short delay.
    // (Beside the slider: a zoomed button reaches beyond its own rectangle.)
    const std::string gap = "+20 move 720 540\n";
    Script(gap);
    KestRunFrame();
    EXPECT_EQ(tips->GetCurrentTip(), -1);
    EXPECT_FALSE(tips->GetFace()->IsVisible());
    auto backTo4 = [&] {
        Script("+20 move " + std::to_string(r4.left + 20) + " 560\n");
        for (int i = 0; i < 5 && tips->GetCurrentTip() != 4; ++i) KestRunFrame();
        EXPECT_EQ(tips->GetCurrentTip(), 4);
    };
    backTo4();
    EXPECT_EQ(tips->GetDelay(), 50);
    // Hidden for more than 1.5 s: the long delay.
    Script(gap);
    KestRunFrame();
    EXPECT_EQ(tips->GetCurrentTip(), -1);
    Frames(1600);
    backTo4();
    EXPECT_EQ(tips->GetDelay(), 500);
    // Tip texts past 12 or negative show none.
    for (const char* text : {"toolbar:13", "toolbar:-1", "other:3"}) {
        bar->GetButton(4)->SetTipText(text);
        KestRunFrame();
        KestRunFrame();
        EXPECT_EQ(tips->GetCurrentTip(), -1) << text;
    }
}

}  // namespace
