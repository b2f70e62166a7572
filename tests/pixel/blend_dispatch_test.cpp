// The blend and stretch dispatch: clipping, row order, the kernel each mode and case reaches,
// the scaled walk with its mirroring, centring and edge runs, and the composite operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "kernel_stubs.h"
#include "pixels_fixture.h"
#include "pixel/blend_dispatch.h"
#include "pixel/composite_ops.h"
#include "pixel/copy_rows.h"
#include "pixel/kernel_slot_fn.h"

namespace {

using kest_pixel_test::g_calls;
using kest_pixel_test::KernelStubs;
using Id = KestKernelSlotId;

// Draws small pictures through the copy, blend and stretch entry points and judges the result in
// one of two ways. Tests with the real kernels compare destination pixels with the untouched input
// or a known value. Tests that hold a KernelStubs read g_calls instead, where a kernel call leaves
// its slot, row pointers, count and walk parameters; that record is shared, so the loops over the
// slot tables clear it before each draw. Expected slot names come from helpers written out here.
class BlendDispatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

using kest_pixel_test::Pixels;

// Every pixel names its own position: 0x01RRCC00 with row and column.
Pixels Numbered(int32_t w, int32_t h)
{
    Pixels p(w, h);
    // The top byte of 1 keeps even pixel (0, 0) different from the zeros of an untouched
    // destination. Row and column have one byte each, so sides must not exceed 256.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.At(x, y) = 0x01000000u | uint32_t(y) << 16 | uint32_t(x) << 8;
    return p;
}

TEST_F(BlendDispatch, ClipMovesTheDestinationWithTheSource)
{
    struct Case {
        int32_t x, y;
        KestRect64 src;
        bool drawn;
        int32_t dl = 0, dt = 0, dr = 0, db = 0, sx = 0, sy = 0;  // destination rect drawn, source origin
    };
    // The source is 6 x 4, the destination 8 x 6. In the sixth case the source starts 5 columns
    // outside its surface, so the destination moves from -3 to 2 and 2 columns remain; the 3
    // columns lost at the destination's own edge are among those 5, not added to them. The false
    // cases just touch an edge, which is an empty overlap.
    const Case cases[] = {
        {0, 0, {-2, 0, 3, 2}, true, 2, 0, 5, 2, 0, 0},
        {0, 0, {0, -1, 2, 3}, true, 0, 1, 2, 4, 0, 0},
        {-1, -2, {0, 0, 4, 4}, true, 0, 0, 3, 2, 1, 2},
        {6, 4, {0, 0, 4, 4}, true, 6, 4, 8, 6, 0, 0},
        {2, 1, {4, 2, 9, 9}, true, 2, 1, 4, 3, 4, 2},
        {-3, 0, {-5, 0, 2, 1}, true, 2, 0, 4, 1, 0, 0},
        {8, 0, {0, 0, 2, 2}, false},
        {0, 0, {6, 0, 8, 2}, false},
        {0, -4, {0, 0, 6, 4}, false},
    };
    for (const Case& c : cases)
        for (int how = 0; how < 2; ++how) {
            Pixels src = Numbered(6, 4), dst(8, 6);
            const bool got = how == 0 ? KestCopyRect(dst.View(), c.x, c.y, src.View(), int32_t(c.src.left),
                                                     int32_t(c.src.top), int32_t(c.src.right), int32_t(c.src.bottom), 3)
                                      : KestBlendRect(dst.View(), c.x, c.y, src.View(), int32_t(c.src.left),
                                                      int32_t(c.src.top), int32_t(c.src.right),
                                                      int32_t(c.src.bottom), 0, 255, false);
            EXPECT_EQ(got, c.drawn) << c.x << "," << c.y << " how " << how;
            for (int32_t y = 0; y < dst.h; ++y)
                for (int32_t x = 0; x < dst.w; ++x) {
                    const bool inside = c.drawn && x >= c.dl && x < c.dr && y >= c.dt && y < c.db;
                    const uint32_t want = inside ? src.At(c.sx + x - c.dl, c.sy + y - c.dt) : 0;
                    ASSERT_EQ(dst.At(x, y), want) << "case " << c.x << "," << c.y << " at " << x << "," << y;
                }
        }
}

TEST_F(BlendDispatch, OpacityIsTheLowByteAndZeroDrawsNothing)
{
    // 256 and 512 have a low byte of 0, so they count as opacity 0: the call returns false and
    // leaves the pixels alone. A mode without a kernel, by contrast, returns true.
    for (uint32_t opacity : {0u, 256u, 512u}) {
        Pixels src(2, 2, 0xFFFFFFFF), dst(2, 2, 0xFF000000);
        EXPECT_FALSE(KestBlendRect(dst.View(), 0, 0, src.View(), 0, 0, 2, 2, 16, opacity, false));
        EXPECT_EQ(dst.px, std::vector<uint32_t>(4, 0xFF000000));
    }
    Pixels src(2, 2, 0xFFFFFFFF), dst(2, 2, 0xFF000000);
    EXPECT_TRUE(KestBlendRect(dst.View(), 0, 0, src.View(), 0, 0, 2, 2, 16, 511, false));
    EXPECT_EQ(dst.At(0, 0), 0x00FEFEFEu);  // the plain full kernel
}

// Rows copied over themselves, through two separate records of the same pixels: every row order
// and the kernels' own overlap handling must give the copy of the untouched source.
TEST_F(BlendDispatch, SelfOverlappingCopiesReadTheUntouchedSource)
{
    struct Shift {
        int32_t dx, dy;
    };
    // The signs decide which order works. Moving down by 1 puts source rows 2-4 on rows 3-5, so
    // starting at the top would overwrite row 3 before it is read; moving right within a row has
    // the same trouble with columns. The shift {3, 1} puts the right edge at 10 in a picture 9
    // wide, so it is clipped too.
    const Shift shifts[] = {{0, 1}, {0, -1}, {1, 2}, {-1, -2}, {1, 0}, {-2, 0}, {3, 1}};
    std::mt19937 rng(7);
    // Types 1 to 3 belong to KestCopyRect: colour, alpha, both. Type 4 exists only in this test
    // and sends the same rectangle through KestBlendRect.
    for (const Shift& s : shifts)
        for (int32_t type : {1, 2, 3, 4}) {
            Pixels p(9, 7);
            for (auto& v : p.px) v = rng();
            const std::vector<uint32_t> before = p.px;
            KestBlendSurface a = p.View(), b = p.View();
            const KestRect64 from{2, 2, 7, 5};
            const bool ok = type == 4 ? KestBlendRect(a, int32_t(from.left + s.dx), int32_t(from.top + s.dy), b, 2, 2, 7,
                                                      5, 0, 255, false)
                                      : KestCopyRect(a, int32_t(from.left + s.dx), int32_t(from.top + s.dy), b, 2, 2,
                                                     7, 5, type);
            ASSERT_TRUE(ok);
            for (int32_t y = 0; y < p.h; ++y)
                for (int32_t x = 0; x < p.w; ++x) {
                    const int32_t sx = x - s.dx, sy = y - s.dy;
                    uint32_t want = before[size_t(y * p.w + x)];
                    if (sx >= 2 && sx < 7 && sy >= 2 && sy < 5) {
                        const uint32_t from = before[size_t(sy * p.w + sx)];
                        if (type == 1) want = (want & 0xFF000000) | (from & 0x00FFFFFF);
                        else if (type == 2) want = (from & 0xFF000000) | (want & 0x00FFFFFF);
                        else want = from;
                    }
                    ASSERT_EQ(p.At(x, y), want) << "shift " << s.dx << "," << s.dy << " type " << type;
                }
        }
}

TEST_F(BlendDispatch, CopyRowsTakeOnlyTheirPart)
{
    // Destination and source differ in every byte, so a byte taken from the wrong side shows:
    // alpha alone gives 0xFFFFFFFF, colour alone gives 0.
    uint32_t d = 0x00FFFFFF;
    const uint32_t s = 0xFF000000;
    KestCopyAlphaRow(&d, &s, 1);
    EXPECT_EQ(d, 0xFFFFFFFFu);
    d = 0x00FFFFFF;
    KestCopyColorRow(&d, &s, 1);
    EXPECT_EQ(d, 0x00000000u);
    // Through the slots, as KestCopyRect reaches them.
    Pixels dst(1, 1, 0x00FFFFFF), src(1, 1, 0xFF000000);
    EXPECT_TRUE(KestCopyRect(dst.View(), 0, 0, src.View(), 0, 0, 1, 1, 2));
    EXPECT_EQ(dst.At(0, 0), 0xFFFFFFFFu);
    EXPECT_TRUE(KestCopyRect(dst.View(), 0, 0, src.View(), 0, 0, 1, 1, 7));  // unknown type: nothing, true
    EXPECT_EQ(dst.At(0, 0), 0xFFFFFFFFu);
}

// The slot KestBlendRect calls for each mode and case, written from the mode table.
std::string ExpectedBlendSlot(uint32_t m, bool fade, bool alpha)
{
    // An empty name means that no kernel slot is called, which is not the same as nothing drawn:
    // mode 0 at full opacity without alpha copies its pixels, as the clipping test shows, yet
    // reaches no slot.
    const std::string n = std::to_string(m);
    if (m == 13 || m > 31) return "";
    if (m >= 16) return "layer" + n + (fade ? (alpha ? "AlphaFade" : "Fade") : (alpha ? "Alpha" : "Full"));
    if (m == 0 && !fade) return alpha ? "copyColorRow" : "";
    if (m == 1 || m == 15) return fade ? "blend" + n + "Fade" : "blend1Full";
    if (m == 3 || m == 12 || m == 14) return "blend" + n + (fade ? "Fade" : "Full");
    // Only the fade is left for mode 0 here, since its opaque cases returned above; the order of
    // these lines matters.
    if (m == 0) return std::string("blend0Fade") + (alpha ? "Set" : "Clear");
    return "blend" + n + (fade ? "Fade" : "Full") + (alpha ? "Set" : "Clear");
}

TEST_F(BlendDispatch, EachCellOfTheModeTableReachesItsSlot)
{
    KernelStubs stubs;
    for (uint32_t mode = 0; mode < 34; ++mode)
        for (bool fade : {false, true})
            for (bool alpha : {false, true}) {
                Pixels src(3, 2, 0x80808080), dst(3, 2);
                g_calls.clear();
                EXPECT_TRUE(KestBlendRect(dst.View(), 0, 0, src.View(), 0, 0, 3, 2, mode, fade ? 100 : 255, alpha));
                const std::string want = ExpectedBlendSlot(mode, fade, alpha);
                if (want.empty()) {
                    EXPECT_TRUE(g_calls.empty()) << "mode " << mode;
                    continue;
                }
                // One call per row of the 3 x 2 rectangle, top row first, as the two surfaces do
                // not overlap.
                ASSERT_EQ(g_calls.size(), 2u) << "mode " << mode;
                for (size_t r = 0; r < 2; ++r) {
                    EXPECT_EQ(KestKernelSlotName(g_calls[r].slot), want) << "mode " << mode;
                    EXPECT_EQ(g_calls[r].count, 3);
                    EXPECT_EQ(g_calls[r].opacity, fade ? 100u : 255u);
                    EXPECT_EQ(dst.RowOf(g_calls[r].dst), int32_t(r));
                }
            }
}

// The scaled path's kernels, written from its table: {nearest, bilinear (filter 1)}.
std::pair<std::string, std::string> ExpectedStretchSlots(uint32_t m, bool fade, bool alpha)
{
    const std::string n = "stretchNearest" + std::to_string(m);
    const std::string fs = std::string(fade ? "Fade" : "Full") + (alpha ? "Set" : "Clear");
    // The second name is empty where no bilinear kernel applies: the alpha flag rules it out for
    // modes 0 and 11, and the other modes have none. The nearest slot is then expected whatever
    // the filter.
    switch (m) {
    case 0: return {n + fs, alpha ? "" : std::string("stretchBilinear0") + (fade ? "Fade" : "Full")};
    case 11: return {n + fs, alpha ? "" : std::string("stretchBilinear11") + (fade ? "Fade" : "Full")};
    case 2: return {n + fs, ""};
    case 1: return {fade ? "stretchNearest1Fade" : "stretchNearest1Full", ""};
    case 15: return {fade ? "stretchNearest15Fade" : "stretchNearest1Full", ""};
    case 3: case 12: case 14: return {n + (fade ? "Fade" : "Full"), ""};
    default: return {"", ""};
    }
}

TEST_F(BlendDispatch, EachCellOfTheScaledTableReachesItsSlot)
{
    KernelStubs stubs;
    for (uint32_t mode = 0; mode < 34; ++mode)
        for (bool fade : {false, true})
            for (bool alpha : {false, true})
                for (uint32_t filter : {0u, 1u, 2u, 3u, 7u}) {
                    Pixels src(2, 2, 0x80808080), dst(4, 4);
                    g_calls.clear();
                    EXPECT_TRUE(KestStretchBlendRect(dst.View(), 0, 0, 4, 4, 0, 0, 4, 4, src.View(), 0, 0, 2, 2, mode,
                                                     fade ? 100 : 255, alpha, filter));
                    const auto want = ExpectedStretchSlots(mode, fade, alpha);
                    // Each nonzero filter value tried counts as bilinear, 2, 3 and 7 included.
                    const std::string slot = filter != 0 && !want.second.empty() ? want.second : want.first;
                    if (slot.empty()) {
                        EXPECT_TRUE(g_calls.empty()) << "mode " << mode;
                        continue;
                    }
                    ASSERT_FALSE(g_calls.empty()) << "mode " << mode << " filter " << filter;
                    for (const auto& call : g_calls)
                        EXPECT_EQ(KestKernelSlotName(call.slot), slot) << "mode " << mode << " filter " << filter;
                    EXPECT_EQ(g_calls[0].opacity, fade ? 100u : 255u);
                }
}

// The nearest walk: which source columns and rows land on which destination pixels.
TEST_F(BlendDispatch, ScaledWalkMirrorsClipsAndCuts)
{
    struct Case {
        const char* name;
        KestRect64 clip, dst, src;
        bool drawn;
        int32_t firstCol = 0, firstRow = 0;
        // Example, clip cuts the left: 4 columns onto 8 give a step of 0x8000, and starting 3
        // pixels in puts the first sample at 1.5. The samples 1.5, 2, 2.5, 3 and 3.5 fall in
        // columns 1, 2, 2, 3, 3.
        std::vector<int32_t> cols = {}, rows = {};  // source columns per destination column, rows per row
    };
    // The nearest walk does not centre its samples: 8 columns onto 3 step by 2.67 from 0 and give
    // 0, 2, 5, where pixel centres would give 1, 4, 6.
    const KestRect64 all{0, 0, 16, 16};
    // Cutting the source to its surface does not shrink the destination here: -4 to 4 becomes 0 to
    // 4, still spread over 12 pixels. The step is 0x40000 / 12 = 21845, rounded down, so pixel 3
    // samples at 65535, just short of column 1, and column 0 appears four times.
    const Case cases[] = {
        {"forward x2", all, {0, 0, 8, 4}, {0, 0, 4, 2}, true, 0, 0, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},
        {"destination reversed", all, {8, 0, 0, 4}, {0, 0, 4, 2}, true, 0, 0, {3, 3, 2, 2, 1, 1, 0, 0}, {0, 0, 1, 1}},
        {"source reversed", all, {0, 0, 8, 4}, {4, 0, 0, 2}, true, 0, 0, {3, 3, 2, 2, 1, 1, 0, 0}, {0, 0, 1, 1}},
        {"both reversed", all, {8, 0, 0, 4}, {4, 0, 0, 2}, true, 0, 0, {0, 0, 1, 1, 2, 2, 3, 3}, {0, 0, 1, 1}},
        {"rows reversed", all, {0, 4, 2, 0}, {0, 0, 2, 4}, true, 0, 0, {0, 1}, {3, 2, 1, 0}},
        {"clip cuts the left", {3, 0, 16, 16}, {0, 0, 8, 1}, {0, 0, 4, 1}, true, 3, 0, {1, 2, 2, 3, 3}, {0}},
        {"clip cuts a reversed left", {3, 0, 16, 16}, {8, 0, 0, 1}, {0, 0, 4, 1}, true, 3, 0, {2, 1, 1, 0, 0}, {0}},
        {"clip cuts the top and right", {0, 1, 5, 16}, {0, 0, 8, 4}, {0, 0, 4, 2}, true, 0, 1, {0, 0, 1, 1, 2},
         {0, 1, 1}},
        {"destination offset", all, {5, 6, 9, 8}, {2, 3, 4, 4}, true, 5, 6, {2, 2, 3, 3}, {3, 3}},
        {"down by 8 to 3", all, {0, 0, 3, 1}, {0, 0, 8, 1}, true, 0, 0, {0, 2, 5}, {0}},
        {"source cut to the surface", all, {0, 0, 12, 1}, {-4, 0, 4, 1}, true, 0, 0, {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3},
         {0}},
        {"beyond the destination", all, {16, 0, 20, 2}, {0, 0, 2, 1}, false},
        {"clip outside the rect", {10, 10, 16, 16}, {0, 0, 8, 4}, {0, 0, 4, 2}, false},
        {"empty source", all, {0, 0, 8, 4}, {3, 0, 3, 2}, false},
    };
    for (const Case& c : cases) {
        KernelStubs stubs;
        Pixels src = Numbered(8, 8), dst(16, 16);
        const bool got = KestStretchBlendRectWide(dst.View(), c.clip, c.dst, src.View(), c.src, 3, 255, false, 0);
        EXPECT_EQ(got, c.drawn) << c.name;
        if (!c.drawn) {
            EXPECT_TRUE(g_calls.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(g_calls.size(), c.rows.size()) << c.name;
        for (size_t r = 0; r < g_calls.size(); ++r) {
            const auto& call = g_calls[r];
            EXPECT_EQ(KestKernelSlotName(call.slot), std::string("stretchNearest3Full"));
            // Destination rows are visited downwards even when the picture is mirrored vertically;
            // the source row moves backwards instead.
            EXPECT_EQ(dst.RowOf(call.dst), c.firstRow + int32_t(r)) << c.name;
            EXPECT_EQ(dst.Col(call.dst), c.firstCol) << c.name;
            ASSERT_EQ(call.count, int32_t(c.cols.size())) << c.name;
            EXPECT_EQ(src.RowOf(call.src), c.rows[r]) << c.name << " row " << r;
            std::vector<int32_t> cols;
            // The start may be split in any way between the row pointer and call.x, as only their
            // sum gives the column. A mirrored walk has a negative step, which the same formula
            // covers.
            for (int32_t i = 0; i < call.count; ++i) cols.push_back(src.Col(call.src) + ((call.x + i * call.step) >> 16));
            EXPECT_EQ(cols, c.cols) << c.name;
        }
    }
}

TEST_F(BlendDispatch, EqualSizesIgnoreTheFilterAndSourceSidesAreLimited)
{
    {
        KernelStubs stubs;
        Pixels src(4, 4), dst(8, 8);
        // Both rectangles are 4 x 4, so the unscaled kernel is expected in spite of filter 1.
        EXPECT_TRUE(KestStretchBlendRect(dst.View(), 0, 0, 8, 8, 2, 2, 6, 6, src.View(), 0, 0, 4, 4, 3, 255, false, 1));
        ASSERT_EQ(g_calls.size(), 4u);
        EXPECT_EQ(KestKernelSlotName(g_calls[0].slot), std::string("blend3Full"));
        EXPECT_EQ(dst.Col(g_calls[0].dst), 2);
    }
    {
        KernelStubs stubs;
        // 32767 is the longest side whose 16.16 form fits a signed 32-bit integer; 32768 shifted
        // left by 16 is already 2^31. The refused draw must reach no kernel, hence one call for
        // the two draws.
        Pixels wide(32768, 1), dst(4, 1);
        EXPECT_FALSE(KestStretchBlendRect(dst.View(), 0, 0, 4, 1, 0, 0, 4, 1, wide.View(), 0, 0, 32768, 1, 3, 255,
                                          false, 0));
        EXPECT_TRUE(KestStretchBlendRect(dst.View(), 0, 0, 4, 1, 0, 0, 4, 1, wide.View(), 0, 0, 32767, 1, 3, 255,
                                         false, 0));
        EXPECT_EQ(g_calls.size(), 1u);
    }
}

TEST_F(BlendDispatch, ScaledModesWithoutKernelsDrawNothing)
{
    KernelStubs stubs;
    // Modes 4-10, 16, 21 and 31 have unscaled slots but none for scaling; 13 and 40 have neither.
    for (uint32_t mode : {4u, 5u, 6u, 7u, 8u, 9u, 10u, 13u, 16u, 21u, 31u, 40u}) {
        Pixels src(2, 2, 0xFFFFFFFF), dst(4, 4);
        EXPECT_TRUE(KestStretchBlendRect(dst.View(), 0, 0, 4, 4, 0, 0, 4, 4, src.View(), 0, 0, 2, 2, mode, 255, false, 1));
        EXPECT_TRUE(g_calls.empty()) << mode;
        // Catches pixels written without going through a slot, as the bilinear edge runs are.
        EXPECT_EQ(dst.px, std::vector<uint32_t>(16, 0)) << mode;
    }
}

uint32_t LerpTest(uint32_t a, uint32_t b, int w)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const int x = int(a >> c & 0xFF), y = int(b >> c & 0xFF);
        // Rounds down for falling values too: from 10 to 9 at weight 64 the change is -0.25,
        // floored to -1, giving 9, where integer division would give 10.
        out |= uint32_t(x + int(std::floor((y - x) * w / 256.0))) << c;
    }
    return out;
}

// The bilinear walk: centring, the vertical weights, the edge runs written outside the kernel,
// and flag 0x10 widening the bounds to the whole source.
TEST_F(BlendDispatch, BilinearWalkCentresAndWritesEdgeRuns)
{
    struct Case {
        const char* name;
        uint32_t mode, opacity, flags;
        KestRect64 src;
        int32_t middleFrom, middleCount;  // destination columns handed to the kernel
        int32_t firstColumn;              // source column of the first middle sample
        int32_t leftEdgeColumn, rightEdgeColumn;
    };
    // Two source columns onto 4 pixels, sampled at centres, give -0.25, 0.25, 0.75 and 1.25. The
    // kernel takes the middle two; the outer two would need columns -1 and 2 and become edge runs.
    // The inner rect moves everything by 1, and with the whole source as bounds its samples 0.75,
    // 1.25, 1.75 and 2.25 have both neighbours, so no edge is left.
    const Case cases[] = {
        {"store", 0, 255, 1, {0, 0, 2, 2}, 1, 2, 0, 0, 1},
        {"opacity", 0, 100, 1, {0, 0, 2, 2}, 1, 2, 0, 0, 1},
        {"premultiplied", 11, 255, 1, {0, 0, 2, 2}, 1, 2, 0, 0, 1},
        {"premultiplied opacity", 11, 77, 1, {0, 0, 2, 2}, 1, 2, 0, 0, 1},
        {"inner rect", 0, 255, 1, {1, 0, 3, 2}, 1, 2, 1, 1, 2},
        {"inner rect, whole source", 0, 255, 1 | KEST_STRETCH_WHOLE_SOURCE, {1, 0, 3, 2}, 0, 4, 0, -1, -1},
    };
    // The rows sit at -0.25, 0.25, 0.75 and 1.25 as well, and the fraction times 256 is the weight
    // of the lower row: -0.25 lies 0.75 past row -1, hence 192. Rows outside the bounds are
    // clamped, so the first and last mix a row with itself.
    const int32_t weights[] = {192, 64, 192, 64};
    const int32_t uppers[] = {0, 0, 0, 1}, lowers[] = {0, 1, 1, 1};
    std::mt19937 rng(99);
    for (const Case& c : cases) {
        KernelStubs stubs;
        Pixels src(4, 2), dst(4, 4);
        for (auto& v : src.px) v = rng();
        for (auto& v : dst.px) v = rng();
        const std::vector<uint32_t> before = dst.px;
        ASSERT_TRUE(KestStretchBlendRectWide(dst.View(), {0, 0, 4, 4}, {0, 0, 4, 4}, src.View(), c.src, c.mode,
                                             c.opacity, false, c.flags));
        ASSERT_EQ(g_calls.size(), 4u) << c.name;
        for (int32_t r = 0; r < 4; ++r) {
            const auto& call = g_calls[size_t(r)];
            EXPECT_EQ(call.weight, uint32_t(weights[r])) << c.name << " row " << r;
            EXPECT_EQ(src.RowOf(call.src), uppers[r]) << c.name;
            EXPECT_EQ(src.RowOf(call.lower), lowers[r]) << c.name;
            EXPECT_EQ(dst.Col(call.dst), c.middleFrom) << c.name;
            EXPECT_EQ(call.count, c.middleCount) << c.name;
            EXPECT_EQ(call.step, 0x8000) << c.name;
            EXPECT_EQ(src.Col(call.src) + (call.x >> 16), c.firstColumn) << c.name;
            EXPECT_EQ(call.x & 0xFFFF, c.flags & KEST_STRETCH_WHOLE_SOURCE ? 0xC000 : 0x4000) << c.name;
            for (int32_t side = 0; side < 2; ++side) {
                const int32_t col = side == 0 ? c.leftEdgeColumn : c.rightEdgeColumn;
                const int32_t x = side == 0 ? 0 : 3;
                if (col < 0) {
                    // The kernel was given the whole row and the stub writes nothing, so the old
                    // pixel must remain.
                    EXPECT_EQ(dst.At(x, r), before[size_t(r * 4 + x)]) << c.name;
                    continue;
                }
                // At an edge both horizontal neighbours are the same column, so only the vertical
                // mix remains.
                const uint32_t e = LerpTest(src.At(col, uppers[r]), src.At(col, lowers[r]), weights[r]);
                const uint32_t d = before[size_t(r * 4 + x)];
                uint32_t want = e;
                if (c.mode == 0 && c.opacity != 255) want = LerpTest(d, e, int(c.opacity));
                // The argument order differs between the two: KestCompositePremulKeepSrcAlpha
                // takes the destination first, KestCompositePremulOpacity the source.
                if (c.mode == 11 && c.opacity == 255) want = KestCompositePremulKeepSrcAlpha(d, e);
                if (c.mode == 11 && c.opacity != 255) want = KestCompositePremulOpacity(e, c.opacity, d);
                EXPECT_EQ(dst.At(x, r), want) << c.name << " row " << r << " side " << side;
            }
        }
    }
}

// Test-side forms of the six composite operations.
uint32_t Sat(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // Adds the alpha bytes too, so callers that join their own alpha with | pass inputs whose top
    // byte is 0.
    for (int c = 0; c < 32; c += 8) out |= std::min(255u, (a >> c & 0xFF) + (b >> c & 0xFF)) << c;
    return out;
}
uint32_t Times(uint32_t p, uint32_t k)
{
    uint32_t out = 0;
    // Leaves alpha 0 and divides by 256, not 255: a byte of 255 at k = 255 becomes 254, while k =
    // 256 keeps it unchanged.
    for (int c = 0; c < 24; c += 8) out |= ((p >> c & 0xFF) * k / 256) << c;
    return out;
}
uint32_t UnionAlpha(uint32_t a, uint32_t b)
{
    // Two opaque inputs give 255 + 255 - 254 = 256, which would overflow the byte. The sum cannot
    // go higher for byte inputs, so one special value is enough.
    const uint32_t u = a + b - a * b / 256;
    return u == 256 ? 255 : u;
}

TEST_F(BlendDispatch, CompositeOpsMatchTheirFormulas)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 20000; ++i) {
        // t has no alpha because the union alpha is joined with | later, and bits left in the top
        // byte would mix into it.
        uint32_t s = rng(), d = rng(), t = rng() & 0x00FFFFFF;
        const uint32_t o = rng() % 256, f = rng() % 257, b = rng() % 256;
        // Forces the ends of the alpha range, which random bytes hit once in 256. Where both
        // source cases apply, as at i = 77, the later line wins and alpha is 0.
        if (i % 7 == 0) s |= 0xFF000000;
        if (i % 11 == 0) s &= 0x00FFFFFF;
        if (i % 13 == 0) d |= 0xFF000000;
        const uint32_t sa = s >> 24, da = d >> 24;
        // The destination's share is 255 - sa over 256, so a source alpha of 0 still takes a
        // destination byte of 255 down to 254.
        const uint32_t over = Sat(s & 0x00FFFFFF, Times(d, 255 - sa));
        ASSERT_EQ(KestCompositePremulKeepSrcAlpha(d, s), over | sa << 24);
        ASSERT_EQ(KestCompositePremulKeepDstAlpha(s, d), over | da << 24);
        ASSERT_EQ(KestCompositePremul(s, d), over | UnionAlpha(sa, da) << 24);
        ASSERT_EQ(KestCompositeScaledUnion(f, s, b, t), Sat(Times(s, f), t) | UnionAlpha(sa, b) << 24);
        // Straight colour is multiplied by the combined alpha a2, while the premultiplied form
        // below scales its colour by o alone, since its alpha is already in it. Alpha 255 with o =
        // 128 gives a2 = 127.
        const uint32_t a2 = sa * o / 256;
        const uint32_t premul = Times(s, a2) | a2 << 24;
        ASSERT_EQ(KestCompositeStraightOpacity(s, o, d),
                  Sat(premul & 0x00FFFFFF, Times(d, 255 - a2)) | UnionAlpha(a2, da) << 24);
        const uint32_t scaled = Times(s, o) | (sa * o / 256) << 24;
        ASSERT_EQ(KestCompositePremulOpacity(s, o, d),
                  Sat(scaled & 0x00FFFFFF, Times(d, 255 - (scaled >> 24))) | (scaled & 0xFF000000));
    }
}

}  // namespace
