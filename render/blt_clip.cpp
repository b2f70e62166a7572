#include "render/blt_clip.h"

#include <algorithm>

#include "render/rect_ops.h"

namespace {

// One axis of the scaled clip: the leading edge cut by the clip moves the source start and the
// error term as if the walk had run over the cut pixels. An error of exactly 0 also moves the
// start: that happens when this axis is not scaled (equal extents, the other axis is) and one
// pixel is cut, and leaving the start alone would shift the whole axis by one source pixel.
void ClipScaledLead(int64_t clipLead, int32_t& dstLead, int32_t& srcLead, int32_t& error, int64_t srcExtent,
                    int64_t dstExtent)
{
    if (clipLead <= dstLead) return;
    const int64_t k = clipLead - dstLead;
    const int64_t e = -dstExtent + srcExtent * k;
    int64_t err = e;
    if (e >= 0) {
        const int64_t n = e / dstExtent + 1;
        err = e - dstExtent * n;
        srcLead = static_cast<int32_t>(srcLead + n);
    }
    error = static_cast<int32_t>(err);
    dstLead = static_cast<int32_t>(clipLead);
}

}  // namespace

bool KestClipBltRecord(KestBltClip& out, const RECT& dstSurface, const RECT& srcSurface, int32_t x, int32_t y,
                       const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    RECT s = srcRect ? *srcRect : srcSurface;
    const int64_t sw = int64_t(s.right) - s.left;
    const int64_t sh = int64_t(s.bottom) - s.top;
    RECT c = dstSurface;
    if (clip) KestRectIntersect(c, *clip, dstSurface);

    if (!dstSize || (dstSize->cx == sw && dstSize->cy == sh)) {
        // Unscaled. A source rect reaching beyond the source surface keeps its placement: the
        // part that exists is drawn where it would have been.
        int64_t dx = x, dy = y;
        if (s.left < srcSurface.left) { dx += int64_t(srcSurface.left) - s.left; s.left = srcSurface.left; }
        if (s.top < srcSurface.top) { dy += int64_t(srcSurface.top) - s.top; s.top = srcSurface.top; }
        if (s.right > srcSurface.right) s.right = srcSurface.right;
        if (s.bottom > srcSurface.bottom) s.bottom = srcSurface.bottom;
        const int64_t w = int64_t(s.right) - s.left;
        const int64_t h = int64_t(s.bottom) - s.top;
        out.sameSize = 1;
        if (w <= 0 || h <= 0 || KestRectEmpty(c)) {
            out.src = s;
            out.dst = RECT{0, 0, 0, 0};
            return false;
        }
        int64_t sl = s.left, st = s.top, sr = s.right, sb = s.bottom;
        int64_t dl = dx, dt = dy, dr = dx + w, db = dy + h;
        if (c.left > dx) { sl += c.left - dx; dl = c.left; }
        if (c.top > dy) { st += c.top - dy; dt = c.top; }
        if (dx + w - c.right > 0) { sr -= dx + w - c.right; dr = c.right; }
        if (dy + h - c.bottom > 0) { sb -= dy + h - c.bottom; db = c.bottom; }
        if (!(sl < sr && st < sb)) {
            out.src = RECT{0, 0, 0, 0};
            out.dst = RECT{0, 0, 0, 0};
            return false;
        }
        // Everything now lies inside both surfaces, so it fits 32 bits.
        out.src = RECT{int32_t(sl), int32_t(st), int32_t(sr), int32_t(sb)};
        out.dst = RECT{int32_t(dl), int32_t(dt), int32_t(dr), int32_t(db)};
        return true;
    }

    // Scaled (nearest neighbour). A source rect beyond the source surface is cut to it.
    out.sameSize = 0;
    s.left = std::max(s.left, srcSurface.left);
    s.top = std::max(s.top, srcSurface.top);
    s.right = std::min(s.right, srcSurface.right);
    s.bottom = std::min(s.bottom, srcSurface.bottom);
    out.src = s;
    const int64_t dw = dstSize->cx, dh = dstSize->cy;
    const int64_t w = int64_t(s.right) - s.left, h = int64_t(s.bottom) - s.top;
    if (dw <= 0 || dh <= 0 || w <= 0 || h <= 0 || KestRectEmpty(c)) return false;
    // A destination rect that starts or ends beyond the clip never reaches the pixels of either
    // surface: everything outside the clip is dropped before the record is written.
    if (int64_t(x) >= c.right || int64_t(y) >= c.bottom || int64_t(x) + dw <= c.left || int64_t(y) + dh <= c.top)
        return false;
    out.xError = static_cast<int32_t>(-dw);
    out.yError = static_cast<int32_t>(-dh);
    out.xRemainder = static_cast<int32_t>(w);
    out.yRemainder = static_cast<int32_t>(h);
    out.xDenominator = static_cast<int32_t>(dw);
    out.yDenominator = static_cast<int32_t>(dh);
    int32_t dl = x, dt = y;
    ClipScaledLead(c.left, dl, s.left, out.xError, w, dw);
    ClipScaledLead(c.top, dt, s.top, out.yError, h, dh);
    const int32_t dr = static_cast<int32_t>(std::min<int64_t>(int64_t(x) + dw, c.right));
    const int32_t db = static_cast<int32_t>(std::min<int64_t>(int64_t(y) + dh, c.bottom));
    out.src.left = s.left;
    out.src.top = s.top;
    out.dst = RECT{dl, dt, dr, db};
    if (!(out.src.left < out.src.right && out.src.top < out.src.bottom && dl < dr && dt < db)) return false;
    out.xStep = static_cast<int32_t>(w / dw);
    out.xRemainder = static_cast<int32_t>(w % dw);
    out.yStep = static_cast<int32_t>(h / dh);
    out.yRemainder = static_cast<int32_t>(h % dh);
    out.xError -= 1;
    out.yError -= 1;
    return true;
}
