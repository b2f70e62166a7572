// The scenario window base: states run from the next frame, with elapsed time, and end when
// the subclass (or the base, for a state nobody handles) ends them.
#include <gtest/gtest.h>

#include <vector>

#include "game/sc_window.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

using ScWindowTest = sprite_test::SpriteFrameTest;

// Handles "wait" until 100 ms have passed; any other state goes to the base.
class TimedWindow : public KestScWindow {
public:
    void UpdateState(int32_t elapsed) override {
        seen.push_back(elapsed);
        finishSeen.push_back(IsFinishRequested());
        if (state_ != "wait") return KestScWindow::UpdateState(elapsed);
        if (elapsed >= 100 || IsFinishRequested()) EndState();
    }
    std::vector<int32_t> seen;
    std::vector<bool> finishSeen;
};

TEST_F(ScWindowTest, StatesRunFromTheNextFrameAndEnd) {
    Frame();
    ref_ptr<TimedWindow> w = Add(new TimedWindow());
    EXPECT_EQ(w->GetFlags(), 0x5001u);
    EXPECT_STREQ(w->GetState(), "");
    EXPECT_FALSE(w->IsBusy());

    Frame(30);
    w->seen.clear();
    w->SetState("wait");
    EXPECT_TRUE(w->IsBusy());
    Frame(30);  // the first call of a state gets 0
    Frame(60);
    Frame(60);
    EXPECT_EQ(w->seen, (std::vector<int32_t>{0, 60, 120}));
    EXPECT_FALSE(w->IsBusy());

    // Idle frames still call UpdateState, with 0; an unknown state ends in its first frame.
    w->seen.clear();
    Frame(30);
    w->SetState("mystery");
    Frame(30);
    EXPECT_EQ(w->seen, (std::vector<int32_t>{0, 0}));
    EXPECT_FALSE(w->IsBusy());
}

TEST_F(ScWindowTest, FinishFlagLastsUntilTheNextState) {
    Frame();
    ref_ptr<TimedWindow> w = Add(new TimedWindow());
    w->RequestFinish(3);
    Frame(30);
    EXPECT_TRUE(w->finishSeen.back());  // idle: the flag stays
    w->SetState("wait");
    Frame(30);
    EXPECT_FALSE(w->finishSeen.back());
    EXPECT_TRUE(w->IsBusy());
    w->RequestFinish(3);
    Frame(30);
    EXPECT_FALSE(w->IsBusy());
}

TEST_F(ScWindowTest, AStateSetWhileBusyWarnsAndKeepsTheElapsedTime) {
    Frame();
    ref_ptr<TimedWindow> w = Add(new TimedWindow());
    kp::headless::ClearMessageBoxes();
    w->SetState("wait");
    Frame(30);
    Frame(40);
    w->RequestFinish(3);
    w->SetState("wait");  // replaces the running state: the box, no restart, no finish
    ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(kp::headless::MessageBoxes()[0].text, kp::Lit("エフェクトの終了を待つ必要があります"));
    w->seen.clear();
    w->finishSeen.clear();
    Frame(40);
    EXPECT_EQ(w->seen, (std::vector<int32_t>{80}));
    EXPECT_EQ(w->finishSeen, (std::vector<bool>{false}));
    EXPECT_TRUE(w->IsBusy());
}

}  // namespace
