// FillArea: the pixel each combination of alpha flag, opacity and type writes, and the area
// that rectangle, clip and surface leave to fill.
#include <gtest/gtest.h>

#include <string>

#include "bg_fixture.h"
#include "render/bg.h"
#include "render/blend_tables.h"

namespace {

// Checks FillArea on small surfaces by prefilling them with this value and looking at what
// changed. Some tests compare exact pixel values; others compare a text map in which a dot is a
// pixel still holding the sentinel and a hash is one that was written. A fill colour must
// therefore differ from the sentinel, or a written pixel would look untouched. The last test
// applies the same method to FillAlpha.
constexpr uint32_t kSentinel = 0x5A123456;

using kest_bg_test::MakeBg;

uint32_t At(IKBg* bg, int32_t x, int32_t y) { return bg->GetRowTable()[y][x]; }
std::string Map(IKBg* bg) { return kest_bg_test::Map(bg, kSentinel); }

TEST(FillArea, PixelWrittenByAlphaFlagOpacityAndType)
{
    struct Case {
        const char* name;
        bool alpha;
        uint32_t dst, colour;
        int32_t opacity, type;
        uint32_t expected;
    };
    // Worked values: white at 128 over black gives 0x80 per channel, and black at 128 over white
    // leaves 0x7F. Adding white at 128 raises 0x10 by 0x80 to 0x90. In the saturating row 0xF0 +
    // 0x20 stops at 0xFF, while 0x10 + 0x40 and 0x20 + 0x80 fit. On a transparent destination the
    // colour is stored unscaled and the opacity becomes the alpha.
    const Case cases[] = {
        // Opaque destination, normal: the colour alone at full opacity (alpha byte 0, the
        // colour's top byte ignored), the blend at other opacities (alpha byte kept).
        {"opaque 255 type 0", false, 0xAB010203, 0xFFFF0000, 255, 0, 0x00FF0000},
        {"opaque 255 type 2", false, 0xAB010203, 0x00123456, 255, 2, 0x00123456},
        {"opaque 128 type 0", false, 0x40000000, 0x00FFFFFF, 128, 0, 0x40808080},
        {"opaque 128 type 0 onto white", false, 0x40FFFFFF, 0x00000000, 128, 0, 0x407F7F7F},
        // Additive: weighted by the opacity, saturating, alpha byte kept.
        {"add 128", false, 0x40101010, 0x00FFFFFF, 128, 1, 0x40909090},
        {"add 255 saturates", false, 0x00F01020, 0x00204080, 255, 1, 0x00FF50A0},
        // Destination with alpha: the type is not looked at.
        {"alpha 255", true, 0x00000000, 0xFF123456, 255, 0, 0xFF123456},
        {"alpha 255 type 3", true, 0x00000000, 0x00123456, 255, 3, 0xFF123456},
        {"alpha 128 onto transparent", true, 0x00000000, 0x00123456, 128, 1, 0x80123456},
        {"alpha 128 onto opaque black", true, 0xFF000000, 0x00FFFFFF, 128, 0, 0xFF808080},
        // Only the low byte of the opacity counts.
        {"opacity 0x1FF is 255", false, 0xAB010203, 0x00123456, 0x1FF, 0, 0x00123456},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three columns are fewer than a run of eight, so these values come from the remainder of
        // a row.
        auto bg = MakeBg(3, 2, c.alpha, c.dst);
        EXPECT_EQ(bg->FillArea(c.colour, c.opacity, nullptr, nullptr, c.type), S_OK);
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x) ASSERT_EQ(At(bg.get(), x, y), c.expected) << x << "," << y;
    }
}

