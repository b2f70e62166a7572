// The defocus filter against its definition (the curve, the clipped disk average, alpha 0),
// and the stage's defocused background geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/interface_mng.h"
#include "director/bg_filter.h"
#include "tests/render/bg_fixture.h"

namespace {

using kest_bg_test::MakeBg;

// The filter's output defined pixel by pixel (no sliding sums).
std::vector<uint32_t> BruteForce(IKBg* src, int32_t r) {
    const auto t = BgFocusOutFilter::WeightTable();
    int32_t w = 0;
    int32_t h = 0;
    src->QuerySize(&w, &h);
    std::vector<uint32_t> out(static_cast<size_t>(w) * h, 0);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint32_t s[3] = {0, 0, 0};
            uint32_t n = 0;
            for (int32_t dy = -r; dy <= r; ++dy) {
                for (int32_t dx = -r; dx <= r; ++dx) {
                    if (dx * dx + dy * dy >= r * r) continue;
                    const int32_t sx = x + dx;
                    const int32_t sy = y + dy;
                    if (sx < 0 || sy < 0 || sx >= w || sy >= h) continue;
                    const uint32_t c = src->GetRowTable()[sy][sx];
                    s[0] += t[(c >> 16) & 0xFF];
                    s[1] += t[(c >> 8) & 0xFF];
                    s[2] += t[c & 0xFF];
                    ++n;
                }
            }
            if (n == 0) continue;
            out[static_cast<size_t>(y) * w + x] =
                (std::min(255u, s[0] / n) << 16) | (std::min(255u, s[1] / n) << 8) | std::min(255u, s[2] / n);
        }
    }
    return out;
}

std::vector<uint32_t> Defocus(IKBg* src, int32_t r) {
    ref_ptr<IKBg> out = MakeBg(1, 1, true, 0x12345678);
    BgFocusOutFilter(src, r).Apply(out.get());
    EXPECT_FALSE(out->GetAlphaChannel());
    return kest_bg_test::Pixels(out.get());
}

TEST(DefocusFilter, WeightCurveCheckValues) {
    const auto t = BgFocusOutFilter::WeightTable();
    const std::pair<int, int> cases[] = {{0, 0},     {19, 19},   {20, 21},   {120, 127},
                                         {160, 170}, {212, 254}, {213, 256}, {255, 366}};
    for (auto [v, expected] : cases) EXPECT_EQ(t[v], expected) << v;
}

TEST(DefocusFilter, UniformPicturesSaturateThroughTheCurve) {
    const std::pair<uint32_t, uint32_t> cases[] = {{100, 105}, {200, 230}, {212, 254}, {213, 255}, {255, 255}};
    for (auto [v, expected] : cases) {
        for (int32_t r : {1, 3, 7}) {
            SCOPED_TRACE(testing::Message() << v << " r " << r);
            ref_ptr<IKBg> src = MakeBg(20, 15, false, 0xFF000000u | v << 16 | v << 8 | v);
            for (uint32_t p : Defocus(src.get(), r)) ASSERT_EQ(p, expected << 16 | expected << 8 | expected);
        }
    }
}

TEST(DefocusFilter, RadiusZeroCopiesRadiusOneCurvesEachPixelNegativeLeavesBlack) {
    std::mt19937 rng(5);
    ref_ptr<IKBg> src = MakeBg(9, 7, false);
    for (int32_t i = 0; i < 63; ++i) src->GetBits()[i] = rng() & 0x00FFFFFFu;
    EXPECT_EQ(Defocus(src.get(), 0), kest_bg_test::Pixels(src.get()));

    const auto t = BgFocusOutFilter::WeightTable();
    const std::vector<uint32_t> one = Defocus(src.get(), 1);
    for (int32_t i = 0; i < 63; ++i) {
        const uint32_t c = src->GetBits()[i];
        const uint32_t expected = std::min(255, t[(c >> 16) & 0xFF]) << 16 | std::min(255, t[(c >> 8) & 0xFF]) << 8 |
                                  std::min(255, t[c & 0xFF]);
        ASSERT_EQ(one[i], expected) << i;
    }
    for (uint32_t p : Defocus(src.get(), -3)) ASSERT_EQ(p, 0u);
}

