// The result numbers: real digits, the settling steps and Finish.
#include <gtest/gtest.h>

#include "minigame/result_numbers.h"
#include "minigame_fixture.h"

namespace {

using minigame_test::MinigameTest;

TEST_F(MinigameTest, EndingNumStepsAndDigits) {
    ref_ptr<EndingNum> numbers(new EndingNum());
    root->AddChild(numbers.get(), 10);
    numbers->SetValues(1234, 5, 67, 999, 1799820);
    // Digits are stored lowest place first, three to a group, so 1234 reads 4, 3, 2 and loses its
    // thousands, while 5 is padded to 5, 0, 0.
    const int groups[4][3] = {{4, 3, 2}, {5, 0, 0}, {7, 6, 0}, {9, 9, 9}};  // 1234 shows 234
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(numbers->GetRealGroupDigit(g, j), groups[g][j]) << g << " " << j;
    const int score[10] = {0, 2, 8, 9, 9, 7, 1, 0, 0, 0};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(numbers->GetRealScoreDigit(k), score[k]) << k;
    Frame(0);
    EXPECT_EQ(numbers->GetStep(), 0);
    EXPECT_FALSE(numbers->GetScoreDigit(0)->IsVisible());
    numbers->Start();
    EXPECT_TRUE(numbers->GetScoreDigit(9)->IsVisible());
    EXPECT_TRUE(numbers->GetGroupDigit(3, 2)->IsVisible());
    int ms = 0;
    // Start enters step 1 and every 500 ms adds one, so step 12 falls at 11 * 500 = 5500 ms; the
    // 10000 ms bound ends the loop if the steps stall.
    while (numbers->GetStep() < 12 && ms < 10000) {
        Frame(0);
        ms += 10;
        if (ms % 500 == 0) {
            EXPECT_EQ(numbers->GetStep(), 1 + ms / 500) << ms;
        }
    }
    EXPECT_EQ(ms, 5500);

    ref_ptr<EndingNum> early(new EndingNum());
    root->AddChild(early.get(), 11);
    early->SetValues(1, 2, 3, 4, 5);
    early->Start();
    // 110 frames of 10 ms make 1100 ms, hence 1 + 1100 / 500 = 3; the 5510 ms the clock moved
    // before this Start do not count.
    for (int i = 0; i < 110; ++i) Frame(0);  // step 3
    ASSERT_EQ(early->GetStep(), 3);
    early->Finish();
    EXPECT_EQ(early->GetStep(), 12);
    Frame(0);
    EXPECT_EQ(early->GetStep(), 12);
}

}  // namespace
