// Blt: dispatch, clipping and the nearest-neighbour walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "bg_fixture.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "render/blt_clip.h"
#include "render/blt_walk.h"

namespace {

using kest_bg_test::MakeBg;

// A source whose pixel at column c of row r is (r << 8) | c, opaque.
ref_ptr<IKBg> IndexSource(int32_t w, int32_t h)
{
    // Row and column get one byte apiece, so a source must stay within 256 by 256 for a pixel to
    // name its origin. The 0xFF on top keeps these pixels apart from the 0xDEADBEEF and zero
    // backgrounds used below.
    auto bg = MakeBg(w, h, false);
    for (int32_t r = 0; r < h; ++r)
        for (int32_t c = 0; c < w; ++c) bg->GetRowTable()[r][c] = 0xFF000000u | uint32_t(r) << 8 | uint32_t(c);
    return bg;
}

// Scales a one-row index source to dw columns and decodes the result: entry x is the source column
// that landed at x, or -1 where nothing was written. Reading the column back from the low byte
// relies on opacity 255 being an exact copy onto an opaque destination.
std::vector<int32_t> ColumnsRead(int32_t sw, int32_t dw, const RECT* clip)
{
    auto src = IndexSource(sw, 1);
    auto dst = MakeBg(dw, 1, false, 0xDEADBEEF);
    const SIZE size{dw, 1};
    dst->Blt(src.get(), 0, 0, 255, nullptr, &size, clip, 0);
    std::vector<int32_t> cols;
    for (int32_t x = 0; x < dw; ++x) {
        const uint32_t p = dst->GetBits()[x];
        cols.push_back(p == 0xDEADBEEF ? -1 : int32_t(p & 0xFF));
    }
    return cols;
}

// Destination column x reads source column floor(x * sw / dw). For 5 to 4, x = 3 gives floor(15 /
// 4) = 3, so source column 4 is skipped. With the clip the sequence must go on at x = 1 as 0, 1, 1
// and not start afresh at the clip edge.
TEST(BltWalk, NearestColumns)
{
    EXPECT_EQ(ColumnsRead(2, 4, nullptr), (std::vector<int32_t>{0, 0, 1, 1}));
    EXPECT_EQ(ColumnsRead(4, 2, nullptr), (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(ColumnsRead(5, 4, nullptr), (std::vector<int32_t>{0, 1, 2, 3}));
    const RECT clip{1, 0, 4, 1};
    EXPECT_EQ(ColumnsRead(2, 4, &clip), (std::vector<int32_t>{-1, 0, 1, 1}));
}

TEST(BltWalk, NearestRows)
{
    auto src = IndexSource(1, 2);
    auto dst = MakeBg(1, 4, false);
    const SIZE size{1, 4};
    dst->Blt(src.get(), 0, 0, 255, nullptr, &size, nullptr, 0);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ((dst->GetBits()[y] >> 8) & 0xFF, uint32_t(y / 2)) << y;
    auto tall = IndexSource(1, 5);
    const SIZE four{1, 4};
    const RECT clip{0, 2, 1, 4};
    // Clears what the first blit left, so that a zero in row 1 shows the clip kept it out: a
    // written pixel has 0xFF on top and cannot be zero.
    dst->Fill(0, nullptr);
    dst->Blt(tall.get(), 0, 0, 255, nullptr, &four, &clip, 0);
    EXPECT_EQ(dst->GetBits()[1], 0u);
    // Five rows onto four: row 2 reads floor(2 * 5 / 4) = 2 and row 3 reads floor(3 * 5 / 4) = 3,
    // the same rows as without the clip.
    EXPECT_EQ((dst->GetBits()[2] >> 8) & 0xFF, 2u);
    EXPECT_EQ((dst->GetBits()[3] >> 8) & 0xFF, 3u);
}

TEST(BltDispatch, NullSourceEndsTheProgram)
{
    auto dst = MakeBg(1, 1, false);
    // EXPECT_EXIT runs the call in a child process, so the expected exit with code 255 does not
    // end the test run itself.
    EXPECT_EXIT(dst->Blt(nullptr, 0, 0, 255, nullptr, nullptr, nullptr, 0), ::testing::ExitedWithCode(255), "");
}

TEST(BltWalk, LeftClipReadsTheSameColumnsAsTheUnclippedWalk)
{
    for (int32_t sw : {1, 3, 7, 10, 17})
        for (int32_t dw : {1, 2, 5, 9, 16, 33}) {
            // ColumnsRead keeps the height at 1, so equal widths would make an unscaled blit. The
            // next test covers equal extents by scaling the other axis.
            if (sw == dw) continue;
            const auto full = ColumnsRead(sw, dw, nullptr);
            for (int32_t k = 1; k < dw; ++k) {
                // For 3 to 5 the full walk reads 0, 0, 1, 1, 2; with k = 2 the first visible
                // column must read 1, because the clip moves the starting point along the source
                // as well as the destination.
                const RECT clip{k, 0, dw, 1};
                const auto cut = ColumnsRead(sw, dw, &clip);
                for (int32_t x = k; x < dw; ++x) ASSERT_EQ(cut[x], full[x]) << sw << "->" << dw << " k=" << k;
            }
        }
}

// With the other axis scaled, the walk is the scaled one even where the extents are equal:
// a left (top) clip of k pixels must still read the columns (rows) of the unclipped walk,
// equal extents included (there source column k lands at destination column k).
TEST(BltWalk, ClipReadsTheUnclippedWalkWhenOnlyTheOtherAxisScales)
{
    // Returns the source index read at each destination position from k on, along columns or rows.
    // A clip with k = 0 covers the whole destination, so the same lambda also supplies the
    // reference walk.
    auto walk = [](int32_t sw, int32_t dw, int32_t k, bool rows) {
        // Along the tested axis sw -> dw; across it 1 -> 2, so the blit is always scaled.
        auto src = rows ? IndexSource(1, sw) : IndexSource(sw, 1);
        auto dst = rows ? MakeBg(2, dw, false, 0xDEADBEEF) : MakeBg(dw, 2, false, 0xDEADBEEF);
        const SIZE size = rows ? SIZE{2, dw} : SIZE{dw, 2};
        const RECT clip = rows ? RECT{0, k, 2, dw} : RECT{k, 0, dw, 2};
        dst->Blt(src.get(), 0, 0, 255, nullptr, &size, &clip, 0);
        std::vector<int32_t> read;
        for (int32_t i = k; i < dw; ++i) {
            // The row case reads column 0 through the row table, since the destination is two
            // pixels wide and stepping through the bits would move along a row. The column case
            // needs just the first row.
            const uint32_t p = rows ? dst->GetRowTable()[i][0] : dst->GetBits()[i];
            read.push_back(p == 0xDEADBEEF ? -1 : int32_t(rows ? (p >> 8) & 0xFF : p & 0xFF));
        }
        return read;
    };
    for (bool rows : {false, true})
        for (int32_t sw = 1; sw <= 9; ++sw)
            for (int32_t dw = 1; dw <= 9; ++dw) {
                const auto full = walk(sw, dw, 0, rows);
                for (int32_t k = 1; k < dw; ++k) {
                    const auto cut = walk(sw, dw, k, rows);
                    ASSERT_EQ(cut, std::vector<int32_t>(full.begin() + k, full.end()))
                        << (rows ? "rows " : "columns ") << sw << "->" << dw << " k=" << k;
                }
            }
    // The plain case: 4 columns kept at 4 while the rows double; a clip of one column.
    EXPECT_EQ(walk(4, 4, 1, false), (std::vector<int32_t>{1, 2, 3}));
}

// At x = -3 the first three source columns fall off the left, so destination 0 shows column 3,
// destination 6 shows column 9 and destination 7 stays zero. At (15, -8) source rows 8 and 9
// remain, with five columns before the right edge: 0x0904 is row 9, column 4.
TEST(BltClip, NegativePositionStartsInsideTheSource)
{
    auto src = IndexSource(10, 10);
    auto dst = MakeBg(20, 20, false);
    dst->Blt(src.get(), -3, 0, 255, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(dst->GetBits()[0] & 0xFFFF, 3u);
    EXPECT_EQ(dst->GetBits()[6] & 0xFFFF, 9u);
    EXPECT_EQ(dst->GetBits()[7], 0u);
    dst->Fill(0, nullptr);
    dst->Blt(src.get(), 15, -8, 255, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(dst->GetRowTable()[0][15] & 0xFFFF, 0x0800u);
    EXPECT_EQ(dst->GetRowTable()[1][19] & 0xFFFF, 0x0904u);
    EXPECT_EQ(dst->GetRowTable()[2][15], 0u);
}

TEST(BltClip, EqualSizeIsTheUnscaledResult)
{
    auto src = IndexSource(6, 4);
    auto a = MakeBg(10, 10, false);
    auto b = MakeBg(10, 10, false);
    // This rectangle is 4 by 2, exactly the size passed to the second blit, so a size that changes
    // nothing must match no size at all. The clip starts at 3 while the blit starts at 2, so the
    // comparison also covers a cut left column.
    const RECT sr{1, 1, 5, 3};
    const SIZE size{4, 2};
    const RECT clip{3, 0, 10, 10};
    a->Blt(src.get(), 2, 3, 255, &sr, nullptr, &clip, 0);
    b->Blt(src.get(), 2, 3, 255, &sr, &size, &clip, 0);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(a->GetBits()[i], b->GetBits()[i]);
}

TEST(BltDispatch, OpacityIsTheLowByte)
{
    auto src = MakeBg(2, 2, false, 0xFF808080);
    // 256 and 512 have a low byte of 0 and must draw nothing. All four types go onto the same
    // destination, so the one check after them covers the group. 511 is 0x1FF, whose low byte is
    // 255, hence the exact copy below.
    for (int32_t opacity : {0, 256, 512}) {
        auto dst = MakeBg(2, 2, false, 0x11111111);
        for (int32_t type : {0, 1, 2, 14}) dst->Blt(src.get(), 0, 0, opacity, nullptr, nullptr, nullptr, type);
        EXPECT_EQ(dst->GetBits()[0], 0x11111111u) << opacity;
    }
    auto a = MakeBg(2, 2, false, 0x11111111);
    auto b = MakeBg(2, 2, false, 0x11111111);
    a->Blt(src.get(), 0, 0, 511, nullptr, nullptr, nullptr, 0);
    b->Blt(src.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(a->GetBits()[0], b->GetBits()[0]);
    EXPECT_EQ(a->GetBits()[0], 0xFF808080u);
}

TEST(BltDispatch, BadSizesAndUnknownTypesDrawNothing)
{
    auto src = MakeBg(4, 4, false, 0xFF808080);
    auto dst = MakeBg(4, 4, false, 0x11111111);
    // One zero extent is enough to make the blit empty, even with a height of 5. Empty sizes and
    // an unknown type are still answered with S_OK, so callers get no error for them.
    const SIZE zero{0, 5};
    const SIZE negative{-4, 4};
    EXPECT_EQ(dst->Blt(src.get(), 0, 0, 255, nullptr, &zero, nullptr, 0), S_OK);
    EXPECT_EQ(dst->Blt(src.get(), 0, 0, 255, nullptr, &negative, nullptr, 0), S_OK);
    EXPECT_EQ(dst->Blt(src.get(), 0, 0, 255, nullptr, nullptr, nullptr, 3), S_OK);
    for (int i = 0; i < 16; ++i) ASSERT_EQ(dst->GetBits()[i], 0x11111111u);
}

TEST(BltDispatch, AlphaDestinationCompositesAlikeForEveryType)
{
    auto src = MakeBg(3, 3, true);
    // Source alphas run from 0 to 224 in steps of 28, so the comparison covers transparent and
    // partly covering pixels.
    for (int i = 0; i < 9; ++i) src->GetBits()[i] = uint32_t(i * 28) << 24 | 0x00806040u;
    std::vector<uint32_t> first;
    for (int32_t type : {0, 1, 2}) {
        auto dst = MakeBg(6, 6, true, 0x80FFFFFF);
        // Stretched to 5 by 4 at (1, 1), the blit leaves row 0, row 5 and column 0 of the 6 by 6
        // destination untouched; comparing all 36 pixels checks that border too.
        const SIZE size{5, 4};
        dst->Blt(src.get(), 1, 1, 200, nullptr, &size, nullptr, type);
        std::vector<uint32_t> px(dst->GetBits(), dst->GetBits() + 36);
        if (first.empty()) first = px;
        EXPECT_EQ(px, first) << "type " << type;
    }
}

TEST(BltDispatch, AlphaDestinationOperations)
{
    auto black = MakeBg(1, 1, true, 0x80000000);
    auto dst = MakeBg(1, 1, true, 0x80FFFFFF);
    dst->Blt(black.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
    // Half-transparent black over half-transparent white: the white keeps about 0.25 of a total
    // coverage of about 0.75, so the colour is near 255 / 3 and the alpha near 0.75 * 255, both
    // rounded down here.
    EXPECT_EQ(dst->GetBits()[0], 0xBF545454u);  // alpha 191, colour 84
    auto opaque = MakeBg(1, 1, false, 0x00102030);
    dst->Fill(0x20FFFFFF, nullptr);
    dst->Blt(opaque.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
    // An opaque source replaces the pixel and sets the destination alpha to 255, although its own
    // top byte is 0.
    EXPECT_EQ(dst->GetBits()[0], 0xFF102030u);
}

// Random blits of every kind must stay inside both surfaces: surfaces sit between guard
// words that no blit may touch, and every record the clip makes lies inside both rects.
TEST(BltClip, RandomRectsStayInsideBothSurfaces)
{
    std::mt19937 rng(12345);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    for (int iter = 0; iter < 4000; ++iter) {
        const RECT dstSurface{0, 0, pick(1, 12), pick(1, 12)};
        const RECT srcSurface{0, 0, pick(1, 12), pick(1, 12)};
        // Left and right, and top and bottom, are picked independently, so the rectangles may be
        // empty, inverted or partly outside. The sizes below include zero and negative values as
        // well.
        RECT sr{pick(-6, 14), pick(-6, 14), pick(-6, 18), pick(-6, 18)};
        RECT clip{pick(-6, 14), pick(-6, 14), pick(-6, 18), pick(-6, 18)};
        const SIZE size{pick(-2, 20), pick(-2, 20)};
        const int32_t x = pick(-15, 15), y = pick(-15, 15);
        const bool useSize = pick(0, 1), useSr = pick(0, 1), useClip = pick(0, 1);
        KestBltClip rec = KestBltClip::Initial();
        // False means there is nothing to draw, and the record is not examined. True promises a
        // non-empty destination rectangle inside the surface, which the next assertions check.
        if (!KestClipBltRecord(rec, dstSurface, srcSurface, x, y, useSr ? &sr : nullptr, useSize ? &size : nullptr,
                               useClip ? &clip : nullptr))
            continue;
        ASSERT_GE(rec.dst.left, 0);
        ASSERT_GE(rec.dst.top, 0);
        ASSERT_LE(rec.dst.right, dstSurface.right);
        ASSERT_LE(rec.dst.bottom, dstSurface.bottom);
        ASSERT_LT(rec.dst.left, rec.dst.right);
        ASSERT_LT(rec.dst.top, rec.dst.bottom);
        // Walk with a checking operation over real buffers. Source rows carry two guard pixels
        // after them; every pixel holds its own row and column.
        const int32_t sw = srcSurface.right, sh = srcSurface.bottom, stride = sw + 2;
        std::vector<uint32_t> dpx(size_t(dstSurface.right * dstSurface.bottom));
        std::vector<uint32_t> spx(size_t(stride * sh), 0xFFFFFFFFu);
        std::vector<uint32_t*> drows, srows;
        for (int32_t r = 0; r < dstSurface.bottom; ++r) drows.push_back(dpx.data() + r * dstSurface.right);
        for (int32_t r = 0; r < sh; ++r) {
            srows.push_back(spx.data() + r * stride);
            for (int32_t c = 0; c < sw; ++c) srows.back()[c] = uint32_t(r) << 16 | uint32_t(c);
        }
        const SurfaceBase dv(dpx.data(), dstSurface.right, dstSurface.bottom, dstSurface.right * 4, drows.data());
        const SurfaceBase sv(spx.data(), sw, sh, stride * 4, srows.data());
        // The pixels the walk may read: the source surface, cut down to the caller's source
        // rectangle if one is passed.
        RECT allowed = srcSurface;
        if (useSr) {
            allowed.left = std::max(sr.left, 0);
            allowed.top = std::max(sr.top, 0);
            allowed.right = std::min(sr.right, sw);
            allowed.bottom = std::min(sr.bottom, sh);
        }
        ASSERT_GE(rec.src.left, allowed.left);
        ASSERT_GE(rec.src.top, allowed.top);
        ASSERT_LE(rec.src.right, allowed.right);
        ASSERT_LE(rec.src.bottom, allowed.bottom);
        // An ASSERT inside the lambda would return from the lambda alone and let the walk go on,
        // so the callback records a failure here and the test asserts afterwards. The largest
        // index pixel is 11 << 16 | 11, so 0xFFFFFFFF can only be a guard.
        bool ok = true;
        KestBltWalk(dv, sv, rec, [&](uint32_t&, uint32_t s) {
            const int32_t row = int32_t(s >> 16), col = int32_t(s & 0xFFFF);
            if (s == 0xFFFFFFFFu || col < allowed.left || col >= allowed.right || row < allowed.top ||
                row >= allowed.bottom)
                ok = false;
        });
        ASSERT_TRUE(ok) << "iteration " << iter;
    }
}

}  // namespace
