// The pattern look: the cell each state shows after the fallbacks, the "%parts" rectangle cut
// from every cell, no state, and a cell index past the picture's cells.
#include <gtest/gtest.h>

#include <string>

#include "picture_fixture.h"
#include "sprite/sprite_bg.h"
#include "sprite/sprite_pattern.h"

namespace {

using namespace picture_test;

class PatternTest : public PictureTest {
protected:
    // A strip of n cells of 10 x 8.
    ref_ptr<IKBg> Strip(int32_t n) {
        Description d;
        d.Cells(n, 10, 8);
        return Described(10 * n, 8, d);
    }
    static std::string Shown(KestSpritePattern* p) {
        RECT r{};
        p->GetShownSprite()->GetSourceRect(&r);
        return Text(r);
    }
};

TEST_F(PatternTest, StatesPickCellsAfterTheFallbacks) {
    const char* states[6] = {"off", "on", "off|focus", "on|focus", "off|disable", "on|disable"};
    const struct {
        int32_t cells[6];
        int32_t shown[6];  // per state above
    } cases[] = {
        {{0, -1, -1, -1, -1, -1}, {0, 0, 0, 0, 0, 0}},
        {{0, 1, 2, 3, 4, 4}, {0, 1, 2, 3, 4, 4}},
        {{0, 1, -1, -1, -1, -1}, {0, 1, 0, 1, 0, 1}},  // on with focus and disabled with on fall back to on
        {{5, -1, 2, -1, 3, -1}, {5, 5, 2, 5, 3, 5}},
        {{0, 1, 2, 3, -1, -1}, {0, 1, 2, 3, 0, 1}},    // the history slider's thumb
    };
    ref_ptr<IKBg> strip = Strip(6);
    for (const auto& c : cases) {
        ref_ptr<KestSpritePattern> p(new KestSpritePattern(strip.get(), 0, c.cells));
        for (int s = 0; s < 6; ++s) {
            p->SetState(states[s]);
            p->OnFrame();
            EXPECT_EQ(p->GetShownCell(), c.shown[s]) << c.cells[0] << c.cells[1] << " " << states[s];
            EXPECT_EQ(Shown(p.get()), Text(RECT{10 * c.shown[s], 0, 10 * c.shown[s] + 10, 8}));
        }
    }
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(PatternTest, WithoutAStateTheFirstCellStays) {
    const int32_t cells[6] = {2, 3, 4, 5, 1, 1};
    ref_ptr<IKBg> strip = Strip(6);
    ref_ptr<KestSpritePattern> p(new KestSpritePattern(strip.get(), 0, cells));
    EXPECT_EQ(p->GetSize()[0], 10);
    EXPECT_EQ(p->GetSize()[1], 8);
    p->OnFrame();
    EXPECT_EQ(Shown(p.get()), "0,0,10,8");
    p->SetState("select");  // a name the look does not know changes nothing either
    p->OnFrame();
    EXPECT_EQ(Shown(p.get()), "0,0,10,8");
    p->SetState("on");
    p->OnFrame();
    EXPECT_EQ(Shown(p.get()), "30,0,40,8");
}

TEST_F(PatternTest, PartsRectangleIsCutFromEveryCell) {
    Description d;
    d.Cells(3, 10, 8).Longs("LayerInfo/%parts/0/rect", {0, 0, 10, 8}).Longs("LayerInfo/%parts/1/rect", {2, 1, 7, 5});
    ref_ptr<IKBg> strip = Described(30, 8, d);
    const int32_t cells[6] = {0, 1, 2, -1, -1, -1};
    ref_ptr<KestSpritePattern> p(new KestSpritePattern(strip.get(), 1, cells));
    ASSERT_EQ(p->GetCellRects().size(), 3u);
    EXPECT_EQ(Text(p->GetCellRects()[0]), "2,1,7,5");
    EXPECT_EQ(Text(p->GetCellRects()[1]), "12,1,17,5");
    EXPECT_EQ(Text(p->GetCellRects()[2]), "22,1,27,5");
    EXPECT_EQ(p->GetSize()[0], 5);
    EXPECT_EQ(p->GetSize()[1], 4);
    p->SetState("on");
    p->OnFrame();
    EXPECT_EQ(Shown(p.get()), "12,1,17,5");
}

TEST_F(PatternTest, CellPastTheLastShowsTheLastAndLogsOnce) {
    const int32_t cells[6] = {0, 7, -1, -1, -1, -1};
    ref_ptr<IKBg> strip = Strip(3);
    ref_ptr<KestSpritePattern> p(new KestSpritePattern(strip.get(), 0, cells));
    for (int i = 0; i < 3; ++i) {
        p->SetState(i == 1 ? "off" : "on");
        p->OnFrame();
    }
    EXPECT_EQ(Shown(p.get()), "20,0,30,8");
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("cell 7"), std::string::npos);
    // A second sprite logs for itself.
    ref_ptr<KestSpritePattern> q(new KestSpritePattern(strip.get(), 0, cells));
    q->SetState("on");
    q->OnFrame();
    EXPECT_EQ(LogLines().size(), 2u);
}

// The stretch look: which "%zoom" box and fill flags it takes, its borders as written, and
// when it builds a frame.
TEST_F(PatternTest, StretchLayoutComesFromTheFirstZoomInsideThePart) {
    const struct {
        const char* option1;  // option of the second "%zoom" (the first lies outside the part)
        int32_t borders[4];
        bool edges, centre;
    } cases[] = {
        {"true;true", {4, 3, 4, 2}, true, true},
        {"true;false", {4, 3, 4, 2}, true, false},
        {"FALSE;x", {4, 3, 4, 2}, false, true},
        {"", {4, 3, 4, 2}, true, true},
    };
    for (const auto& c : cases) {
        Description d;
        d.Cells(2, 20, 12)
            .Longs("LayerInfo/%parts/0/rect", {2, 1, 18, 11})
            .Longs("LayerInfo/%zoom/0/rect", {0, 0, 20, 12})  // wider than the part: skipped
            .Text("LayerInfo/%zoom/0/option", "false;false")
            .Longs("LayerInfo/%zoom/1/rect", {4, 3, 14, 9})
            .Text("LayerInfo/%zoom/1/option", c.option1);
        ref_ptr<IKBg> picture = Described(40, 12, d);
        const int32_t cells[6] = {0, 1, -1, -1, -1, -1};
        ref_ptr<KestSpritePatternEx> p(new KestSpritePatternEx(picture.get(), 0, cells, false));
        for (int i = 0; i < 4; ++i) EXPECT_EQ(p->GetBorders()[i], c.borders[i]) << c.option1 << " " << i;
        EXPECT_EQ(p->FillsEdges(), c.edges) << c.option1;
        EXPECT_EQ(p->FillsCentre(), c.centre) << c.option1;
    }
    // Without a "%zoom" inside the part: the part itself (left and top its own, no far borders).
    Description d;
    d.Cells(2, 20, 12).Longs("LayerInfo/%parts/0/rect", {2, 1, 18, 11});
    ref_ptr<IKBg> picture = Described(40, 12, d);
    const int32_t cells[6] = {-1, -1, -1, -1, -1, -1};  // the normal cell -1 is taken as 0
    ref_ptr<KestSpritePatternEx> p(new KestSpritePatternEx(picture.get(), 0, cells, false));
    EXPECT_EQ(p->GetBorders()[0], 2);
    EXPECT_EQ(p->GetBorders()[1], 1);
    EXPECT_EQ(p->GetBorders()[2], 0);
    EXPECT_EQ(p->GetBorders()[3], 0);
    EXPECT_EQ(p->GetCells()[0], 0);
    EXPECT_EQ(p->GetCells()[5], 0);
}

TEST_F(PatternTest, StretchBuildsOnlyWhenTheCellOrTheSizeChanges) {
    Description d;
    d.Cells(3, 10, 8).Longs("LayerInfo/%zoom/0/rect", {2, 2, 8, 6});
    ref_ptr<IKBg> strip = Described(30, 8, d);
    const int32_t cells[6] = {0, 1, 2, -1, -1, -1};
    ref_ptr<KestSpritePatternEx> p(new KestSpritePatternEx(strip.get(), 0, cells, false));
    p->OnFrame();
    EXPECT_EQ(p->GetBuildCount(), 0) << "no state: the first cell stays cropped";
    const struct {
        const char* state;
        int32_t w, h;
        int32_t builds;
    } steps[] = {
        {"off", 10, 8, 1}, {"off", 10, 8, 1}, {"off", 10, 8, 1},   // unchanged: never again
        {"off", 40, 20, 2},                                        // resized by its owner
        {"off", 40, 20, 2}, {"on", 40, 20, 3}, {"on", 40, 20, 3},  // the cell changed
    };
    for (const auto& s : steps) {
        p->SetState(s.state);
        p->SetSize(s.w, s.h);
        p->OnFrame();
        EXPECT_EQ(p->GetBuildCount(), s.builds) << s.state << " " << s.w;
        IKBg* shown = nullptr;
        RECT r{};
        ASSERT_EQ(p->GetShownSprite()->GetBg(&shown, &r), S_OK);
        ref_ptr<IKBg> held;
        held.attach(shown);
        EXPECT_EQ(shown->GetRect()->right, s.w);
        EXPECT_EQ(shown->GetRect()->bottom, s.h);
    }
    // Crop mode never builds.
    ref_ptr<KestSpritePatternEx> crop(new KestSpritePatternEx(strip.get(), 0, cells, true));
    crop->SetState("on");
    crop->SetSize(40, 20);
    crop->OnFrame();
    EXPECT_EQ(crop->GetBuildCount(), 0);
    EXPECT_EQ(Shown(crop.get()), "10,0,20,8");
}

}  // namespace
