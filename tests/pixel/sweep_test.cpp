// The sweeps' steps (sweep.h): the default sample reaches every edge value of every byte of the
// step, stays in range, and grows with the range; KEST_LONG_TESTS=1 takes every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "sweep.h"

namespace {

TEST(SweepSteps, TheSampleHoldsEveryEdgeValueAndTheLongFormEveryStep) {
    const bool longTests = kest_sweep::LongTests();
    const struct {
        uint32_t count;
        std::vector<uint32_t> edges;  // steps the sample must hold
    } cases[] = {
        {256, {0, 1, 127, 128, 254, 255}},
        {512, {0, 255, 256, 257, 383, 384, 510, 511}},
        {65536, {0, 255, 1 << 8, 127 << 8 | 128, 254 << 8 | 1, 65535}},
    };
    for (const auto& c : cases) {
        const std::vector<uint32_t> steps = kest_sweep::Steps(c.count, 7);
        EXPECT_TRUE(std::is_sorted(steps.begin(), steps.end())) << c.count;
        EXPECT_TRUE(std::adjacent_find(steps.begin(), steps.end()) == steps.end()) << c.count;
        EXPECT_LT(steps.back(), c.count);
        for (uint32_t edge : c.edges) EXPECT_TRUE(std::binary_search(steps.begin(), steps.end(), edge)) << c.count << " " << edge;
        if (longTests) {
            EXPECT_EQ(steps.size(), c.count);
        } else {
            EXPECT_LT(steps.size(), c.count / 8) << "a sample";
            EXPECT_GT(steps.size(), c.count / 64) << "beyond the edges";
        }
    }
    EXPECT_EQ(kest_sweep::Steps(256, 7), kest_sweep::Steps(256, 7)) << "seeded";
}

}  // namespace
