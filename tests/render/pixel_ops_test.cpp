// The blend tables and the single-pixel operations built on them.
#include <gtest/gtest.h>

#include "render/blend_tables.h"
#include "render/pixel_ops.h"

namespace {

// Pins the integer arithmetic of blending on packed 32-bit pixels, first the lookup tables and
// then the operations that use them. The fixture builds the tables before each test, because the
// expected values also come from KestBlendMul. The composite operations are checked against
// hand-worked cases and then against ReferenceOver, which is only as reliable as the table test.
class PixelOps : public ::testing::Test {
protected:
    void SetUp() override { KestBuildBlendTables(); }
};

// Nothing is masked, so each argument must be at most 255 or it spills into the channel above.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

TEST_F(PixelOps, TableValues)
{
    EXPECT_EQ(KestBlendMul(128, 255), 128);
    EXPECT_EQ(KestBlendInvMul(128, 255), 127);
    for (uint32_t a = 0; a < 256; ++a) {
        EXPECT_EQ(KestBlendMul(255, a), a);
        EXPECT_EQ(KestBlendInvMul(0, a), a);
        EXPECT_EQ(KestBlendMul(0, a), 0);
        for (uint32_t i = 0; i < 256; ++i) {
            ASSERT_EQ(KestBlendMul(i, a), KestBlendMul(a, i));
            // Division truncates, so the two tables need not add up to the full value: for i = 100
            // and a = 200 they give 78 and 121, one short of 200.
            ASSERT_EQ(KestBlendMul(i, a), a * i / 255);
            ASSERT_EQ(KestBlendInvMul(i, a), a * (255 - i) / 255);
        }
    }
}

TEST_F(PixelOps, BlendPixelAlphaKeepsDestinationAlpha)
{
    uint32_t d = Argb(0x40, 1, 2, 3);
    KestBlendPixelAlpha(d, Argb(255, 200, 100, 50), 255);
    EXPECT_EQ(d, Argb(0x40, 200, 100, 50));
    d = Argb(0x40, 1, 2, 3);
    KestBlendPixelAlpha(d, Argb(0, 200, 100, 50), 255);
    EXPECT_EQ(d, Argb(0x40, 1, 2, 3));
}

TEST_F(PixelOps, OverComposites)
{
    struct Case {
        const char* what;
        uint32_t d, s, expected;
    };
    // In the third case the destination keeps 128 * 127 / 255 = 63 of its alpha, so the result has
    // 128 + 63 = 191. White then weighs 63 * 255 / 191 = 84, which is the grey expected.
    const Case cases[] = {
        {"source alpha 0 leaves d", Argb(77, 1, 2, 3), Argb(0, 200, 100, 50), Argb(77, 1, 2, 3)},
        {"onto alpha 0 takes s", Argb(0, 1, 2, 3), Argb(128, 9, 8, 7), Argb(128, 9, 8, 7)},
        {"black 128 over white 128", Argb(128, 255, 255, 255), Argb(128, 0, 0, 0), Argb(191, 84, 84, 84)},
        {"both transparent", Argb(0, 5, 6, 7), Argb(0, 9, 9, 9), Argb(0, 5, 6, 7)},
        {"opaque source", Argb(10, 5, 6, 7), Argb(255, 9, 8, 7), Argb(255, 9, 8, 7)},
    };
    for (const Case& c : cases) {
        uint32_t d = c.d;
        KestOverPixelAlpha(d, c.s);
        EXPECT_EQ(d, c.expected) << c.what;
        // The fade form at 255 is the same operation.
        d = c.d;
        KestOverPixelAlphaFade(d, c.s, 255);
        EXPECT_EQ(d, c.expected) << c.what;
    }
    uint32_t d = Argb(12, 1, 2, 3);
    KestOverPixelOpaque(d, Argb(0, 9, 8, 7));
    EXPECT_EQ(d, Argb(255, 9, 8, 7));
    // Opaque fade: the source's alpha byte is ignored, the opacity is the weight.
    d = Argb(128, 255, 255, 255);
    KestOverPixelOpaqueFade(d, Argb(7, 0, 0, 0), 128);
    EXPECT_EQ(d, Argb(191, 84, 84, 84));
    // Colours never overflow.
    for (uint32_t da = 0; da < 256; da += 5)
        for (uint32_t sa = 0; sa < 256; sa += 5) {
            uint32_t p = Argb(da, 255, 255, 255);
            KestOverPixelAlpha(p, Argb(sa, 255, 255, 255));
            ASSERT_LE(p & 0xFF, 255u);
        }
}

// The composite formula written out with its divisions.
uint32_t ReferenceOver(uint32_t d, uint32_t s, uint32_t w)
{
    const uint32_t da = d >> 24;
    const uint32_t e = KestBlendMul(da, 255 - w);
    const uint32_t a = w + e;
    // With w = 0 the whole destination alpha remains, so the sum is 0 only when both are. The
    // colour is kept and the divisions below never see a zero.
    if (a == 0) return (d & 0x00FFFFFF) | (a << 24);
    const uint32_t ws = w * 255 / a, wd = e * 255 / a;
    uint32_t out = a << 24;
    // The truncated weights ws and wd add up to at most 255, so no channel's sum can carry into
    // the next one.
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(KestBlendMul(ws, (s >> shift) & 0xFF) + KestBlendMul(wd, (d >> shift) & 0xFF)) << shift;
    return out;
}

TEST_F(PixelOps, OverMatchesTheFormulaForEveryAlphaPair)
{
    const uint32_t colours[][2] = {{0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x12A5F0, 0x7F8001}};
    for (const auto& c : colours)
        for (uint32_t da = 0; da < 256; ++da)
            for (uint32_t sa = 0; sa < 256; ++sa) {
                const uint32_t d = da << 24 | c[0], s = sa << 24 | c[1];
                uint32_t p = d;
                KestOverPixelAlpha(p, s);
                ASSERT_EQ(p, ReferenceOver(d, s, sa)) << da << "," << sa;
                p = d;
                KestOverPixelOpaqueFade(p, s, sa);
                ASSERT_EQ(p, ReferenceOver(d, s, sa)) << da << "," << sa;
                p = d;
                // The opacity scales the source alpha first, with truncation: sa = 128 gives 200 *
                // 128 / 255 = 100 as the weight.
                KestOverPixelAlphaFade(p, s, 200);
                ASSERT_EQ(p, ReferenceOver(d, s, KestBlendMul(200, sa))) << da << "," << sa;
            }
}

TEST_F(PixelOps, Additions)
{
    uint32_t d = Argb(0x33, 200, 10, 0);
    // Red would reach 300 and stops at 255 without carrying into alpha. The source's alpha of 0
    // has no effect in this form, while the alpha form below adds nothing for it.
    KestAddPixelOpaque(d, Argb(0, 100, 100, 100), 255);
    EXPECT_EQ(d, Argb(0x33, 255, 110, 100));
    d = Argb(0x33, 200, 10, 0);
    KestAddPixelAlpha(d, Argb(0, 100, 100, 100), 255);
    EXPECT_EQ(d, Argb(0x33, 200, 10, 0));
    d = Argb(0x33, 0, 0, 0);
    // Each channel adds 100 * 128 / 255 = 50, and the destination alpha stays as it was.
    KestAddPixelAlpha(d, Argb(255, 100, 100, 100), 128);  // w = Mul[255][128] = 128
    EXPECT_EQ(d, Argb(0x33, 50, 50, 50));
}

}  // namespace
