// The toolbar's auto-play and history windows on the game set-up: their slide in and out on
// the state clock, leaving the bar after "close", the auto-play buttons' requests, the history
// buttons' input values (the first pressed one only) and their enabled states from the enable
// node. The buttons' hover zoom is tested here too.
#include <gtest/gtest.h>

#include <string>

#include "game/toolbar_button.h"
#include "game/toolbar_windows.h"
#include "platform/headless.h"
#include "render/bg_mng.h"
#include "tests/game/window_fixture.h"

namespace {

using game_test::GameWindowTest;

class ToolbarWindowsTest : public GameWindowTest {
protected:
    // A holder the windows can leave.
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        holder = ref_ptr<KestSprite>(new KestSprite());
        Root()->AddChild(holder.get(), 40000);
        KestRunFrame();
    }
    void TearDown() override {
        holder->RemoveFromParent();
        KestRunFrame();
        holder.release();
        GameWindowTest::TearDown();
    }
    static int32_t X(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[0]); }
    // Runs the script's lines, then two frames: the input pass that sees the last line comes
    // after the jobs' frame work, which sees it on the next frame.
    static void Run(const std::string& script) {
        kp::headless::LoadScriptText(script);
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        KestRunFrame();
        KestRunFrame();
    }
    ref_ptr<KestSprite> holder;
};

TEST_F(ToolbarWindowsTest, SlideInAndOutByTheirDistance) {
    ref_ptr<AvgToolBarPanel> windows[] = {ref_ptr<AvgToolBarPanel>(new AvgAutoplayWin()),
                                          ref_ptr<AvgToolBarPanel>(new AvgHistoryWin())};
    const int32_t distance[] = {150, 280};
    for (int k = 0; k < 2; ++k) {
        AvgToolBarPanel* w = windows[k].get();
        const int32_t d = distance[k];
        EXPECT_FALSE(w->IsVisible());
        w->SetRestPosition(100.0f, 10.0f, 0.0f);
        holder->AddChild(w, 0);
        KestRunFrame();
        const struct {
            const char* state;
            int32_t t;
            int32_t dx;
            bool busy;
        } cases[] = {
            {"open", 0, d, true},    {"open", 100, d / 4, true},  {"open", 200, 0, true},   {"open", 201, 0, false},
            {"close", 0, 0, true},   {"close", 100, d * 3 / 4, true}, {"close", 200, d, true},
        };
        for (const auto& c : cases) {
            if (!w->IsBusy()) w->SetState(c.state);
            w->UpdateState(c.t);
            EXPECT_EQ(X(w), 100 + c.dx) << k << " " << c.state << " " << c.t;
            EXPECT_EQ(w->IsBusy(), c.busy) << k << " " << c.state << " " << c.t;
            EXPECT_TRUE(w->IsVisible());
        }
        // Past 200 ms of "close": hidden, idle, and out of the bar at the next step.
        w->UpdateState(201);
        EXPECT_FALSE(w->IsVisible());
        EXPECT_FALSE(w->IsBusy());
        KestRunFrame();
        EXPECT_FALSE(w->HasParent());
    }
}

TEST_F(ToolbarWindowsTest, AutoplayButtonsEndAutoplayOrOnlyTheWait) {
    ref_ptr<AvgAutoplayWin> w(new AvgAutoplayWin());
    holder->AddChild(w.get(), 0);
    KestRunFrame();
    ASSERT_EQ(w->GetButtonCount(), 2);
    player->ClearPendingRequest();
    w->GetButton(1)->SetOn(true);
    w->UpdateState(0);
    EXPECT_FALSE(w->GetButton(1)->IsOn());
    EXPECT_EQ(player->GetPendingRequest() != nullptr && *player->GetPendingRequest() != '\0', false);
    w->GetButton(0)->SetOn(true);
    w->GetButton(1)->SetOn(true);
    w->UpdateState(0);
    ASSERT_NE(player->GetPendingRequest(), nullptr);
    EXPECT_STREQ(player->GetPendingRequest(), "autoplay_end");
    EXPECT_FALSE(w->GetButton(0)->IsOn());
    EXPECT_TRUE(w->GetButton(1)->IsOn());  // only the first pressed button acts
    player->ClearPendingRequest();
    w->RemoveFromParent();
}

