// The two walks every blit loop takes over a clip record: the unscaled walk (same offsets in
// source and destination, rows in runs of 8 pixels) and the nearest-neighbour scaled walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include "render/blt_clip.h"
#include "render/surface_view.h"

// Applies op(destination pixel&, source pixel) over the record's destination rect.
template <class Op>
inline void KestBltWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, Op op)
{
    if (rec.sameSize) {
        const int32_t width = rec.dst.right - rec.dst.left;
        int32_t sy = rec.src.top;
        for (int32_t y = rec.dst.top; y < rec.dst.bottom; ++y, ++sy) {
            uint32_t* d = dst.Row(y) + rec.dst.left;
            const uint32_t* s = src.Row(sy) + rec.src.left;
            int32_t n = width;
            for (; n >= 8; n -= 8, d += 8, s += 8) {
                op(d[0], s[0]); op(d[1], s[1]); op(d[2], s[2]); op(d[3], s[3]);
                op(d[4], s[4]); op(d[5], s[5]); op(d[6], s[6]); op(d[7], s[7]);
            }
            for (; n > 0; --n) op(*d++, *s++);
        }
        return;
    }
    int32_t srcRow = rec.src.top;
    int32_t yError = rec.yError;
    for (int32_t y = rec.dst.top; y < rec.dst.bottom; ++y) {
        yError += rec.yRemainder;
        if (yError >= 0) {
            yError -= rec.yDenominator;
            ++srcRow;
        }
        const uint32_t* s = src.Row(srcRow);
        uint32_t* d = dst.Row(y);
        int32_t srcCol = rec.src.left;
        int32_t xError = rec.xError;
        for (int32_t x = rec.dst.left; x < rec.dst.right; ++x) {
            xError += rec.xRemainder;
            if (xError >= 0) {
                xError -= rec.xDenominator;
                ++srcCol;
            }
            op(d[x], s[srcCol]);
            srcCol += rec.xStep;
        }
        srcRow += rec.yStep;
    }
}

// Whether the rows y = top .. top + height - 1 of the surface follow each other in memory,
// `width` pixels apart: then `width` pixels from any column of each row make one span.
inline bool KestBltRowsAreOneSpan(const SurfaceBase& s, int32_t top, int32_t height, int32_t width)
{
    if (height < 2 || int64_t(width) * height > INT32_MAX) return false;
    for (int32_t y = top + 1; y < top + height; ++y) {
        if (s.Row(y) != s.Row(y - 1) + width) return false;
    }
    return true;
}

// The walk with a fast row (pixel/blit_rows.h): when `row` is set, each row of an unscaled walk
// goes to row(d, s, width, extra...), which gives the bytes op would. A row whose destination
// starts inside its own source, after the source's start, stays with op: op reads each source
// pixel after the writes to the pixels before it, which a row working on several pixels at once
// would not reproduce. The scaled walk always applies op.
template <class Op, class Row, class... Extra>
inline void KestBltWalkRows(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, Op op, Row row,
                            Extra... extra)
{
    if (!row || !rec.sameSize) {
        KestBltWalk(dst, src, rec, op);
        return;
    }
    const int32_t width = rec.dst.right - rec.dst.left;
    const int32_t height = rec.dst.bottom - rec.dst.top;
    if (KestBltRowsAreOneSpan(dst, rec.dst.top, height, width) && KestBltRowsAreOneSpan(src, rec.src.top, height, width)) {
        // Whole rows that follow each other in memory on both sides: one row of them all, when
        // the two spans do not overlap (a row gives the bytes op would, pixel by pixel, so the
        // rows' order does not matter).
        uint32_t* d = dst.Row(rec.dst.top) + rec.dst.left;
        const uint32_t* s = src.Row(rec.src.top) + rec.src.left;
        const size_t count = size_t(width) * size_t(height);
        if (d + count <= s || s + count <= d) {
            row(d, s, int32_t(count), extra...);
            return;
        }
    }
    int32_t sy = rec.src.top;
    for (int32_t y = rec.dst.top; y < rec.dst.bottom; ++y, ++sy) {
        uint32_t* d = dst.Row(y) + rec.dst.left;
        const uint32_t* s = src.Row(sy) + rec.src.left;
        const auto da = reinterpret_cast<uintptr_t>(d), sa = reinterpret_cast<uintptr_t>(s);
        if (da > sa && da < sa + uintptr_t(width) * sizeof(uint32_t)) {
            for (int32_t n = 0; n < width; ++n) op(d[n], s[n]);
            continue;
        }
        row(d, s, width, extra...);
    }
}

// Clips with the views' rects and runs the walk; 0 whether or not anything was drawn.
template <class Op>
inline int32_t KestBltLoop(const SurfaceBase& dst, const SurfaceBase& src, Op op, int32_t x, int32_t y,
                           const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    KestBltClip rec = KestBltClip::Initial();
    if (!KestClipBltRecord(rec, dst.GetRect(), src.GetRect(), x, y, srcRect, dstSize, clip)) return 0;
    KestBltWalk(dst, src, rec, op);
    return 0;
}

// KestBltLoop with a fast row for the unscaled walk (KestBltWalkRows).
template <class Op, class Row, class... Extra>
inline int32_t KestBltLoopRows(const SurfaceBase& dst, const SurfaceBase& src, Op op, Row row, int32_t x, int32_t y,
                               const RECT* srcRect, const SIZE* dstSize, const RECT* clip, Extra... extra)
{
    KestBltClip rec = KestBltClip::Initial();
    if (!KestClipBltRecord(rec, dst.GetRect(), src.GetRect(), x, y, srcRect, dstSize, clip)) return 0;
    KestBltWalkRows(dst, src, rec, op, row, extra...);
    return 0;
}
