// Dirty-rectangle sets: the grid, merging inside cells, the row-wise rebuild, the whole-area
// short cut, quads and sprite draw states.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "render/multi_rects.h"

// Found by argument-dependent lookup, so they live beside RECT in the global namespace.
inline bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
// Lets gtest print rectangles as coordinates when a comparison fails, instead of as raw bytes.
inline std::ostream& operator<<(std::ostream& os, const RECT& r) {
    return os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace {

// Cell width, then cell height. The expected lists below follow from these two numbers: rows break
// at y = 32, 64, 96 and so on.
constexpr int32_t kCell[2] = {16, 32};

// Copies the list, so a result stays valid when the set changes later. An empty set also works,
// since GetRects then still returns a usable pointer and the range has length 0.
std::vector<RECT> Read(IKMultiRects* set) {
    const int32_t n = set->GetCount();
    const RECT* rects = set->GetRects();
    return std::vector<RECT>(rects, rects + n);
}

// Wraps a list for use inside EXPECT_EQ: the preprocessor would split a bare braced list at its
// commas, but the parentheses of this call hold it together.
std::vector<RECT> Rects(std::initializer_list<RECT> list) { return std::vector<RECT>(list); }

ref_ptr<KestMultiRects> MakeSet(int32_t width = 800, int32_t height = 600) {
    ref_ptr<KestMultiRects> set;
    ref_ptr<KestMultiRects>::create_new(set);
    const RECT area{0, 0, width, height};
    set->Init(&area, kCell);
    return set;
}

}  // namespace

TEST(MultiRects, GridOf800x600Has50By19Cells) {
    auto set = MakeSet();
    // 800 / 16 is exactly 50, while 600 / 32 is 18.75 and rounds up, so the last row of cells is
    // only partly inside the area.
    EXPECT_EQ(set->GetColumns(), 50);
    EXPECT_EQ(set->GetRows(), 19);
}

TEST(MultiRects, NewAndClearedSetsAreEmpty) {
    auto set = MakeSet();
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_EQ(set->GetBounds(), nullptr);
    // With no rectangles the bounds are null, but the list pointer is not: it leads to a zero
    // rectangle that may be read.
    EXPECT_EQ(*set->GetRects(), (RECT{0, 0, 0, 0}));

    const RECT r{5, 5, 50, 50};
    set->AddRect(&r);
    // Null adds the whole area, so Clear has to undo that state as well as the single rectangle
    // added before it.
    set->AddRect(nullptr);
    set->Clear();
    EXPECT_EQ(set->GetCount(), 0);
    EXPECT_EQ(set->GetBounds(), nullptr);
}

TEST(MultiRects, HundredSquareGivesFourRowRectangles) {
    auto set = MakeSet();
    const RECT r{0, 0, 100, 100};
    set->AddRect(&r);
    // The square touches seven columns, the last from 96 to 100, and these join along each row.
    // The rows stay apart, so the fourth is the strip from 96 to 100. The bounds still span all of
    // it.
    const std::vector<RECT> expected = {{0, 0, 100, 32}, {0, 32, 100, 64}, {0, 64, 100, 96}, {0, 96, 100, 100}};
    EXPECT_EQ(Read(set.get()), expected);
    EXPECT_EQ(*set->GetBounds(), (RECT{0, 0, 100, 100}));
}

TEST(MultiRects, WholeAreaShortCut) {
    struct Case {
        const char* name;
        bool null;
        RECT rect;
    };
    const Case cases[] = {
        {"null", true, {}},
        {"exactly the area", false, {0, 0, 800, 600}},
        {"clips to the area", false, {-10, -10, 900, 700}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = MakeSet();
        // Added first, so the case also shows that the whole area replaces what the set already
        // held.
        const RECT small{1, 1, 2, 2};
        set->AddRect(&small);
        set->AddRect(c.null ? nullptr : &c.rect);
        EXPECT_EQ(Read(set.get()), Rects({RECT{0, 0, 800, 600}}));
        ASSERT_NE(set->GetBounds(), nullptr);
        EXPECT_EQ(*set->GetBounds(), (RECT{0, 0, 800, 600}));
        // More adds change nothing until Clear.
        set->AddRect(&small);
        EXPECT_EQ(set->GetCount(), 1);
        set->Clear();
        EXPECT_EQ(set->GetCount(), 0);
    }
}

TEST(MultiRects, MergingAndJoining) {
    struct Case {
        const char* name;
        std::vector<RECT> added;
        std::vector<RECT> expected;
    };
    // Right and bottom are exclusive: {0, 0, 16, 10} fills column 0 and does not touch column 1,
    // and a rectangle starting at x = 800 is already outside. The first case shows the price of
    // keeping one box per cell: the space between the two pieces counts as dirty too.
    const Case cases[] = {
        {"two pieces in one cell read as their bounding box",
         {{1, 1, 3, 3}, {10, 20, 12, 25}},
         {{1, 1, 12, 25}}},
        {"neighbour cells with equal top and bottom join", {{0, 0, 16, 10}, {16, 0, 32, 10}}, {{0, 0, 32, 10}}},
        {"neighbour cells with different tops stay apart",
         {{0, 0, 16, 10}, {16, 5, 32, 10}},
         {{0, 0, 16, 10}, {16, 5, 32, 10}}},
        {"a gap between cells is not bridged", {{0, 0, 16, 10}, {32, 0, 48, 10}}, {{0, 0, 16, 10}, {32, 0, 48, 10}}},
        {"rows are never joined", {{0, 0, 16, 64}}, {{0, 0, 16, 32}, {0, 32, 16, 64}}},
        {"clipped to the area", {{790, 590, 900, 900}}, {{790, 590, 800, 600}}},
        {"empty rectangles add nothing", {{5, 5, 5, 9}, {7, 9, 8, 9}}, {}},
        {"a rectangle outside the area adds nothing", {{-50, 0, -1, 10}, {800, 0, 900, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = MakeSet();
        for (const RECT& r : c.added) set->AddRect(&r);
        // The order matters here: rows from top to bottom, and pieces from left to right within a
        // row.
        EXPECT_EQ(Read(set.get()), c.expected);
    }
}

TEST(MultiRects, OutsideRectangleKeepsTheListAsRead) {
    auto set = MakeSet();
    const RECT r{0, 0, 20, 20};
    set->AddRect(&r);
    // Reading first gets the list built. The same pointer and contents afterwards show that an add
    // with no effect leaves a list the caller may still hold.
    const RECT* before = set->GetRects();
    const RECT outside{1000, 1000, 1100, 1100};
    set->AddRect(&outside);
    EXPECT_EQ(set->GetRects(), before);
    EXPECT_EQ(Read(set.get()), Rects({RECT{0, 0, 20, 20}}));
}

TEST(MultiRects, AddRectsCopiesAnotherSet) {
    auto a = MakeSet();
    auto b = MakeSet();
    const RECT r1{0, 0, 10, 10};
    const RECT r2{100, 200, 120, 210};
    a->AddRect(&r1);
    a->AddRect(&r2);
    b->AddRects(a.get());
    EXPECT_EQ(Read(b.get()), Read(a.get()));

    // The source now stands for the whole area, and adding it must replace the two rectangles the
    // other set holds, not join them as a third.
    a->AddRect(nullptr);
    b->AddRects(a.get());
    EXPECT_EQ(b->GetCount(), 1);
    EXPECT_EQ(*b->GetRects(), (RECT{0, 0, 800, 600}));
}

TEST(MultiRects, QuadIsTruncatedBoundingBoxPlusOne) {
    auto set = MakeSet();
    // The smallest values 10.7 and 5.2 are cut to 10 and 5. The largest, 20.9 and 15.9, are cut to
    // 20 and 15 and then raised by one, because right and bottom are exclusive.
    const float quad[4][3] = {{10.7f, 5.2f, 0}, {20.9f, 5.2f, 0}, {10.7f, 15.9f, 0}, {20.9f, 15.9f, 0}};
    set->AddQuad(quad);
    EXPECT_EQ(Read(set.get()), Rects({RECT{10, 5, 21, 16}}));
}

TEST(MultiRects, DrawStates) {
    KestSprite::DrawState plain;
    plain.position[0] = 20.7f;
    plain.position[1] = 10.2f;
    plain.center[0] = 4.0f;
    plain.center[1] = 2.0f;
    plain.width = 10;
    plain.height = 10;

    KestSprite::DrawState hidden = plain;
    hidden.visible = 0;

    KestSprite::DrawState clipped = plain;
    clipped.clip = 1;
    // The sprite covers 16, 8 to 26, 18, so this rectangle cuts both its right and bottom edges
    // and gives 16, 8 to 20, 12.
    clipped.clipRect = RECT{0, 0, 20, 12};

    KestSprite::DrawState clippedAway = plain;
    clippedAway.clip = 1;
    clippedAway.clipRect = RECT{100, 100, 200, 200};

    // With the flag set the corners alone decide and the copied position and size are not used. x
    // runs from 28.0 to 40.2 and y from 4.0 to 16.1, which gives 28, 4 to 41, 17 by the same rule
    // as for a quad.
    KestSprite::DrawState matrix = plain;
    matrix.matrixFlag = 1;
    const float corners[4][3] = {{30.5f, 4.0f, 0}, {40.2f, 6.0f, 0}, {28.0f, 14.7f, 0}, {38.0f, 16.1f, 0}};
    std::memcpy(matrix.corners, corners, sizeof(corners));

    struct Case {
        const char* name;
        const KestSprite::DrawState* state;
        std::vector<RECT> expected;
    };
    // The position is truncated before the centre is taken off: (20, 10) - (4, 2).
    const Case cases[] = {
        {"position, centre and size", &plain, {{16, 8, 26, 18}}},
        {"invisible adds nothing", &hidden, {}},
        {"clipped to its clip rectangle", &clipped, {{16, 8, 20, 12}}},
        {"clipped away adds nothing", &clippedAway, {}},
        {"projected corners", &matrix, {{28, 4, 41, 17}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh set, as rectangles left from an earlier one would merge with its
        // own.
        auto set = MakeSet();
        set->AddDrawState(c.state);
        EXPECT_EQ(Read(set.get()), c.expected);
    }
}
