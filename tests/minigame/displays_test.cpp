// The gauge and its pace, the score roll and its saturation, the stock balls and the marks.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "minigame_fixture.h"

namespace {

using minigame_test::MinigameTest;

TEST_F(MinigameTest, GaugeClampsAndShownGaugePace) {
    const struct {
        int from, delta, to;
    } adds[] = {{199, 3, 200}, {1, -2, 0}, {51, 1, 52}, {0, INT_MIN, 0}, {200, INT_MAX, 200}};
    for (const auto& a : adds) {
        ref_ptr<ZB_Score> s(new ZB_Score(a.from, false));
        s->AddGauge(a.delta);
        EXPECT_EQ(s->GetGauge(), a.to) << a.from << " " << a.delta;
    }
    // With 10 ms frames the shown gauge moves one unit each 110 ms (a step needs more than
    // 100 ms, and the rest is dropped): 0 to 51 takes 5610 ms.
    int ms = 0;
    while (score->GetShownGauge() < 51 && ms < 10000) {
        Frame(0);
        ms += 10;
    }
    EXPECT_EQ(ms, 5610);
    Frame(0);
    EXPECT_EQ(score->GetShownGauge(), 51);
}

TEST_F(MinigameTest, ScoreRollsTowardsTheTotal) {
    ZB_ScoreNum* num = score->GetScoreNum();
    score->AddScore(180 * 9999);
    int frames = 0;
    while (num->GetShown() < num->GetTotal() && frames < 100) {
        Frame(0);
        ++frames;
    }
    EXPECT_EQ(frames, 25);  // 24 steps of 73917 and the final snap
    EXPECT_EQ(num->GetShown(), 1799820);
    // The total saturates and never falls.
    score->AddScore(INT32_MAX);
    EXPECT_EQ(num->GetTotal(), INT32_MAX);
    score->AddScore(-5);
    EXPECT_EQ(num->GetTotal(), INT32_MAX);
    const struct {
        int32_t value;
        int n;
        int digit;
    } digits[] = {{1799820, 0, 0}, {1799820, 1, 2}, {1799820, 6, 1}, {1799820, 9, 0}, {INT32_MAX, 9, 2}, {INT32_MAX, 0, 7}};
    for (const auto& d : digits) EXPECT_EQ(ZbDigit(d.value, d.n), d.digit) << d.value << " " << d.n;
}

TEST_F(MinigameTest, StockBalls) {
    for (int stock = 0; stock <= 4; ++stock) {
        combo->stock = stock;
        Frame(0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(combo->GetBall(i)->IsVisible(), i < stock) << stock << " " << i;
    }
}

TEST_F(MinigameTest, MarkSinksFadesAndLeaves) {
    ref_ptr<KestSprite> holder(new KestSprite());
    root->AddChild(holder.get(), 30);
    ref_ptr<ZB_Result> mark(new ZB_Result());
    holder->AddChild(mark.get(), 1);
    Frame(0);
    EXPECT_FALSE(mark->GetMark()->IsVisible());
    mark->Show(100, 40, 2);
    EXPECT_TRUE(mark->GetMark()->IsVisible());
    const struct {
        int step;  // ms of clock before the frame
        int y;
        int alpha;
        int state;
    } frames[] = {
        {0, 40, 0, 1},   {100, 42, 127, 1}, {100, 45, 255, 2}, {50, 46, 191, 2},
        {150, 50, 0, 3},  // then hidden and out of its parent
    };
    for (const auto& f : frames) {
        Frame(0, {}, f.step);
        EXPECT_EQ(static_cast<int>(mark->GetMark()->GetPosition()[1]), f.y) << f.step;
        EXPECT_EQ(static_cast<int>(mark->GetMark()->GetPosition()[0]), 100);
        EXPECT_EQ(mark->GetMark()->GetAlpha(), f.alpha) << f.step;
        EXPECT_EQ(mark->GetState(), f.state) << f.step;
    }
    Frame(0);
    EXPECT_FALSE(mark->GetMark()->IsVisible());
    EXPECT_FALSE(mark->HasParent());
}

}  // namespace

namespace {

TEST_F(MinigameTest, CutinStatesCarryTheRemainder) {
    ref_ptr<ZB_Cutin> cutin(new ZB_Cutin());
    root->AddChild(cutin.get(), 40);
    Frame(0);
    EXPECT_EQ(cutin->GetState(), ZB_Cutin::kIdle);
    cutin->Start();
    EXPECT_TRUE(cutin->IsActive());
    // With 30 ms frames: zoom in ends at 510 ms (10 carried), the hold at 10 + 690 ms, the zoom
    // out 510 ms later: 57 frames.
    std::string states;
    int frames = 0;
    while (cutin->IsActive() && frames < 100) {
        Frame(0, {}, 30);
        ++frames;
        states += static_cast<char>('0' + cutin->GetState());
        if (frames == 1) {
            EXPECT_EQ(cutin->GetCharacter()->GetAlpha(), 15);  // 255 * 30 / 500
            EXPECT_EQ(cutin->GetBack()->GetAlpha(), 15);
        }
        if (frames == 17) {
            EXPECT_EQ(cutin->GetScale(), 1.0f);
            EXPECT_EQ(cutin->GetCharacter()->GetAlpha(), 255);
        }
        // Mid-zoom, t = 150 of 500: the quadratic ease-out in, the sine ease-out from 1 to 2
        // out. Each frame's scale replaces the last instead of compounding with it.
        if (frames == 5 || frames == 45) {
            const double want = frames == 5 ? 1.0 - 0.7 * 0.7 : 1.0 + std::sin(0.3 * 3.141592 / 2.0);
            EXPECT_NEAR(cutin->GetScale(), want, 1e-6) << frames;
            const float* m = cutin->GetCharacter()->GetMatrix();
            ASSERT_NE(m, nullptr);
            EXPECT_FLOAT_EQ(m[0], cutin->GetScale()) << frames;
            EXPECT_FLOAT_EQ(m[5], cutin->GetScale()) << frames;
            EXPECT_FLOAT_EQ(400.0f * m[0] + m[12], 400.0f) << frames;
            EXPECT_FLOAT_EQ(300.0f * m[5] + m[13], 300.0f) << frames;
        }
    }
    EXPECT_EQ(frames, 57);
    EXPECT_EQ(states, std::string(16, '1') + std::string(23, '2') + std::string(17, '3') + "0");
    EXPECT_EQ(cutin->GetScale(), 2.0f);
    EXPECT_EQ(cutin->GetCharacter()->GetAlpha(), 0);
    EXPECT_EQ(cutin->GetBack()->GetAlpha(), 0);
    // The scale is about the screen centre: (400, 300) stays where it is.
    const float* m = cutin->GetCharacter()->GetMatrix();
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m[0], 2.0f);
    EXPECT_FLOAT_EQ(m[5], 2.0f);
    EXPECT_FLOAT_EQ(400.0f * m[0] + 300.0f * m[4] + m[12], 400.0f);
    EXPECT_FLOAT_EQ(400.0f * m[1] + 300.0f * m[5] + m[13], 300.0f);
}

}  // namespace
