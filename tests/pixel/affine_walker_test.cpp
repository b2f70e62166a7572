// The row walker of the affine kernels: every run it hands out lies inside the source (with the
// right and lower neighbours for bilinear) and cannot be lengthened; rotations of a few
// pictures land where they should; random maps with the real kernels stay inside both surfaces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"
#include "tools/common/affine_walker.h"

namespace {

// Installs the kernel table once for the suite, then tests the affine path at different depths.
// One test hands a callback to KestWalkAffineRows and inspects the runs, so nothing is drawn; two
// build a map with KestAffineRotation, draw through KestAffineBlend and look at the pixels left
// behind; one asks KestAffineSlot only for its choice. The installed table is shared, so the test
// that swaps it for other CPU features puts it back at its end.
class AffineWalker : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

bool Inside(int64_t x, int64_t y, int32_t w, int32_t h, bool nb)
{
    // Positions are 16.16 fixed point and the shift rounds down, so -1 becomes column -1 and is
    // rejected instead of passing as column 0. With nb and w = 3, x = 0x1FFFF passes (1 + 1 < 3)
    // and 0x20000 fails; with w = 1 no position passes.
    const int64_t ix = x >> 16, iy = y >> 16, k = nb ? 1 : 0;
    return ix >= 0 && iy >= 0 && ix + k < w && iy + k < h;
}

TEST_F(AffineWalker, RunsAreInsideAndMaximal)
{
    std::mt19937 rng(3056);
    std::uniform_real_distribution<double> coef(-3.0, 3.0), shift(-20.0, 20.0);
    std::vector<uint32_t> px(16 * 12);
    const KestBlendSurface dst{px.data(), 16 * 4, 16, 12};
    int64_t total = 0;
    for (int iter = 0; iter < 400; ++iter) {
        KestAffineMap m{coef(rng), coef(rng), shift(rng), coef(rng), coef(rng), shift(rng)};
        // Both assignments hang on the one if: iterations 0, 10, 20 zero xx and yx, while 5, 15,
        // 25 zero yx alone.
        if (iter % 5 == 0) m.yx = 0, m.xx = iter % 10 == 0 ? 0 : m.xx;  // steps of 0 too
        const int32_t w = 1 + int32_t(rng() % 9), h = 1 + int32_t(rng() % 9);
        const bool nb = rng() % 2;
        // left runs from -4 to 15 and right from 0 to 23, so rectangles stick out of the 16 x 12
        // surface and some are empty or reversed. The casts come before the subtractions because
        // rng() is unsigned.
        const KestRect64 rect{int64_t(rng() % 20) - 4, int64_t(rng() % 16) - 4, int64_t(rng() % 24), int64_t(rng() % 18)};
        std::vector<int> seen(16 * 12, 0);
        // A failed ASSERT in the callback leaves only that call; the walk goes on and the failure
        // stays recorded.
        const int64_t n = KestWalkAffineRows(dst, rect, w, h, m, nb, [&](const KestAffineRun& r) {
            ASSERT_GE(r.count, 1);
            ASSERT_GE(r.column, std::max<int64_t>(rect.left, 0));
            ASSERT_LE(r.column + r.count, std::min<int64_t>(rect.right, 16));
            ASSERT_EQ(r.dst, px.data() + r.row * 16 + r.column);
            for (int32_t i = 0; i < r.count; ++i) {
                const int64_t x = int64_t(r.x) + int64_t(i) * r.xStep, y = int64_t(r.y) + int64_t(i) * r.yStep;
                ASSERT_TRUE(Inside(x, y, w, h, nb)) << "iteration " << iter;
                // The kernel's 32-bit walk gives the same position.
                ASSERT_EQ(int32_t(uint32_t(r.x) + uint32_t(i) * uint32_t(r.xStep)), x);
                ++seen[size_t(r.row * 16 + r.column + i)];
            }
            // One more pixel on either side would leave the source (or the rectangle).
            if (r.count > 1) {
                // Example of a maximal run: w = 3 without nb, x = 0, xStep = 0x8000, yStep = 0.
                // Six pixels fit, because a seventh would lie at 0x30000, column 3, and one before
                // the first at -0x8000, column -1.
                const bool leftOut = r.column == std::max<int64_t>(rect.left, 0) ||
                                     !Inside(int64_t(r.x) - r.xStep, int64_t(r.y) - r.yStep, w, h, nb);
                const bool rightOut = r.column + r.count == std::min<int64_t>(rect.right, 16) ||
                                      !Inside(int64_t(r.x) + int64_t(r.count) * r.xStep,
                                              int64_t(r.y) + int64_t(r.count) * r.yStep, w, h, nb);
                ASSERT_TRUE(leftOut && rightOut) << "iteration " << iter;
            }
        });
        for (int v : seen) ASSERT_LE(v, 1);
        total += n;
    }
    // The run assertions sit in the callback and would pass unnoticed if no run ever came.
    EXPECT_GT(total, 0);
}

TEST_F(AffineWalker, RotationsLandWhereTheyShould)
{
    // A 3 x 2 picture numbered by position, drawn with mode 0 nearest onto 3 x 3 and 2 x 3.
    std::vector<uint32_t> src{0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    const KestBlendSurface s{src.data(), 12, 3, 2};
    struct Case {
        double degrees, scale;
        int32_t w, h;
        std::vector<uint32_t> want;  // 0 where nothing is drawn
    } cases[] = {
        {0, 1, 3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006}},
        {180, 1, 3, 2, {0xFF000006, 0xFF000005, 0xFF000004, 0xFF000003, 0xFF000002, 0xFF000001}},
        // A quarter turn clockwise: the left column becomes the top row, read bottom to top.
        {90, 1, 2, 3, {0xFF000004, 0xFF000001, 0xFF000005, 0xFF000002, 0xFF000006, 0xFF000003}},
        {0, 2, 6, 4, {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6}},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> dst(size_t(c.w * c.h), 0);
        const KestBlendSurface d{dst.data(), c.w * 4, c.w, c.h};
        // The source centre (1.5, 1) is put on the destination centre. For 90 degrees the centre
        // of destination pixel (0, 0) is (-0.5, -1) away from (1, 1.5); turned back that is (-1,
        // 0.5), so source point (0.5, 1.5), column 0 of row 1, the pixel numbered 4.
        const KestAffineMap m = KestAffineRotation(c.degrees, c.scale, 1.5, 1.0, c.w / 2.0, c.h / 2.0);
        EXPECT_TRUE(KestAffineBlend(d, KestRect64{0, 0, c.w, c.h}, s, m, 0, 255, false, false));
        std::vector<uint32_t> want = c.want;
        if (c.scale == 2)
            for (auto& v : want) v |= 0xFF000000u;
        EXPECT_EQ(dst, want) << c.degrees << " degrees, scale " << c.scale;
    }
}

TEST_F(AffineWalker, SlotChoiceFollowsTheStretchDispatch)
{
    using Id = KestKernelSlotId;
    EXPECT_EQ(KestAffineSlot(0, 255, false, true), Id::affineBilinear0Full);
    EXPECT_EQ(KestAffineSlot(0, 255, true, true), Id::affineNearest0FullSet);
    EXPECT_EQ(KestAffineSlot(11, 9, false, true), Id::affineBilinear11Fade);
    EXPECT_EQ(KestAffineSlot(2, 9, true, true), Id::affineNearest2FadeSet);
    // At opacity 255 mode 15 shares the slot of mode 1; its fade has one of its own.
    EXPECT_EQ(KestAffineSlot(15, 255, true, false), Id::affineNearest1Full);
    EXPECT_EQ(KestAffineSlot(15, 3, true, false), Id::affineNearest15Fade);
    EXPECT_EQ(KestAffineSlot(3, 255, true, false), Id::affineNearest3Full);
    EXPECT_EQ(KestAffineSlot(7, 255, true, false), Id::Count);
    EXPECT_EQ(KestAffineSlot(13, 255, false, false), Id::Count);
}

// Random maps through the real kernels onto surfaces with guard words around them (with the
// sanitizers this also watches every read).
TEST_F(AffineWalker, RealKernelsStayInsideBothSurfaces)
{
    constexpr uint32_t kGuard = 0xDEADBEEF;
    std::mt19937 rng(1108);
    std::uniform_real_distribution<double> angle(-400, 400), scale(0.05, 6);
    for (uint32_t features : {0u, uint32_t(KEST_CPU_MMX | KEST_CPU_MMX_EXT)}) {
        KestInstallPixelKernels(features);
        for (int iter = 0; iter < 300; ++iter) {
            const int32_t sw = 1 + int32_t(rng() % 7), sh = 1 + int32_t(rng() % 7), dw = 1 + int32_t(rng() % 9),
                          dh = 1 + int32_t(rng() % 9);
            // Each picture starts at row 1, column 0 of its buffer, leaving a guard row above and
            // below and two guard columns on the right. A write one pixel left of a row lands in
            // the last guard column of the row before it.
            std::vector<uint32_t> sb(size_t((sw + 2) * (sh + 2)), kGuard), db(size_t((dw + 2) * (dh + 2)), kGuard);
            for (int32_t y = 0; y < sh; ++y)
                for (int32_t x = 0; x < sw; ++x) sb[size_t((y + 1) * (sw + 2) + x)] = rng();
            for (int32_t y = 0; y < dh; ++y)
                for (int32_t x = 0; x < dw; ++x) db[size_t((y + 1) * (dw + 2) + x)] = rng();
            const KestBlendSurface s{sb.data() + sw + 2, (sw + 2) * 4, sw, sh};
            const KestBlendSurface d{db.data() + dw + 2, (dw + 2) * 4, dw, dh};
            const KestAffineMap m = KestAffineRotation(angle(rng), scale(rng), sw / 2.0 + (rng() % 5) - 2.0,
                                                       sh / 2.0, dw / 2.0, dh / 2.0 + (rng() % 5) - 2.0);
            const uint32_t modes[] = {0, 1, 2, 3, 11, 12, 14, 15};
            // The rectangle overhangs the destination at the top and right, and sometimes at the
            // left, so the call has to clip. Its result is ignored because a random map may draw
            // nothing.
            KestAffineBlend(d, KestRect64{int64_t(rng() % 5) - 2, -1, dw + 1, dh}, s, m, modes[rng() % 8],
                            rng() % 2 ? 255 : rng() % 256, rng() % 2, rng() % 2);
            for (int32_t y = 0; y < dh + 2; ++y)
                for (int32_t x = 0; x < dw + 2; ++x)
                    if (y == 0 || y == dh + 1 || x >= dw) {
                        ASSERT_EQ(db[size_t(y * (dw + 2) + x)], kGuard) << iter;
                    }
        }
    }
    KestInstallPixelKernels(0);
}

}  // namespace
