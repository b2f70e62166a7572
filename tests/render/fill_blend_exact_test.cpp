// The area fill's arithmetic blend gives the blend tables' result for every opacity, colour
// channel and destination channel.
#include <gtest/gtest.h>

#include <cstdint>

#include "render/blend_tables.h"
#include "render/fill_rect_loop.h"

TEST(FillBlend, ArithmeticMatchesTheTablesEverywhere) {
    KestBuildBlendTables();
    int32_t mismatches = 0;
    for (uint32_t op = 0; op < 256; ++op) {
        for (uint32_t s = 0; s < 256; ++s) {
            // Each channel of the colour and of the destination runs through a different order.
            const uint32_t colour = 0xFF000000u | s << 16 | (255 - s) << 8 | ((s * 7) & 0xFF);
            for (uint32_t d = 0; d < 256; ++d) {
                const uint32_t dest = (d ^ 0x5A) << 24 | ((d * 13) & 0xFF) << 16 | d << 8 | (255 - d);
                uint32_t expected = dest, actual = dest;
                KestBlendPixelOpaque(expected, colour, op);
                KestFillBlendOpaque{}(actual, colour, op);
                if (actual != expected && ++mismatches <= 5) {
                    ADD_FAILURE() << std::hex << "op " << op << " colour " << colour << " dest " << dest << ": "
                                  << actual << " != " << expected;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}
