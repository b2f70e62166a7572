// A note's alpha and state along its flight and fade-out on the music position (without a
// picture manager every point is (0, 0), so only alpha and state are looked at here).
#include <gtest/gtest.h>

#include "minigame_fixture.h"

namespace {

using minigame_test::MinigameTest;

constexpr int32_t kTime = 10000;  // sets off at 7000

TEST_F(MinigameTest, AlphaAndStateAlongTheFlight) {
    ref_ptr<SnowBall> missed = Note(0, kTime);  // never pressed
    ref_ptr<SnowBall> early = Note(1, kTime);   // hit at d = -150 (better)
    const struct {
        int32_t position;
        bool pressLane1;
        int missed, early;  // alphas
        int missedState, earlyState;
    } frames[] = {
        {6999, false, 0, 0, 1, 1},      // t < 0: hidden
        {7000, false, 0, 0, 1, 1},      // t = 0
        {7001, false, 0, 0, 1, 1},      // 255 * 1 / 1000 truncates to 0
        {7500, false, 127, 127, 1, 1},  // along the ramp
        {7999, false, 254, 254, 1, 1},
        {8000, false, 255, 255, 1, 1},
        {9850, true, 255, 255, 1, 2},   // early hit: stays at 255 until its time
        {9999, false, 255, 255, 1, 2},
        {10000, false, 255, 255, 1, 2},  // d = 0
        {10200, false, 255, 204, 1, 2},  // 255 * (1 - 200 / 1000)
        {10300, false, 255, 178, 1, 2},  // no miss yet at d = 300
        {10301, false, 255, 178, 2, 2},  // the miss (this frame's flight drew it at 255)
        {10302, false, 177, 177, 2, 2},  // then it fades along its path
        {10999, false, 0, 0, 2, 2},
        {11000, false, 0, 0, 2, 2},      // d = 1000: alpha 0, not yet done
        {11001, false, 0, 0, 3, 3},      // after T + 1000: done
        {20000, false, 0, 0, 3, 3},
    };
    for (const auto& f : frames) {
        Frame(f.position, f.pressLane1 ? std::vector<uint32_t>{51} : std::vector<uint32_t>{});
        EXPECT_EQ(missed->GetBall()->GetAlpha(), f.missed) << f.position;
        EXPECT_EQ(early->GetBall()->GetAlpha(), f.early) << f.position;
        EXPECT_EQ(missed->GetState(), f.missedState) << f.position;
        EXPECT_EQ(early->GetState(), f.earlyState) << f.position;
    }
}

TEST_F(MinigameTest, NoteBelowThreeSecondsIsPartWayAtTheStart) {
    ref_ptr<SnowBall> note = Note(0, 1500);  // set off at -1500
    Frame(0);
    EXPECT_EQ(note->GetBall()->GetAlpha(), 255);
    EXPECT_EQ(note->GetState(), SnowBall::kFlying);
    ref_ptr<SnowBall> soon = Note(1, 2500);  // set off at -500
    Frame(0);
    EXPECT_EQ(soon->GetBall()->GetAlpha(), 127);
}

}  // namespace