TEST_F(ToolbarWindowsTest, HistoryButtonsWriteTheInputsAndFollowTheEnableNode) {
    ref_ptr<AvgHistoryWin> w(new AvgHistoryWin());
    holder->AddChild(w.get(), 0);
    KestRunFrame();
    IKCDBNode* local = player->GetLocalNode();
    auto input = [&](const char* name) { return local->GetLong((std::string("/system/history/input/") + name).c_str())->Get(); };
    // Previous and next in one frame: previous only.
    w->GetButton(0)->SetOn(true);
    w->GetButton(3)->SetOn(true);
    w->UpdateState(0);
    EXPECT_EQ(input("prev"), 1);
    EXPECT_EQ(input("next"), 0);
    EXPECT_TRUE(w->GetButton(3)->IsOn());
    w->UpdateState(0);
    EXPECT_EQ(input("next"), 1);

    const struct {
        int32_t prev, next, voice;
        bool e0, e1, e2, e3;
    } cases[] = {
        {0, 0, 0, false, true, false, false},
        {1, 0, 1, true, true, true, false},
        {0, 1, 2, false, true, false, true},
    };
    for (const auto& c : cases) {
        local->GetLong("/system/history/enable/prev")->Set(c.prev);
        local->GetLong("/system/history/enable/next")->Set(c.next);
        local->GetLong("/system/history/enable/voice")->Set(c.voice);
        w->UpdateState(0);
        EXPECT_EQ(w->GetButton(0)->IsEnabled(), c.e0);
        EXPECT_EQ(w->GetButton(1)->IsEnabled(), c.e1);  // stop: never disabled
        EXPECT_EQ(w->GetButton(2)->IsEnabled(), c.e2);
        EXPECT_EQ(w->GetButton(3)->IsEnabled(), c.e3);
    }
    w->RemoveFromParent();
}

TEST_F(ToolbarWindowsTest, HoverZoomGrowsShrinksAndRegrowsFromOne) {
    ref_ptr<IKBg> buttons = KestLoadBg("pic/parts/toolbar/buttons.pgx", 5);
    ref_ptr<AvgToolBarButton> b(new AvgToolBarButton(buttons.get(), 0));
    b->SetPosition(100, 100, 0);
    holder->AddChild(b.get(), 0);
    // Keys are read from 200 ms on; the pointer starts away from the button.
    Run("+300 move 5 5\n");
    const std::string over = "+20 move 120 120\n+10 move 121 120\n";
    const std::string away = "+20 move 5 5\n";
    // Each step: the pointer's moves, then frames until ms more have passed.
    const struct {
        std::string moves;
        uint32_t ms;
        int32_t state;
        float minScale, maxScale;
    } steps[] = {
        {over, 0, AvgToolBarButton::kGrowing, 1.0f, 1.5f},
        {"", 60, AvgToolBarButton::kGrown, 1.66f, 1.66f},
        {away, 0, AvgToolBarButton::kShrinking, 1.3f, 1.66f},
        {"", 30, AvgToolBarButton::kShrinking, 1.05f, 1.6f},
        {over, 0, AvgToolBarButton::kGrowing, 1.0f, 1.5f},  // regrows from 1.0
        {away, 0, AvgToolBarButton::kRest, 1.0f, 1.0f},     // focus lost while growing: rest at once
    };
    int i = 0;
    for (const auto& s : steps) {
        if (!s.moves.empty()) Run(s.moves);
        const uint32_t start = kp::headless::Now();
        while (kp::headless::Now() - start < s.ms) KestRunFrame();
        EXPECT_EQ(b->GetZoomState(), s.state) << "step " << i;
        EXPECT_GE(b->GetZoomScale(), s.minScale) << "step " << i;
        EXPECT_LE(b->GetZoomScale(), s.maxScale) << "step " << i;
        ++i;
    }
    // Grown, then away: back at rest 100 ms later.
    Run(over);
    Run("+60 move 121 121\n");
    Run(away);
    const uint32_t start = kp::headless::Now();
    while (kp::headless::Now() - start < 130) KestRunFrame();
    EXPECT_EQ(b->GetZoomState(), AvgToolBarButton::kRest);
    EXPECT_EQ(b->GetZoomScale(), 1.0f);
    b->RemoveFromParent();
}

}  // namespace
