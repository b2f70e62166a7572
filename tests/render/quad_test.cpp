// BltQuad, BltAffine and FillPolygon: the corner sort, the walk's mapping and clipping, the
// dispatch by alpha flags, opacity and type, and shapes far beyond the surfaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bg_fixture.h"
#include "render/bg.h"
#include "render/fill_rect_loop.h"
#include "render/lane_ops.h"
#include "render/pixel_ops.h"
#include "render/quad_loop.h"

namespace {

using kest_bg_test::MakeBg;
using kest_bg_test::Pixels;
using kest_bg_test::RandomBg;

constexpr uint32_t kSentinel = 0x5A123456;

uint32_t At(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y][x]; }
std::string Map(IKBg* bg) { return kest_bg_test::Map(bg, kSentinel); }

// Opaque source whose pixel at column c of row r is (r << 12) | c.
ref_ptr<IKBg> IndexSource(int32_t w, int32_t h)
{
    auto bg = MakeBg(w, h, false);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) bg->GetRowTable()[r][c] = uint32_t(r) << 12 | uint32_t(c);
    return bg;
}

TEST(QuadCorners, SortFixesTheOrderOfEqualCorners)
{
    struct Case {
        POINT p[4];
        int32_t order[4];
    };
    const Case cases[] = {
        {{{0, 0}, {5, 0}, {0, 5}, {5, 5}}, {0, 1, 2, 3}},
        {{{5, 0}, {0, 0}, {5, 9}, {0, 9}}, {1, 0, 3, 2}},  // equal y: ascending x
        {{{3, 3}, {3, 3}, {0, 0}, {9, 9}}, {2, 1, 0, 3}},  // two equal corners: 1 before 0
        {{{4, 4}, {4, 4}, {4, 4}, {4, 4}}, {1, 2, 3, 0}},  // four equal corners
        {{{0, 7}, {9, 2}, {1, 2}, {5, 7}}, {2, 1, 0, 3}},
    };
    for (const Case& c : cases) {
        KestQuadCorner r[4];
        for (int32_t k = 0; k < 4; ++k) r[k] = KestQuadCorner{k, c.p[k].x, c.p[k].y};
        KestSortQuadCorners(r);
        for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(r[k].index, c.order[k]) << "position " << k;
    }
}

// A w x h source onto the congruent rectangle at (X, Y): rows Y .. Y + h - 2 show source rows
// 1 .. h - 1 (the row drawn carries the positions of the next), the last row stays; column j
// samples floor(j * step) with step = trunc(w * 2^19 / (w - 1)), and with a step flag the
// columns map one to one.
TEST(BltQuad, CongruentRectangle)
{
    const int32_t h = 4, X = 3, Y = 2;
    for (int32_t w : {2, 3, 5, 9, 17, 4, 6, 100})
        for (uint8_t stepFlag : {uint8_t(0), uint8_t(1)}) {
            auto src = IndexSource(w, h);
            auto dst = MakeBg(w + 6, h + 4, false, kSentinel);
            const POINT s[4] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            const POINT d[4] = {{X, Y}, {X + w, Y}, {X, Y + h}, {X + w, Y + h}};
            ASSERT_EQ(dst->BltQuad(src.get(), s, d, 255, nullptr, stepFlag, 0), S_OK);
            const int64_t step = (int64_t(w) << 19) / (w - 1);
            for (int32_t y = 0; y < h + 4; ++y)
                for (int32_t x = 0; x < w + 6; ++x) {
                    uint32_t want = kSentinel;
                    if (y >= Y && y < Y + h - 1 && x >= X && x < X + w) {
                        const int64_t col = stepFlag ? x - X : ((x - X) * step) >> 19;
                        if (col < w) want = uint32_t(y - Y + 1) << 12 | uint32_t(col);
                    }
                    ASSERT_EQ(At(dst.get(), x, y), want) << "w " << w << " flag " << int(stepFlag) << " at " << x
                                                         << "," << y;
                }
            // When w - 1 is a power of two the last column samples column w and stays.
            const bool exact = ((w - 1) & (w - 2)) == 0;
            if (!stepFlag) {
                EXPECT_EQ(At(dst.get(), X + w - 1, Y) == kSentinel, exact) << w;
            }
        }
}

