// KestBg::ClipStretchBlt: the clip of the bilinear stretch, a 16.16 walk in the blit record.
// Every position is computed in 64 bits, and the record is written only once everything left
// lies inside both surfaces, so no argument can make the walk leave either of them.
#include <algorithm>
#include <cstdint>

#include "render/bg.h"
#include "render/bilinear_loops.h"

namespace {

constexpr int64_t kOne = 65536;
// Source coordinates from here on no longer fit a 16.16 position.
constexpr int64_t kMaxSourceEdge = 32768;

struct AxisWalk {
    int64_t dstFirst;  // first destination pixel written (lowest coordinate)
    int64_t count;     // pixels written
    int64_t start;     // 16.16 source position of the first pixel of the unmirrored walk
};

// One axis: destination [dl, dr), clip [cl, cr) (already inside the destination surface),
// source starting at sl with step16. A mirrored axis runs the unmirrored walk against the
// clip reflected within [dl, dr) and then reflects the pixels it covers back.
bool ClipAxis(int64_t dl, int64_t dr, int64_t cl, int64_t cr, int64_t sl, int64_t step16, bool mirrored,
              AxisWalk& out)
{
    if (mirrored) {
        const int64_t l = dl + dr - cr;
        cr = dl + dr - cl;
        cl = l;
    }
    int64_t start = sl * kOne;
    int64_t left = dl;
    if (left < cl) {
        start += (cl - left) * step16;
        left = cl;
    }
    const int64_t count = std::min(dr, cr) - left;
    if (count <= 0) return false;
    out.count = count;
    out.start = start;
    out.dstFirst = mirrored ? dl + dr - left - count : left;
    return true;
}

void WriteAxis(const AxisWalk& a, int64_t step16, int32_t& dstLead, int32_t& dstTrail, int32_t& srcLead,
               int32_t& srcTrail, int32_t& step, int32_t& remainder, int32_t& error, int32_t& denominator)
{
    dstLead = int32_t(a.dstFirst);
    dstTrail = int32_t(a.dstFirst + a.count);
    srcLead = int32_t(a.start >> 16);
    srcTrail = int32_t((a.start >> 16) + ((a.count * step16) >> 16) + 1);
    step = int32_t(step16 >> 16);
    remainder = int32_t(step16 & 0xFFFF);
    error = int32_t(a.start & 0xFFFF) - int32_t(kOne);
    denominator = int32_t(kOne);
}

}  // namespace

bool KestBg::ClipStretchBlt(KestBltClip& rec, const SurfaceBase& dst, const SurfaceBase& src, int32_t x, int32_t y,
                            const RECT* srcRect, const SIZE* dstSize, const RECT* clip, KestStretchMirror* mirror)
{
    const RECT& surface = dst.GetRect();
    const RECT& srcSurface = src.GetRect();
    const RECT c = clip ? *clip : surface;
    const RECT s = srcRect ? *srcRect : srcSurface;

    // Without a size the source is stretched over the destination from (x, y).
    const int64_t dw = dstSize ? dstSize->cx : surface.right;
    const int64_t dh = dstSize ? dstSize->cy : surface.bottom;
    const int64_t sw = int64_t(s.right) - s.left;
    const int64_t sh = int64_t(s.bottom) - s.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return false;
    if (dw == sw && dh == sh) {
        rec.sameSize = 1;  // the type-0 loop clips by itself
        return true;
    }
    rec.sameSize = 0;

    const int64_t cl = std::max<int64_t>(c.left, 0), ct = std::max<int64_t>(c.top, 0);
    const int64_t cr = std::min<int64_t>(c.right, surface.right), cb = std::min<int64_t>(c.bottom, surface.bottom);

    // Normalise each axis to positive extents; an axis with exactly one swap is mirrored.
    int64_t dl = x, dr = int64_t(x) + dw, dt = y, db = int64_t(y) + dh;
    if (dw < 0) std::swap(dl, dr);
    if (dh < 0) std::swap(dt, db);
    int64_t sl = s.left, sr = s.right, st = s.top, sb = s.bottom;
    if (sw < 0) std::swap(sl, sr);
    if (sh < 0) std::swap(st, sb);
    const KestStretchMirror m{(dw < 0) != (sw < 0), (dh < 0) != (sh < 0)};

    // A source rect beyond the source surface is cut to it before the steps are taken.
    sl = std::max<int64_t>(sl, srcSurface.left);
    st = std::max<int64_t>(st, srcSurface.top);
    sr = std::min<int64_t>(sr, srcSurface.right);
    sb = std::min<int64_t>(sb, srcSurface.bottom);
    if (sl >= sr || st >= sb) return false;
    if (sr > kMaxSourceEdge || sb > kMaxSourceEdge) return false;

    const int64_t xStep16 = (sr - sl) * kOne / (dr - dl);
    const int64_t yStep16 = (sb - st) * kOne / (db - dt);
    AxisWalk ax{}, ay{};
    if (!ClipAxis(dl, dr, cl, cr, sl, xStep16, m.x, ax)) return false;
    if (!ClipAxis(dt, db, ct, cb, st, yStep16, m.y, ay)) return false;

    WriteAxis(ax, xStep16, rec.dst.left, rec.dst.right, rec.src.left, rec.src.right, rec.xStep, rec.xRemainder,
              rec.xError, rec.xDenominator);
    WriteAxis(ay, yStep16, rec.dst.top, rec.dst.bottom, rec.src.top, rec.src.bottom, rec.yStep, rec.yRemainder,
              rec.yError, rec.yDenominator);
    if (mirror) *mirror = m;
    return true;
}