TEST(FillArea, NothingDrawnForOpacityZeroOrAnUnknownType)
{
    struct Case {
        const char* name;
        bool alpha;
        int32_t opacity, type;
        HRESULT result;
    };
    // The opacity is tested before the type: at 0 even type 3 returns S_OK, while at 255 the same
    // type fails. 0x100 counts as 0 because its low byte is 0.
    const Case cases[] = {
        {"opacity 0", false, 0, 0, S_OK},
        {"opacity 0x100 (low byte 0)", false, 0x100, 0, S_OK},
        {"opacity 0 beats an unknown type", false, 0, 3, S_OK},
        {"type 3 on an opaque surface", false, 255, 3, E_FAIL},
        {"type 14 on an opaque surface", false, 128, 14, E_FAIL},
        {"opacity 0 on a surface with alpha", true, 0, 0, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bg = MakeBg(4, 2, c.alpha, kSentinel);
        EXPECT_EQ(bg->FillArea(0x00FFFFFF, c.opacity, nullptr, nullptr, c.type), c.result);
        // Success or failure, the surface must be left as it was.
        EXPECT_EQ(Map(bg.get()), "....\n....\n");
    }
}

TEST(FillArea, AreaIsRectangleWithinClipWithinSurface)
{
    struct Case {
        const char* name;
        const RECT* rect;
        const RECT* clip;
        const char* map;
    };
    // Right and bottom are exclusive, so this covers columns 1 to 3 and rows 1 to 2. Cut with
    // leftStrip, which ends before column 2, it leaves column 1 alone. An empty result, as from
    // the inverted or disjoint rectangle, is still S_OK.
    const RECT inner{1, 1, 4, 3};
    const RECT outside{-20, -20, 40, 40};
    const RECT leftStrip{-3, 0, 2, 4};
    const RECT clipRight{3, 0, 12, 4};
    const RECT disjoint{20, 20, 30, 30};
    const RECT inverted{4, 3, 1, 1};
    const RECT bottomRow{-1, 3, 11, 9};
    const Case cases[] = {
        {"null rect and clip fill all", nullptr, nullptr,
         "##########\n##########\n##########\n##########\n"},
        {"rect only", &inner, nullptr, "..........\n.###......\n.###......\n..........\n"},
        {"clip only", nullptr, &clipRight, "...#######\n...#######\n...#######\n...#######\n"},
        {"rect cut by clip", &leftStrip, &inner, "..........\n.#........\n.#........\n..........\n"},
        {"rect beyond the surface stays inside", &outside, nullptr,
         "##########\n##########\n##########\n##########\n"},
        {"clip beyond the surface stays inside", &bottomRow, &outside,
         "..........\n..........\n..........\n##########\n"},
        {"disjoint rect", &disjoint, nullptr, "..........\n..........\n..........\n..........\n"},
        {"rect and clip do not meet", &leftStrip, &clipRight,
         "..........\n..........\n..........\n..........\n"},
        {"inverted rect", &inverted, nullptr, "..........\n..........\n..........\n..........\n"},
    };
    // Both kinds of pixel storage must give the same maps.
    for (bool dib : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (dib ? " (bitmap)" : " (heap)"));
            auto bg = MakeBg(10, 4, false, kSentinel, dib);
            EXPECT_EQ(bg->FillArea(0x00FFFFFF, 255, c.rect, c.clip, 0), S_OK);
            EXPECT_EQ(Map(bg.get()), c.map);
        }
    }
}

// Rows are done in runs of eight and a remainder; every width must come out whole.
TEST(FillArea, EveryWidthFillsExactlyItsColumns)
{
    auto bg = MakeBg(20, 1, false, kSentinel);
    for (int32_t left = 0; left < 3; ++left) {
        // Starts at width 0, an empty rectangle, and goes up to the right edge; a width of 19 is
        // two runs of eight and three left over.
        for (int32_t width = 0; left + width <= 20; ++width) {
            // The fill below adds to what is there, so each width needs a fresh background.
            bg->Fill(kSentinel, nullptr);
            const RECT r{left, 0, left + width, 1};
            // Adding 1 at full opacity turns 0x56 into 0x57. A pixel visited twice would show
            // 0x58, which a plain overwrite would hide.
            ASSERT_EQ(bg->FillArea(0x00000001, 255, &r, nullptr, 1), S_OK);
            for (int32_t x = 0; x < 20; ++x) {
                const bool inside = x >= left && x < left + width;
                ASSERT_EQ(At(bg.get(), x, 0), inside ? kSentinel + 1 : kSentinel) << left << "+" << width << " @" << x;
            }
        }
    }
}

TEST(FillArea, SurfaceWithoutPixelsDrawsNothing)
{
    // Create is not called, so there are no pixels; both fills must still succeed, with or without
    // a rectangle.
    ref_ptr<IKBg> bg(new KestBg);
    EXPECT_EQ(bg->FillArea(0x00FFFFFF, 255, nullptr, nullptr, 0), S_OK);
    const RECT r{0, 0, 5, 5};
    EXPECT_EQ(bg->FillArea(0x00FFFFFF, 128, &r, &r, 1), S_OK);
}

// FillAlpha with a mask that has no alpha fills the rectangle the mask would cover.
TEST(FillArea, FillAlphaWithAnOpaqueMaskFillsTheMappedRectangle)
{
    auto bg = MakeBg(6, 3, false, kSentinel);
    auto mask = MakeBg(3, 2, false, 0);
    const RECT clip{0, 0, 5, 3};
    // The 3 x 2 mask at (3, 1) would cover columns 3 to 5 and rows 1 to 2; the clip ends before
    // column 5 and leaves two columns. The mask's pixels are all 0, yet the colour arrives at full
    // strength, because a mask without alpha contributes just its size.
    EXPECT_EQ(bg->FillAlpha(mask.get(), 3, 1, 0x00FFFFFF, 255, nullptr, nullptr, &clip), S_OK);
    EXPECT_EQ(Map(bg.get()), "......\n...##.\n...##.\n");
    EXPECT_EQ(At(bg.get(), 3, 1), 0x00FFFFFFu);
}

}  // namespace