// Shapes through each plan of edges, traced by hand from the 13.19 steps (rows drawn with the
// positions of the next row; the right position's column not drawn).
TEST(FillPolygon, ShapesOfEachEdgePlan)
{
    struct Case {
        const char* what;
        POINT corners[4];
        int32_t width, height;
        const char* map;
    };
    const Case cases[] = {
        // Corners around the outline instead of in corner order: treated as twisted, only the
        // triangle between the top side and the crossing of the diagonals is drawn.
        {"clockwise square", {{1, 1}, {9, 1}, {9, 9}, {1, 9}}, 10, 6,
         "..........\n"
         "..######..\n"
         "...####...\n"
         "....##....\n"
         "..........\n"
         "..........\n"},
        // Second corner the left neighbour, third the right one.
        {"diamond", {{4, 0}, {8, 5}, {0, 3}, {4, 8}}, 9, 8,
         "..##.....\n"
         ".####....\n"
         "######...\n"
         "#######..\n"
         ".######..\n"
         "..####...\n"
         "...##....\n"
         ".........\n"},
        // Second corner the left neighbour, third the opposite corner.
        {"left then opposite", {{4, 0}, {9, 8}, {0, 2}, {3, 5}}, 10, 8,
         "..##......\n"
         "#####.....\n"
         ".####.....\n"
         "..####....\n"
         "...####...\n"
         ".....##...\n"
         ".......#..\n"
         "..........\n"},
        // The opposite corner second highest: nothing.
        {"opposite second", {{0, 0}, {9, 9}, {0, 9}, {5, 1}}, 10, 4,
         "..........\n"
         "..........\n"
         "..........\n"
         "..........\n"},
    };
    for (const Case& c : cases) {
        auto dst = MakeBg(c.width, c.height, false, kSentinel);
        ASSERT_EQ(dst->FillPolygon(c.corners, 0xFFFFFF, 255, nullptr, 0), S_OK);
        EXPECT_EQ(Map(dst.get()), c.map) << c.what;
    }
}

// Clipping never changes the mapping: a clip on the left or the top leaves exactly the
// unclipped pixels inside it.
TEST(BltQuad, ClipKeepsTheUnclippedMapping)
{
    auto src = RandomBg(13, 11, false, 4);
    const POINT s[4] = {{0, 0}, {13, 0}, {0, 11}, {13, 11}};
    const POINT d[4] = {{-6, 3}, {17, -4}, {2, 22}, {25, 16}};
    auto full = MakeBg(24, 24, false, kSentinel);
    full->BltQuad(src.get(), s, d, 255, nullptr, 0, 0);
    for (const RECT& clip : {RECT{1, 0, 24, 24}, RECT{5, 0, 24, 24}, RECT{0, 3, 24, 24}, RECT{7, 9, 20, 13},
                             RECT{-10, -10, 50, 50}}) {
        auto cut = MakeBg(24, 24, false, kSentinel);
        cut->BltQuad(src.get(), s, d, 255, &clip, 0, 0);
        for (int32_t y = 0; y < 24; ++y)
            for (int32_t x = 0; x < 24; ++x) {
                const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ASSERT_EQ(At(cut.get(), x, y), in ? At(full.get(), x, y) : kSentinel)
                    << clip.left << "," << clip.top << " at " << x << "," << y;
            }
    }
    // A clip wholly outside the destination draws nothing.
    auto none = MakeBg(24, 24, false, kSentinel);
    const RECT outside{30, 0, 40, 24};
    EXPECT_EQ(none->BltQuad(src.get(), s, d, 255, &outside, 0, 0), S_OK);
    EXPECT_EQ(none->FillPolygon(d, 0xFF, 255, &outside, 0), S_OK);
    for (uint32_t p : Pixels(none.get())) ASSERT_EQ(p, kSentinel);
}