TEST(DefocusFilter, CornerAveragesTheQuarterDiskInsideThePicture) {
    // Only the top-left pixel is bright: the corner pixel's disk holds the pixels of the
    // quarter disk (x, y >= 0, x^2 + y^2 < 9): the 3 x 3 block.
    ref_ptr<IKBg> src = MakeBg(12, 12, false, 0);
    src->GetRowTable()[0][0] = 0x00FFFFFF;
    const std::vector<uint32_t> out = Defocus(src.get(), 3);
    EXPECT_EQ(out[0] & 0xFF, 366u / 9);
    EXPECT_EQ(out[12 * 3], 0u);  // (0, 3) lies outside the corner's disk and sees no bright pixel
}

TEST(DefocusFilter, MatchesTheDefinitionOnRandomPictures) {
    std::mt19937 rng(42);
    for (int iteration = 0; iteration < 40; ++iteration) {
        const int32_t w = 1 + static_cast<int32_t>(rng() % 30);
        const int32_t h = 1 + static_cast<int32_t>(rng() % 30);
        const int32_t r = 1 + static_cast<int32_t>(rng() % 12);  // often above the picture's sides
        ref_ptr<IKBg> src = MakeBg(w, h, true);
        for (int32_t i = 0; i < w * h; ++i) src->GetBits()[i] = rng();
        SCOPED_TRACE(testing::Message() << w << "x" << h << " r " << r);
        ASSERT_EQ(Defocus(src.get(), r), BruteForce(src.get(), r));
    }
}

TEST(DefocusFilter, NothingWithoutSourceOrOutput) {
    ref_ptr<IKBg> out = MakeBg(2, 2, true, 0x11111111);
    BgFocusOutFilter(nullptr, 7).Apply(out.get());
    EXPECT_EQ(kest_bg_test::Pixels(out.get()), std::vector<uint32_t>(4, 0x11111111));
    ref_ptr<IKBg> src = MakeBg(2, 2, false);
    BgFocusOutFilter(src.get(), 7).Apply(nullptr);  // no crash
}

TEST(DefocusedBackground, MarginsHalfSizeAndFullSizeResult) {
    KestInterfaceMng classes;  // the pictures it makes come from the class registry
    const KestDefocusGeometry g = KestDefocusGeometryOf(800, 600);
    EXPECT_EQ(g.marginX, 92);
    EXPECT_EQ(g.marginY, 69);
    EXPECT_EQ(g.halfWidth, 400);
    EXPECT_EQ(g.halfHeight, 300);

    // A picture whose left 92 columns are red and the rest blue: the cut margin holds all of
    // the red, so the defocused picture shows no red at all.
    ref_ptr<IKBg> src = MakeBg(800, 600, false, 0x000000FF);
    for (int32_t y = 0; y < 600; ++y) std::fill(src->GetRowTable()[y], src->GetRowTable()[y] + 92, 0x00FF0000u);
    ref_ptr<IKBg> out = KestMakeDefocusedBg(src.get());
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetSize()->cx, 800);
    EXPECT_EQ(out->GetSize()->cy, 600);
    {
        const auto px = kest_bg_test::Pixels(out.get());
        for (size_t i = 0; i < px.size(); ++i) ASSERT_EQ(px[i] & 0x00FFFFFFu, 0x0000FFu) << i;
    }
    // One column further in, the red reaches the picture.
    for (int32_t y = 0; y < 600; ++y) src->GetRowTable()[y][92] = 0x00FF0000u;
    out = KestMakeDefocusedBg(src.get());
    EXPECT_NE(out->GetRowTable()[300][0] & 0x00FF0000u, 0u);
}

}  // namespace
