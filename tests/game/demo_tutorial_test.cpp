// The demo's combo tutorial as the build wrote it: its page about the stock ("コンボ 2/4", whose
// line says the balls gather on the left) pictures the stock balls where the snowball game keeps
// them, on the left under the dancer, and nowhere on the right of the page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/present.h"
#include "support/support.h"
#include "tools/common/demo_minigame.h"

namespace {

TEST(DemoTutorial, TheStockPagePicturesTheBallsWhereTheGameKeepsThem) {
    kest_test::TempDir dir;
    const std::string combo = std::string(KEST_GAME_BUILD_DIR) + "/data/pic/parts/tutorial/combo.pgx";
    const kest_test::ToolRun made = kest_test::Kesttool(dir, "pgx png '" + combo + "' '" + (dir / "combo.png").string() + "'");
    ASSERT_EQ(made.status, 0) << made.err;
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "combo.png").string(), pixels, w, h));
    ASSERT_EQ(w, 4 * 800);
    ASSERT_EQ(h, 600);
    const int32_t page = 800;  // the second cell
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * w + page + x] & 0xFFFFFFu; };
    // The two filled balls at the field's places (a ball's middle shows its colour).
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(at(kDemoStockX + 40 * i + 16, kDemoStockY + 16), kDemoStockColours[i] & 0xFFFFFFu) << "ball " << i;
    }
    // No stock colour on the right half of the page.
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 400; x < 800; ++x) {
            for (const uint32_t colour : kDemoStockColours) {
                ASSERT_NE(at(x, y), colour & 0xFFFFFFu) << "a stock ball's colour at " << x << "," << y;
            }
        }
    }
}

}  // namespace