// One drawn pixel per row of the dispatch table, against the pixel operation itself.
TEST(BltQuad, DispatchTable)
{
    using Op = void (*)(uint32_t&, uint32_t, uint32_t);
    struct Case {
        bool dstAlpha, srcAlpha;
        uint32_t opacity;
        int32_t type;
        Op op;
    };
    const Case cases[] = {
        {true, true, 255, 3, [](uint32_t& d, uint32_t s, uint32_t) { KestOverPixelAlpha(d, s); }},
        {true, true, 100, 1, KestOverPixelAlphaFade},
        {true, false, 255, 0, [](uint32_t& d, uint32_t s, uint32_t) { KestOverPixelOpaque(d, s); }},
        {true, false, 100, 2, KestOverPixelOpaqueFade},
        {false, true, 255, 0, [](uint32_t& d, uint32_t s, uint32_t) { KestLerpPixelAlpha(d, s); }},
        {false, true, 100, 2, KestBlendPixelAlpha},
        {false, false, 255, 2, [](uint32_t& d, uint32_t s, uint32_t) { KestCopyPixel(d, s); }},
        {false, false, 100, 0, KestBlendPixelOpaque},
        {false, true, 255, 1, KestAddPixelAlpha},
        {false, false, 100, 1, KestAddPixelOpaque},
    };
    const uint32_t s = 0x9C40A0E0, d = 0x60204080;
    const POINT sp[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    const POINT dp[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    for (const Case& c : cases) {
        auto src = MakeBg(4, 4, c.srcAlpha, s);
        auto dst = MakeBg(4, 4, c.dstAlpha, d);
        ASSERT_EQ(dst->BltQuad(src.get(), sp, dp, int32_t(c.opacity), nullptr, 0, c.type), S_OK);
        uint32_t want = d;
        c.op(want, s, c.opacity);
        EXPECT_NE(want, d);
        EXPECT_EQ(At(dst.get(), 1, 1), want) << c.dstAlpha << c.srcAlpha << " " << c.opacity << " type " << c.type;
    }
}

TEST(BltQuad, OpacityZeroAndUnknownType)
{
    const POINT sp[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    const POINT dp[4] = {{0, 0}, {6, 0}, {0, 6}, {6, 6}};
    const RECT area{0, 0, 6, 6};
    for (bool alpha : {false, true}) {
        auto src = MakeBg(4, 4, alpha, 0xFF00FF00);
        auto dst = MakeBg(8, 8, alpha, kSentinel);
        for (int32_t opacity : {0, 256, 512}) {
            EXPECT_EQ(dst->BltQuad(src.get(), sp, dp, opacity, nullptr, 0, 0), S_OK);
            EXPECT_EQ(dst->BltAffine(src.get(), nullptr, dp, opacity, nullptr, 0), S_OK);
            EXPECT_EQ(dst->FillArea(0xFFFFFF, opacity, &area, nullptr, 0), S_OK);
            EXPECT_EQ(dst->FillPolygon(dp, 0xFFFFFF, opacity, nullptr, 0), S_OK);
        }
        for (uint32_t p : Pixels(dst.get())) ASSERT_EQ(p, kSentinel);

        // Type 3 fails on a destination without alpha and draws as normal on one with alpha.
        const HRESULT want = alpha ? S_OK : E_FAIL;
        EXPECT_EQ(dst->BltQuad(src.get(), sp, dp, 255, nullptr, 0, 3), want);
        EXPECT_EQ(dst->BltAffine(src.get(), nullptr, dp, 255, nullptr, 3), want);
        EXPECT_EQ(dst->FillPolygon(dp, 0xFFFFFF, 255, nullptr, 3), want);
        EXPECT_EQ(Map(dst.get()) == Map(MakeBg(8, 8, alpha, kSentinel).get()), !alpha);
    }
}

// At 255 and type 0, FillArea stores the colour alone on a surface without alpha (alpha byte
// 0) while FillPolygon keeps each pixel's alpha byte; with alpha both write 255.
TEST(FillPolygon, AlphaBytesAgainstFillArea)
{
    const POINT quad[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    const RECT rect{0, 0, 4, 4};
    for (bool alpha : {false, true}) {
        auto polygon = MakeBg(4, 4, alpha, 0x7F000000);
        auto area = MakeBg(4, 4, alpha, 0x7F000000);
        polygon->FillPolygon(quad, 0xAB123456, 255, nullptr, 0);
        area->FillArea(0xAB123456, 255, &rect, nullptr, 0);
        EXPECT_EQ(At(polygon.get(), 1, 1), alpha ? 0xFF123456u : 0x7F123456u);
        EXPECT_EQ(At(area.get(), 1, 1), alpha ? 0xFF123456u : 0x00123456u);
    }
}

// Additive quads from white onto black: Mul[128][255] = 128 per colour byte at 128, 255 at 255.
TEST(BltQuad, AdditiveWhiteOnBlack)
{
    const POINT sp[4] = {{0, 0}, {4, 0}, {0, 4}, {4, 4}};
    for (uint32_t opacity : {128u, 255u}) {
        auto src = MakeBg(4, 4, false, 0x00FFFFFF);
        auto dst = MakeBg(4, 4, false, 0);
        ASSERT_EQ(dst->BltQuad(src.get(), sp, sp, int32_t(opacity), nullptr, 0, 1), S_OK);
        EXPECT_EQ(At(dst.get(), 0, 0), opacity * 0x010101u);
        EXPECT_EQ(At(dst.get(), 3, 2), opacity * 0x010101u);
    }
}

// BltAffine maps the source rect (null: the whole source) onto the parallelogram p0, p1, p2
// with the fourth corner p1 + p2 - p0; a fourth point passed along is not read.
TEST(BltAffine, MapsTheSourceRectOntoTheParallelogram)
{
    auto src = RandomBg(9, 7, false, 8);
    const POINT p[4] = {{4, 2}, {17, 6}, {1, 12}, {-100, -100}};
    const POINT quadDst[4] = {{4, 2}, {17, 6}, {1, 12}, {14, 16}};
    struct Case {
        const RECT* srcRect;
        RECT corners;
    };
    const RECT part{2, 1, 7, 6};
    const Case cases[] = {{nullptr, {0, 0, 9, 7}}, {&part, part}};
    for (const Case& c : cases) {
        auto affine = MakeBg(20, 20, false, kSentinel);
        auto quad = MakeBg(20, 20, false, kSentinel);
        ASSERT_EQ(affine->BltAffine(src.get(), c.srcRect, p, 255, nullptr, 0), S_OK);
        const RECT& r = c.corners;
        const POINT sp[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
        ASSERT_EQ(quad->BltQuad(src.get(), sp, quadDst, 255, nullptr, 0, 0), S_OK);
        EXPECT_EQ(Pixels(affine.get()), Pixels(quad.get()));
        EXPECT_NE(Map(affine.get()), Map(MakeBg(20, 20, false, kSentinel).get()));
    }
}

// Corners far outside the destination and a source far wider than it: only pixels inside
// both surfaces are touched (the sanitizer build checks the reads), and the huge shape is
// drawn where it meets the destination.
TEST(BltQuad, FarCornersStayInsideBothSurfaces)
{
    auto wide = RandomBg(9000, 3, true, 6);
    auto dst = MakeBg(40, 30, true, kSentinel);
    const POINT sp[4] = {{0, 0}, {9000, 0}, {0, 3}, {9000, 3}};
    const POINT dp[4] = {{-100000, 5}, {38, 1}, {-99990, 29}, {39, 26}};
    ASSERT_EQ(dst->BltQuad(wide.get(), sp, dp, 255, nullptr, 0, 0), S_OK);
    EXPECT_NE(Map(dst.get()), Map(MakeBg(40, 30, true, kSentinel).get()));

    // The far left part of a huge rectangle fills exactly the destination rows it covers.
    auto fill = MakeBg(16, 12, false, kSentinel);
    const POINT huge[4] = {{-100000, 2}, {100000, 2}, {-100000, 9}, {100000, 9}};
    ASSERT_EQ(fill->FillPolygon(huge, 0x00FF00, 255, nullptr, 0), S_OK);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(At(fill.get(), x, y) != kSentinel, y >= 2 && y < 9) << x << "," << y;

    // Extremes of the coordinate range, for every walk.
    const POINT extreme[][4] = {
        {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX}, {INT32_MAX, INT32_MAX}},
        {{0, INT32_MIN}, {INT32_MAX, 0}, {INT32_MIN, 0}, {0, INT32_MAX}},
        {{5, 5}, {INT32_MAX, 6}, {6, INT32_MAX}, {INT32_MIN, INT32_MIN}},
    };
    const POINT bigSrc[4] = {{INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MIN}, {INT32_MIN, INT32_MAX},
                             {INT32_MAX, INT32_MAX}};
    for (const auto& q : extreme) {
        auto a = MakeBg(16, 12, true, kSentinel);
        auto b = MakeBg(16, 12, false, kSentinel);
        EXPECT_EQ(a->BltQuad(wide.get(), sp, q, 200, nullptr, 1, 0), S_OK);
        EXPECT_EQ(b->BltQuad(wide.get(), bigSrc, q, 255, nullptr, 0, 0), S_OK);
        EXPECT_EQ(b->BltAffine(wide.get(), nullptr, q, 255, nullptr, 1), S_OK);
        EXPECT_EQ(b->FillPolygon(q, 0xFF, 128, nullptr, 0), S_OK);
    }
}

}  // namespace
