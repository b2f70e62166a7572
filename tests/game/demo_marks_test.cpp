// The demo's glyph marks (tools/common/demo_marks.h): each is a white shape of its own inside a
// clear border, not a filled square (which is what a missing glyph looks like), and the same
// bytes every time it is drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/common/demo_marks.h"
#include "tools/common/demo_textwin.h"

namespace {

std::vector<uint32_t> Pixels(const KestDemoPicture& p) {
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < p.Height(); ++y) {
        for (int32_t x = 0; x < p.Width(); ++x) px.push_back(p.At(x, y));
    }
    return px;
}

TEST(DemoMarks, EachGlyphPictureIsAWhiteShapeOfItsOwnInsideAClearBorder) {
    std::vector<std::pair<std::string, std::vector<uint32_t>>> seen;
    for (const KestDemoGlyphPicture& g : kDemoGlyphPictures) {
        const KestDemoPicture mark = KestDemoMarkPicture(g.name, g.size);
        ASSERT_EQ(mark.Width(), g.size) << g.name;
        ASSERT_EQ(mark.Height(), g.size) << g.name;
        int32_t ink = 0, solid = 0;
        for (int32_t y = 0; y < g.size; ++y) {
            for (int32_t x = 0; x < g.size; ++x) {
                const uint32_t c = mark.At(x, y);
                const bool border = x == 0 || y == 0 || x == g.size - 1 || y == g.size - 1;
                if (border) {
                    EXPECT_EQ(c >> 24, 0u) << g.name << " at " << x << "," << y;
                }
                if ((c >> 24) != 0) {
                    EXPECT_EQ(c & 0xFFFFFFu, 0xFFFFFFu) << g.name << ": the text colour";
                }
                ink += (c >> 24) != 0 ? 1 : 0;
                solid += (c >> 24) == 0xFF ? 1 : 0;
            }
        }
        const int32_t inner = (g.size - 2) * (g.size - 2);
        EXPECT_GT(solid, inner / 10) << g.name << ": too faint to read";
        EXPECT_LT(ink, inner * 8 / 10) << g.name << ": nearly a square";
        // A square fills the inner corners; none of the marks reaches them.
        for (const auto& [x, y] : {std::pair{1, 1}, std::pair{g.size - 2, 1}, std::pair{1, g.size - 2}, std::pair{g.size - 2, g.size - 2}}) {
            EXPECT_EQ(mark.At(x, y) >> 24, 0u) << g.name << " corner " << x << "," << y;
        }
        EXPECT_EQ(Pixels(KestDemoMarkPicture(g.name, g.size)), Pixels(mark)) << g.name << ": drawn the same twice";
        const std::string kind = std::string(g.name).substr(0, 5);
        for (const auto& [other, pixels] : seen) {
            if (other.substr(0, 5) != kind && pixels.size() == Pixels(mark).size()) {
                EXPECT_NE(pixels, Pixels(mark)) << g.name << " and " << other;
            }
        }
        seen.emplace_back(g.name, Pixels(mark));
    }
}

TEST(DemoMarks, AnUnknownNameDrawsNothing) {
    const KestDemoPicture mark = KestDemoMarkPicture("unknown.pgx", 24);
    for (uint32_t c : Pixels(mark)) ASSERT_EQ(c, 0u);
}

}  // namespace
