// Picture builders: the nine-slice frame (stretched and tiled), its "%zoom" layout and
// options, and the box-filtered resize.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sprite/bg_builders.h"
#include "tests/sprite/picture_fixture.h"

namespace {

using picture_test::At;
using picture_test::Coded;
using picture_test::Described;
using picture_test::Description;

class BuilderTest : public picture_test::PictureTest {};

ref_ptr<IKBg> Frame(IKBg* source, const RECT* area, int32_t w, int32_t h, int32_t border, bool edges,
                    bool centre) {
    IKBg* out = nullptr;
    ref_ptr<IKBg> held;
    if (SUCCEEDED(KestBuildFrameBg(source, area, w, h, border, border, border, border, edges, centre, &out)))
        held.attach(out);
    return held;
}

// The source column and row a result pixel came from (the coded picture's low bytes).
int32_t Column(uint32_t p) { return p & 0xFF; }
int32_t Row(uint32_t p) { return (p >> 8) & 0xFF; }

TEST_F(BuilderTest, AllBordersZeroStretchesTheWholeArea) {
    ref_ptr<IKBg> src = Coded(20, 10);
    const RECT area{4, 2, 14, 7};  // 10 x 5
    ref_ptr<IKBg> out = Frame(src.get(), &area, 40, 15, 0, true, true);
    ASSERT_TRUE(out);
    EXPECT_TRUE(out->GetAlphaChannel());
    for (int32_t y = 0; y < 15; ++y) {
        for (int32_t x = 0; x < 40; ++x) {
            ASSERT_EQ(Column(At(out.get(), x, y)), 4 + x / 4) << x;
            ASSERT_EQ(Row(At(out.get(), x, y)), 2 + y / 3) << y;
        }
    }
}

TEST_F(BuilderTest, TiledFrameRepeatsTheMiddlePiecesFromTheAreaCorner) {
    ref_ptr<IKBg> src = Coded(30, 30);
    ref_ptr<IKBg> out = Frame(src.get(), nullptr, 95, 50, 10, false, false);
    ASSERT_TRUE(out);
    // Top edge: copies of columns 10..19 from x 10 on, 8 of them, the last cut at x 85.
    for (int32_t x = 10; x < 85; ++x) ASSERT_EQ(Column(At(out.get(), x, 3)), 10 + (x - 10) % 10) << x;
    // Corners at their own size.
    EXPECT_EQ(At(out.get(), 0, 0), 0xFF000000u);
    EXPECT_EQ(At(out.get(), 94, 0), 0xFF00001Du);   // column 29, row 0
    EXPECT_EQ(At(out.get(), 85, 49), 0xFF001D14u);  // column 20, row 29
    EXPECT_EQ(Column(At(out.get(), 84, 0)), 14);
    // Left edge rows repeat 10..19 from y 10 and stop at 40; the centre tiles likewise.
    for (int32_t y = 10; y < 40; ++y) {
        ASSERT_EQ(Row(At(out.get(), 2, y)), 10 + (y - 10) % 10) << y;
        ASSERT_EQ(At(out.get(), 37, y), 0xFF000000u | uint32_t((10 + (y - 10) % 10) << 8) | 17u) << y;
    }
}

TEST_F(BuilderTest, FrameRefusals) {
    ref_ptr<IKBg> src = Coded(30, 30);
    IKBg* out = reinterpret_cast<IKBg*>(uintptr_t{1});
    EXPECT_EQ(KestBuildFrameBg(src.get(), nullptr, 10, 10, -1, 0, 0, 0, true, true, &out), E_FAIL);
    EXPECT_EQ(KestBuildFrameBg(src.get(), nullptr, 0, 10, 0, 0, 0, 0, true, true, &out), E_FAIL);
    EXPECT_EQ(KestBuildFrameBg(nullptr, nullptr, 10, 10, 0, 0, 0, 0, true, true, &out), E_FAIL);
    EXPECT_EQ(out, reinterpret_cast<IKBg*>(uintptr_t{1}));
    // Borders wider than the area: the pieces without pixels are skipped, nothing wraps.
    ref_ptr<IKBg> wide = Frame(src.get(), nullptr, 12, 12, 20, false, false);
    ASSERT_TRUE(wide);
    ref_ptr<IKBg> huge;
    IKBg* raw = nullptr;
    ASSERT_EQ(KestBuildFrameBg(src.get(), nullptr, 16, 16, INT32_MAX, 0, INT32_MAX, 0, false, false, &raw), S_OK);
    huge.attach(raw);
}

TEST_F(BuilderTest, ZoomLayoutFromTheDescription) {
    struct Case {
        const char* option;  // null: none
        bool edges;
        bool centre;
    } cases[] = {
        {nullptr, true, true},         {"false;true", false, true}, {"true;false", true, false},
        {";false", true, true},        {"FALSE", false, true},      {"false", false, true},
        {"x; False  y", true, false},  {"false;", false, true},     {" false;false", true, false},
    };
    for (const Case& c : cases) {
        Description d;
        d.Long("PgxInfo/width", 64).Long("PgxInfo/height", 48).Longs("LayerInfo/%zoom/0/rect", {8, 8, 56, 40});
        if (c.option) d.Text("LayerInfo/%zoom/0/option", c.option);
        ref_ptr<IKBg> bg = Described(64, 48, d);
        KestZoomLayout layout;
        ASSERT_EQ(KestReadZoomLayout(bg.get(), &layout), S_OK);
        EXPECT_TRUE(layout.hasZoomLayer);
        EXPECT_EQ(layout.border[0] + layout.border[1] * 100 + layout.border[2] * 10000, 80808);
        EXPECT_EQ(layout.border[3], 8);
        EXPECT_EQ(layout.stretchEdges, c.edges) << (c.option ? c.option : "none");
        EXPECT_EQ(layout.stretchCentre, c.centre) << (c.option ? c.option : "none");
    }
}

TEST_F(BuilderTest, ZoomBuildsTheFrameOrStretchesWithoutAZoomLayer) {
    Description d;
    d.Longs("LayerInfo/%zoom/0/rect", {8, 8, 56, 40}).Text("LayerInfo/%zoom/0/option", "false;false");
    ref_ptr<IKBg> bg = Described(64, 48, d);  // width and height 0: the picture's own
    ref_ptr<IKBg> out = KestCreateBgFromParts(bg.get(), nullptr, 100, 60);
    ASSERT_TRUE(out);
    EXPECT_EQ(Column(At(out.get(), 92, 0)), 56);               // the right border from x 100 - 8
    EXPECT_EQ(Column(At(out.get(), 8 + 48 + 3, 20)), 8 + 3);  // the centre tiles
    EXPECT_EQ(Row(At(out.get(), 20, 8 + 32 + 2)), 8 + 2);

    Description plain;
    plain.Long("PgxInfo/num", 1);
    ref_ptr<IKBg> stretched = KestCreateBgFromParts(Described(16, 8, plain).get(), nullptr, 32, 16);
    ASSERT_TRUE(stretched);
    EXPECT_EQ(Column(At(stretched.get(), 31, 15)), 15);
    EXPECT_FALSE(KestCreateBgFromParts(Coded(16, 8).get(), nullptr, 32, 16));  // no description
}

TEST_F(BuilderTest, ZoomRectanglesOutsideTheirCellFailWithOneLogLine) {
    struct Case {
        int32_t dw, dh;
        int32_t rect[4];
    } cases[] = {
        {64, 48, {8, 8, 65, 40}},  {64, 48, {8, 8, 56, 49}}, {64, 48, {30, 8, 20, 40}},
        {64, 48, {-1, 8, 56, 40}}, {80, 48, {8, 8, 56, 40}},  // the cell is wider than the picture
        {-4, 48, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const size_t before = LogLines().size();
        Description d;
        d.Long("PgxInfo/width", c.dw).Long("PgxInfo/height", c.dh);
        d.Longs("LayerInfo/%zoom/0/rect", {c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
        ref_ptr<IKBg> bg = Described(64, 48, d);
        IKBg* out = nullptr;
        EXPECT_EQ(KestBuildZoomBg(bg.get(), nullptr, 100, 60, &out), E_FAIL) << c.rect[0] << "," << c.rect[2];
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(LogLines().size(), before + 1);
    }
}

TEST_F(BuilderTest, ShrinkAveragesBlocks) {
    // 4 x 4 to 2 x 2: exact averages of each 2 x 2 block, alpha included.
    ref_ptr<IKBg> src(new KestBg());
    ASSERT_EQ(src->Create(4, 4, true, false), S_OK);
    const uint32_t px[4][4] = {{0x10203040, 0x30405060, 0x00000001, 0x00000003},
                               {0x50607080, 0x70809000, 0x00000005, 0x00000007},
                               {0xFF0000FF, 0xFF0000FF, 0x01010101, 0x01010101},
                               {0xFF0000FF, 0xFF0000FE, 0x01010101, 0x02020202}};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) src->GetRowTable()[y][x] = px[y][x];
    ref_ptr<IKBg> half = KestShrinkBg(src.get(), SIZE{2, 2});
    ASSERT_TRUE(half);
    EXPECT_EQ(At(half.get(), 0, 0), 0x40506048u);
    EXPECT_EQ(At(half.get(), 1, 0), 0x00000004u);
    EXPECT_EQ(At(half.get(), 0, 1), 0xFF0000FEu);  // 1019 / 4 truncates
    EXPECT_EQ(At(half.get(), 1, 1), 0x01010101u);

    // Without alpha the alpha byte is 0; enlarging copies the pixel of the block's corner.
    ref_ptr<IKBg> opaque = Coded(3, 2, false);
    ref_ptr<IKBg> big = KestShrinkBg(opaque.get(), SIZE{7, 5});
    ASSERT_TRUE(big);
    EXPECT_FALSE(big->GetAlphaChannel());
    EXPECT_EQ(At(big.get(), 0, 0), 0xFF000000u);  // an empty block: the pixel is copied whole
    EXPECT_EQ(At(big.get(), 2, 0), 0xFF000000u);  // one column but no row: copied
    EXPECT_EQ(At(big.get(), 2, 2), 0x00000000u);  // column 0, row 0: averaged, alpha 0
    EXPECT_EQ(At(big.get(), 6, 4), 0x00000102u);  // column 2, row 1

    EXPECT_FALSE(KestShrinkBg(opaque.get(), SIZE{0, 5}));
    EXPECT_FALSE(KestShrinkBg(ref_ptr<IKBg>(new KestBg()).get(), SIZE{2, 2}));  // no pixels
}

TEST_F(BuilderTest, Shrink800x600To128x96UsesBlocksOfSixOrSeven) {
    ref_ptr<IKBg> src(new KestBg());
    ASSERT_EQ(src->Create(800, 600, false, false), S_OK);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 800; ++x) src->GetRowTable()[y][x] = uint32_t((y & 0xFF) << 8) | uint32_t(x & 0xFF);
    ref_ptr<IKBg> out = KestShrinkBg(src.get(), SIZE{128, 96});
    ASSERT_TRUE(out);
    struct Case {
        int32_t x, y;
        uint32_t pixel;
    } cases[] = {
        {0, 0, 0x0202},    // columns and rows 0..5: blocks of 6, average 2.5 truncated
        {3, 3, 0x1515},    // 18..24: blocks of 7, average 21
        {1, 2, 0x0E08},    // columns 6..11 (8.5), rows 12..17 (14.5), truncated
        {127, 95, 0x541C}, // columns 793..799 (28 as bytes), rows 593..599 (84)
    };
    for (const Case& c : cases) EXPECT_EQ(At(out.get(), c.x, c.y), c.pixel) << c.x << "," << c.y;
}

}  // namespace
