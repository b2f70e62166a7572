// KestEaseValue: the order of its checks, the curves' worked values and each type's rounding.
#include <gtest/gtest.h>

#include "core/ease_value.h"

namespace {

struct IntCase {
    int32_t type, duration, elapsed, from, to, expected;
};

TEST(EaseValue, IntCases) {
    const IntCase cases[] = {
        {0, 400, 200, 0, 255, 127},  // truncated, not rounded
        {1, 400, 0, 40, 0, 40},
        {1, 400, 100, 40, 0, 22},  // weight 1 - 0.75^2 = 0.4375
        {1, 400, 400, 40, 0, 0},
        {0, 0, 0, 10, 20, 20},     // duration 0: to from elapsed 0 on
        {0, 0, 5, 10, 20, 20},
        {0, 0, -1, 10, 20, 10},    // and from before it, without a division
        {3, 100, -50, 7, 9, 7},
        {4, 100, 150, 7, 9, 9},
        {2, 100, 50, 5, 5, 5},     // from equal to to
        {0, 400, 100, 255, 0, 191},  // 255 * 0.75 = 191.25: toward zero
        {0, 400, 100, -255, 0, -191},
        {2, 1000, 500, 0, 1000, 707},  // sin(pi/4)
        {3, 1000, 500, 0, 1000, 292},  // 1 - cos(pi/4)
        {4, 1000, 250, 0, 1000, 146},  // (1 - cos(pi/4)) / 2
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(KestEaseValue<int>(c.type, c.duration, c.elapsed, c.from, c.to), c.expected)
            << "type " << c.type << " duration " << c.duration << " elapsed " << c.elapsed;
}

TEST(EaseValue, UnknownTypeKeepsFromUntilTheDuration) {
    for (int32_t elapsed = 0; elapsed < 1000; elapsed += 37) EXPECT_EQ(KestEaseValue<int>(7, 1000, elapsed, 255, 0), 255);
    EXPECT_EQ(KestEaseValue<int>(7, 1000, 1000, 255, 0), 0);
    EXPECT_EQ(KestEaseValue<int>(-1, 1000, 999, 255, 0), 255);
}

TEST(EaseValue, CrossFadeLevels) {
    for (int32_t type = 0; type <= 4; ++type) {
        EXPECT_EQ(KestEaseValue<int>(type, 700, 0, 255, 0), 255) << type;
        EXPECT_EQ(KestEaseValue<int>(type, 700, 700, 255, 0), 0) << type;
    }
}

TEST(EaseValue, OtherTypes) {
    EXPECT_EQ(KestEaseValue<unsigned char>(0, 1000, 500, 255, 0), 127);
    EXPECT_EQ(KestEaseValue<unsigned int>(0, 3000, 1000, 0u, 3000u), 1000u);
    EXPECT_EQ(KestEaseValue<unsigned int>(3, 3000, 1500, 0u, 3000u), 878u);  // 1 - cos(pi/4) = 0.2928...
    // The mix is 1.2199999..., rounded to the float nearest to it: 1.22f itself.
    EXPECT_EQ(KestEaseValue<float>(0, 3, 1, 1.0f, 1.66f), 1.22f);
    EXPECT_EQ(KestEaseValue<float>(0, 4, 1, 0.0f, 1.0f), 0.25f);
}

}  // namespace
