// The four bilinear loops of Blt type 2 and the walk they share (render/bilinear_loops.h).
#include "render/bilinear_loops.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "pixel/blit_rows.h"
#include "render/bg.h"
#include "render/blt_loops.h"
#include "render/lane_ops.h"

namespace {

// Pixels of a row, from the first, whose left sample column lies before the source's last
// column and so has a right neighbour; the same for every row. Pixel k samples the 16.16
// position start + remainder + k * step16.
int64_t PixelsWithRightNeighbour(const KestBltClip& rec, int32_t srcWidth)
{
    const int64_t width = int64_t(rec.dst.right) - rec.dst.left;
    const int64_t step16 = int64_t(rec.xStep) * 65536 + rec.xRemainder;
    const int64_t first = int64_t(rec.src.left) * 65536 + rec.xError + 65536 + rec.xRemainder;
    const int64_t last = int64_t(srcWidth - 1) * 65536;  // first position without a right neighbour
    if (first >= last) return 0;
    if (step16 == 0) return width;
    return std::min(width, (last - first + step16 - 1) / step16);
}

// The bilinear walk over a record from ClipStretchBlt: the increments come before the sample,
// rows and columns advance by step and remainder without dividing, and the samples are
// clamped to the source surface (not the source rect). op(d, upper pair, lower pair, wx, wy).
// With a fast row (pixel/blit_rows.h) the pixels that have a right neighbour go through it
// instead, with the same columns and weights; the edge pixels stay on op.
// One step of a walk along an axis: the increment comes before the sample; answers the weight
// of the sample's second row or column, 0..255.
inline uint32_t WalkStep(int32_t& pos, int32_t& error, int32_t remainder)
{
    error += remainder;
    if (error >= 0) {
        error -= 65536;
        ++pos;
    }
    return uint32_t((error + 65536) >> 8) & 0xFF;
}

// The columns and horizontal weights of the pixels with a right neighbour, the same for every
// row (the x walk restarts each row): what a fast row takes instead of walking itself.
struct ColumnWalk {
    std::vector<int32_t> cols;
    std::vector<uint32_t> wxs;
    int32_t xErrorAfter = 0;  // the walk's error term after those pixels
};

bool WalkColumns(const KestBltClip& rec, int32_t withRight, ColumnWalk& walk)
{
    try {
        walk.cols.resize(size_t(withRight));
        walk.wxs.resize(size_t(withRight));
    } catch (const std::bad_alloc&) {
        return false;
    }
    int32_t col = rec.src.left;
    int32_t xError = rec.xError;
    for (int32_t j = 0; j < withRight; ++j) {
        walk.wxs[size_t(j)] = WalkStep(col, xError, rec.xRemainder);
        walk.cols[size_t(j)] = col;
        col += rec.xStep;
    }
    walk.xErrorAfter = xError;
    return true;
}

template <class Op>
void BilinearWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec,
                  const KestStretchMirror& mirror, Op op, KestBilinearBlitRowFn fast = nullptr, uint32_t opacity = 0)
{
    const int32_t w = src.GetSize().cx;
    const int32_t h = src.GetSize().cy;
    const int32_t width = rec.dst.right - rec.dst.left;
    const int32_t height = rec.dst.bottom - rec.dst.top;
    const int32_t withRight = int32_t(PixelsWithRightNeighbour(rec, w));
    const ptrdiff_t dir = mirror.x ? -1 : 1;
    const int32_t firstCol = mirror.x ? rec.dst.right - 1 : rec.dst.left;

    // A fast row writes left to right: mirrored columns stay on the pixel loop.
    ColumnWalk walk;
    if (fast && (mirror.x || withRight == 0 || !WalkColumns(rec, withRight, walk))) fast = nullptr;

    int32_t row = rec.src.top;
    int32_t yError = rec.yError;
    for (int32_t k = 0; k < height; ++k) {
        const uint32_t wy = WalkStep(row, yError, rec.yRemainder);
        const int32_t r0 = std::min(row, h - 1);
        const int32_t r1 = r0 == h - 1 ? r0 : r0 + 1;
        const uint32_t* upper = src.Row(r0);
        const uint32_t* lower = src.Row(r1);
        uint32_t* d = dst.Row(mirror.y ? rec.dst.bottom - 1 - k : rec.dst.top + k) + firstCol;

        int32_t col = rec.src.left;
        int32_t xError = rec.xError;
        int32_t j = 0;
        if (fast) {
            fast(d, upper, lower, walk.cols.data(), walk.wxs.data(), withRight, wy, opacity);
            // Where the pixel loop would stand after those pixels.
            d += withRight;
            xError = walk.xErrorAfter;
            j = withRight;
        }
        for (; j < withRight; ++j, d += dir) {
            const uint32_t wx = WalkStep(col, xError, rec.xRemainder);
            op(*d, upper + col, lower + col, wx, wy);
            col += rec.xStep;
        }
        // The rest lies on or beyond the last column: the column is its own neighbour.
        const uint32_t edgeUpper[2] = {upper[w - 1], upper[w - 1]};
        const uint32_t edgeLower[2] = {lower[w - 1], lower[w - 1]};
        for (; j < width; ++j, d += dir) {
            xError += rec.xRemainder;
            if (xError >= 0) xError -= 65536;
            op(*d, edgeUpper, edgeLower, uint32_t((xError + 65536) >> 8) & 0xFF, wy);
        }
        row += rec.yStep;
    }
}

