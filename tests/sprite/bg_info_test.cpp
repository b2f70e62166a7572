// Picture descriptions: cells, layers and options read from a picture's "info" node, with the
// checks that keep a description from a file inside its picture.
#include <gtest/gtest.h>

#include "sprite/bg_info.h"
#include "tests/sprite/picture_fixture.h"

namespace {

using picture_test::Described;
using picture_test::Description;
using picture_test::Text;

// Builds small pictures with hand-written descriptions and reads them back through KestBgInfo,
// comparing rectangles as "left,top,right,bottom" text. Valid descriptions come first, then
// missing values, then values that do not fit the picture. Missing data falls back to the whole
// picture or fails without logging, while data that contradicts the picture costs one log line per
// reader. A fresh reader is therefore built for each case.
class BgInfoTest : public picture_test::PictureTest {};

TEST_F(BgInfoTest, CellRectangles) {
    struct Case {
        int32_t num;  // -1: no "PgxInfo" values at all
        int32_t n;
        int32_t count;
        const char* rect;
    } cases[] = {
        {4, 0, 4, "0,0,32,20"},   {4, 3, 4, "96,0,128,20"},   {4, 9, 4, "96,0,128,20"},
        {1, 0, 1, "0,0,32,20"},   // one cell is still a cell, not the whole picture
        {0, 2, 1, "0,0,128,40"},  {-1, 2, 1, "0,0,128,40"}, {-3, 0, 1, "0,0,128,40"},
    };
    for (const Case& c : cases) {
        // The unrelated text value keeps the description from being empty when num is -1 and no
        // cell values are written.
        Description d;
        d.Text("other", "x");
        if (c.num != -1) d.Cells(c.num, 32, 20);
        ref_ptr<IKBg> bg = Described(128, 40, d);
        KestBgInfo info(bg.get());
        EXPECT_EQ(info.GetCellCount(), c.count) << c.num;
        // Starts at 9s so that a rectangle left unwritten cannot pass. Cells run from left to
        // right: cell 3 of width 32 starts at 96, and cell 9 of 4 is held to that last one.
        RECT r{9, 9, 9, 9};
        EXPECT_EQ(info.GetCellRect(c.n, &r), S_OK);
        EXPECT_EQ(Text(r), c.rect) << c.num << " cell " << c.n;
    }
    // A picture with no description at all still answers as one cell covering the whole picture,
    // even for cell 3, and its layer queries fail instead of crashing.
    ref_ptr<IKBg> plain = picture_test::Coded(10, 6);
    KestBgInfo none(plain.get());
    RECT r;
    EXPECT_EQ(none.GetCellCount(), 1);
    none.GetCellRect(3, &r);
    EXPECT_EQ(Text(r), "0,0,10,6");
    EXPECT_EQ(none.GetLayerCount("a"), 0);
    EXPECT_EQ(none.GetLayerRect("a", 0, &r), E_FAIL);
    EXPECT_EQ(none.GetLayerOption("a", 0), nullptr);
}

TEST_F(BgInfoTest, LayersCountWithoutGapsAndReadTheirRectAndOption) {
    // Layer 2 is left out, so counting stops there and layer 3 is not counted. "long" stores a
    // single number where a rectangle is expected, and "three" stores one value too few.
    Description d;
    d.Longs("LayerInfo/%parts/0/rect", {1, 2, 3, 4})
        .Text("LayerInfo/%parts/0/option", "true;false")
        .Longs("LayerInfo/%parts/1/rect", {5, 6, 7, 8})
        .Longs("LayerInfo/%parts/3/rect", {0, 0, 1, 1})
        .Long("LayerInfo/long/0/rect", 5)
        .Longs("LayerInfo/three/0/rect", {1, 2, 3});
    ref_ptr<IKBg> bg = Described(64, 48, d);
    IKCDBNode* node = bg->GetInfo();
    KestBgInfo info(bg.get());
    EXPECT_EQ(info.GetLayerCount("%parts"), 2);
    EXPECT_EQ(info.GetLayerCount("missing"), 0);
    RECT r;
    EXPECT_EQ(info.GetLayerRect("%parts", 1, &r), S_OK);
    EXPECT_EQ(Text(r), "5,6,7,8");
    EXPECT_EQ(KestGetBgLayerRect(bg.get(), "%parts", 0, &r), S_OK);
    EXPECT_EQ(Text(r), "1,2,3,4");
    // The rectangle still holds 1,2,3,4 from the read above, so this also proves that a failed
    // read clears it.
    for (const char* missing : {"long", "three", "missing"}) {
        EXPECT_EQ(info.GetLayerRect(missing, 0, &r), E_FAIL) << missing;
        EXPECT_EQ(Text(r), "0,0,0,0");
    }
    EXPECT_STREQ(info.GetLayerOption("%parts", 0), "true;false");
    EXPECT_STREQ(info.GetLayerOption("%parts", 1), "");  // no option: empty, not null
    EXPECT_EQ(info.GetLayerOption("%parts", 2), nullptr);
    // Nothing was added to the shared description by reading it.
    EXPECT_EQ(node->GetData("LayerInfo/%parts/1/option"), nullptr);
    EXPECT_EQ(node->FindNode("LayerInfo/missing"), nullptr);
    EXPECT_EQ(node->GetData("PgxInfo/num"), nullptr);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(BgInfoTest, BadDescriptionsGiveTheEmptyRectangleAndOneLogLine) {
    struct Case {
        const char* name;
        int32_t cells[3];  // num, width, height; num 0: none
        int32_t rect[4];   // "LayerInfo/a/0/rect"; all 0: none
        int32_t cell;
        const char* cellRect;
        HRESULT layer;
    } cases[] = {
        {"cells wider than the picture", {2, 80, 10}, {}, 0, "0,0,0,0", E_FAIL},
        {"cells higher than the picture", {2, 8, 49}, {}, 0, "0,0,0,0", E_FAIL},
        {"cells of width 0", {3, 0, 10}, {}, 1, "0,0,0,0", E_FAIL},
        {"num x width past the edge", {9, 20, 10}, {}, 5, "40,0,60,10", E_FAIL},  // 3 cells fit
        {"negative cell", {4, 16, 10}, {}, -1, "0,0,16,10", E_FAIL},
        {"layer outside", {}, {60, 0, 65, 8}, 0, "0,0,64,48", E_FAIL},
        {"layer inverted", {}, {10, 8, 5, 20}, 0, "0,0,64,48", E_FAIL},
        {"layer above the top", {}, {0, -1, 5, 20}, 0, "0,0,64,48", E_FAIL},
    };
    // In the cell cases no layer "a" exists, so the layer read fails silently and the one line
    // comes from the cells. In the layer cases the cell read gives the whole 64 x 48 picture and
    // the line comes from the layer.
    for (const Case& c : cases) {
        const size_t before = LogLines().size();
        Description d;
        if (c.cells[0] != 0) d.Cells(c.cells[0], c.cells[1], c.cells[2]);
        // The right edge decides whether a layer is written, so a new layer case needs a nonzero
        // right value.
        if (c.rect[2] != 0) d.Longs("LayerInfo/a/0/rect", {c.rect[0], c.rect[1], c.rect[2], c.rect[3]});
        d.Text("x", "y");
        ref_ptr<IKBg> bg = Described(64, 48, d);
        KestBgInfo info(bg.get());
        RECT r;
        info.GetCellRect(c.cell, &r);
        // With 9 cells of width 20 in a 64 wide picture, 64 / 20 leaves 3 whole cells, so cell 5
        // becomes cell 2 at x 40..60. Cell -1 becomes cell 0.
        EXPECT_EQ(Text(r), c.cellRect) << c.name;
        info.GetCellRect(c.cell, &r);  // once per reader
        EXPECT_EQ(info.GetLayerRect("a", 0, &r), c.layer) << c.name;
        EXPECT_EQ(Text(r), "0,0,0,0") << c.name;
        EXPECT_EQ(LogLines().size(), before + 1) << c.name;
    }
}

}  // namespace