// The type-0 loop a 1:1 stretch falls back to, with the same arguments.
template <class Src>
using Fallback = int32_t (*)(const Surface<PixelXRGB>&, const Surface<Src>&, int32_t, int32_t, uint32_t, const RECT*,
                             const SIZE*, const RECT*);

// Clips, hands a 1:1 stretch to the fallback and otherwise walks with
// op(d, upper pair, lower pair, wx, wy, opacity byte), an empty function object expanded in
// the pixel loop.
template <class Src, class Op>
int32_t BilinearLoop(const Surface<PixelXRGB>& dst, const Surface<Src>& src, int32_t x, int32_t y, uint32_t opacity,
                     const RECT* srcRect, const SIZE* dstSize, const RECT* clip, Op op, Fallback<Src> fallback,
                     KestBilinearBlitRowFn fast = nullptr)
{
    KestBltClip rec = KestBltClip::Initial();
    KestStretchMirror mirror;
    if (!KestBg::ClipStretchBlt(rec, dst, src, x, y, srcRect, dstSize, clip, &mirror)) return 0;
    if (rec.sameSize) return fallback(dst, src, x, y, opacity, srcRect, dstSize, clip);
    const uint32_t o = opacity & 0xFF;
    BilinearWalk(dst, src, rec, mirror,
                 [o, op](uint32_t& d, const uint32_t* u, const uint32_t* l, uint32_t wx, uint32_t wy) {
                     op(d, u, l, wx, wy, o);
                 },
                 fast, o);
    return 0;
}

}  // namespace

int32_t KestBltBilinearAlpha(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                             uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    return BilinearLoop(
        dst, src, x, y, opacity, srcRect, dstSize, clip,
        [](uint32_t& d, const uint32_t* u, const uint32_t* l, uint32_t wx, uint32_t wy, uint32_t) {
            KestBilinearPixelAlpha(d, u, l, wx, wy);
        },
        KestBltAlpha, KestBlitRows.bilinearAlpha.fn);
}

int32_t KestBltBilinearAlphaFade(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x,
                                 int32_t y, uint32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                                 const RECT* clip)
{
    return BilinearLoop(
        dst, src, x, y, opacity, srcRect, dstSize, clip,
        [](uint32_t& d, const uint32_t* u, const uint32_t* l, uint32_t wx, uint32_t wy, uint32_t op) {
            KestBilinearPixelAlphaFade(d, u, l, wx, wy, op);
        },
        KestBltAlphaFade, KestBlitRows.bilinearAlphaFade.fn);
}

int32_t KestBltBilinearOpaque(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                              uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    return BilinearLoop(
        dst, src, x, y, opacity, srcRect, dstSize, clip,
        [](uint32_t& d, const uint32_t* u, const uint32_t* l, uint32_t wx, uint32_t wy, uint32_t) {
            KestBilinearPixel(d, u, l, wx, wy);
        },
        KestBltOpaqueCopy, KestBlitRows.bilinearOpaque.fn);
}

int32_t KestBltBilinearOpaqueFade(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x,
                                  int32_t y, uint32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                                  const RECT* clip)
{
    return BilinearLoop(
        dst, src, x, y, opacity, srcRect, dstSize, clip,
        [](uint32_t& d, const uint32_t* u, const uint32_t* l, uint32_t wx, uint32_t wy, uint32_t op) {
            KestBilinearPixelFade(d, u, l, wx, wy, op);
        },
        KestBltOpaqueFade, KestBlitRows.bilinearOpaqueFade.fn);
}
