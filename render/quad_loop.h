// The quadrilateral walk of BltQuad, BltAffine and FillPolygon: a quad's corners (0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right of the untransformed shape; the outline runs
// 0, 1, 3, 2) are sorted by y, the shape is cut into three bands between the corners' rows,
// and each row's span between a left and a right edge is drawn. Positions carry 19 fraction
// bits; source corner k is mapped onto destination corner k and sampled at the nearest pixel.
//
// The templates are instantiated per destination view, source view and pixel operation (an
// empty function object op(destination&, source or fill pixel, opacity)), so the operation is
// expanded inside the pixel loop.
//
// Positions, steps and span arithmetic are 64-bit: for coordinates within -4095..4095 every
// value equals the 32-bit 13.19 form, and a shape far beyond the surface is still drawn
// where it meets the clip. Rows above the clip and pixels left of it are skipped k at a time,
// and the walk stops at the clip's bottom, so a huge shape costs no more than a small one.
#pragma once
#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/types.h"
#include "render/rect_ops.h"
#include "render/surface_view.h"

// A corner in destination or source pixels; 64 bits so that a derived corner (the fourth of
// a parallelogram) never overflows.
struct KestQuadPoint {
    int64_t x, y;
};

// Per corner: its two neighbours along the outline and the opposite corner.
inline constexpr int32_t KestQuadNeighbours[4][3] = {{1, 2, 3}, {0, 3, 2}, {0, 3, 1}, {1, 2, 0}};

struct KestQuadCorner {
    int32_t index;
    int64_t x, y;
};

// Negative, 0 or positive as a lies above b (or level with it and to the left), level, below.
inline int64_t KestCompareQuadCorners(const KestQuadCorner& a, const KestQuadCorner& b)
{
    return a.y != b.y ? a.y - b.y : a.x - b.x;
}

// Ascending by KestCompareQuadCorners. A selection sort from the back: for positions 3, 2, 1
// the first greatest record up to the position is swapped into it, which fixes where equal
// corners end up.
inline void KestSortQuadCorners(KestQuadCorner c[4])
{
    for (int32_t last = 3; last >= 1; --last) {
        int32_t best = 0;
        for (int32_t i = 1; i <= last; ++i)
            if (KestCompareQuadCorners(c[i], c[best]) > 0) best = i;
        std::swap(c[best], c[last]);
    }
}

// The whole 32-bit source pixel, alpha byte included.
inline void KestCopyPixel(uint32_t& d, uint32_t s) { d = s; }

namespace kest_quad_detail {

constexpr int kFraction = 19;

// One side of the walk: its x position and source point with their per-row steps.
struct Side {
    int64_t x = 0, xStep = 0;
    int64_t u = 0, v = 0, uStep = 0, vStep = 0;

    void Advance(int64_t k)
    {
        x += k * xStep;
        u += k * uStep;
        v += k * vStep;
    }
};

// Starts the edge a -> b on a side; the x position goes on from the previous edge. An edge of
// height 0 is started only in band 0 (without steps); later it is not started at all.
inline void StartEdge(Side& side, const KestQuadPoint* d, const KestQuadPoint* s, int32_t a, int32_t b, bool band0)
{
    const int64_t h = d[b].y - d[a].y;
    if (h <= 0) {
        if (!band0) return;
        side.xStep = side.uStep = side.vStep = 0;
    } else {
        side.xStep = (d[b].x - d[a].x) * (int64_t(1) << kFraction) / h;
        if (s) {
            side.uStep = (s[b].x - s[a].x) * (int64_t(1) << kFraction) / h;
            side.vStep = (s[b].y - s[a].y) * (int64_t(1) << kFraction) / h;
        }
    }
    if (s) {
        side.u = s[a].x * (int64_t(1) << kFraction);
        side.v = s[a].y * (int64_t(1) << kFraction);
    }
}

// Walks the quad d (source corners s, or null for a fill) inside clip and calls
// row(y, left side, right side) for every row of the clip that the shape reaches, each with
// the positions that belong to y + 1 (the advance comes before the row is drawn).
template <class RowFn>
void Walk(const KestQuadPoint* d, const KestQuadPoint* s, const RECT& clip, RowFn row)
{
    KestQuadCorner c[4];
    for (int32_t k = 0; k < 4; ++k) c[k] = KestQuadCorner{k, d[k].x, d[k].y};
    KestSortQuadCorners(c);
    const int64_t x0 = c[0].x, y0 = c[0].y;
    const int64_t heights[3] = {c[1].y - c[0].y, c[2].y - c[1].y, c[3].y - c[2].y};

    const int32_t* n = KestQuadNeighbours[c[0].index];
    const int32_t a = n[0], b = n[1], o = n[2];
    // Products of differences of 64-bit corners need more than 64 bits.
    const __int128 cross = __int128(d[a].y - y0) * (d[b].x - x0) - __int128(d[b].y - y0) * (d[a].x - x0);
    const int32_t l = cross < 0 ? b : a;
    const int32_t r = cross < 0 ? a : b;
    // The opposite corner second highest: a strongly concave or twisted shape.
    if (c[1].index != l && c[1].index != r) return;

    Side left, right;
    left.x = x0 * (int64_t(1) << kFraction);
    right.x = (heights[0] == 0 ? d[r].x : x0) * (int64_t(1) << kFraction);
    int64_t y = y0 - 1;
    for (int32_t band = 0; band < 3; ++band) {
        if (band == 0) {
            StartEdge(left, d, s, c[0].index, l, true);
            StartEdge(right, d, s, c[0].index, r, true);
        } else if (band == 1) {
            if (c[1].index == l) StartEdge(left, d, s, l, o, false);
            else StartEdge(right, d, s, r, o, false);
        } else if (c[1].index == l) {
            if (c[2].index == r) StartEdge(right, d, s, r, o, false);
            else StartEdge(left, d, s, o, r, false);
        } else {
            if (c[2].index == l) StartEdge(left, d, s, l, o, false);
            else StartEdge(right, d, s, o, l, false);
        }
        int64_t rows = heights[band];
        if (rows > 0 && y + 1 < clip.top) {
            const int64_t k = std::min<int64_t>(rows, int64_t(clip.top) - (y + 1));
            left.Advance(k);
            right.Advance(k);
            y += k;
            rows -= k;
        }
        for (; rows > 0; --rows) {
            if (y + 1 >= clip.bottom) return;
            left.Advance(1);
            right.Advance(1);
            ++y;
            row(int32_t(y), left, right);
        }
    }
}

// The span of a row: columns p .. p + n - 1 cut to the clip, with k pixels skipped on the
// left. False when nothing of it is left.
inline bool Span(const Side& left, const Side& right, const RECT& clip, int64_t& p, int64_t& n, int64_t& skipped)
{
    p = left.x >> kFraction;
    n = (right.x >> kFraction) - p;
    if (n <= 0) return false;
    if (p + n > clip.right) n = clip.right - p;
    if (n <= 0) return false;
    skipped = 0;
    if (p < clip.left) {
        skipped = clip.left - p;
        if (skipped >= n) return false;
        p += skipped;
        n -= skipped;
    }
    return true;
}

inline bool ClipToView(const RECT& view, const RECT* clip, RECT& out)
{
    out = view;
    if (clip && !KestRectIntersect(out, out, *clip)) return false;
    return !KestRectEmpty(out);
}

}  // namespace kest_quad_detail

// Maps the source quad s onto the destination quad d. stepFlag 0 spreads a span's source
// from the left point at the first pixel to the right point at the last (divisor n - 1);
// another value divides by n. Samples outside the source surface leave the pixel unchanged.
template <class DstView, class SrcView, class Op>
int32_t KestBltQuadLoop(const DstView& dst, const SrcView& src, Op op, const KestQuadPoint* s, const KestQuadPoint* d,
                        uint32_t opacity, const RECT* clip, uint8_t stepFlag)
{
    namespace q = kest_quad_detail;
    RECT c;
    if (!q::ClipToView(dst.GetRect(), clip, c)) return 0;
    const int64_t sw = src.GetSize().cx, sh = src.GetSize().cy;
    q::Walk(d, s, c, [&](int32_t y, const q::Side& left, const q::Side& right) {
        int64_t p, n, skipped;
        const int64_t full = (right.x >> q::kFraction) - (left.x >> q::kFraction);
        if (!q::Span(left, right, c, p, n, skipped)) return;
        int64_t du = 0, dv = 0;
        if (full > 1) {
            const int64_t div = stepFlag ? full : full - 1;
            du = (right.u - left.u) / div;
            dv = (right.v - left.v) / div;
        }
        int64_t u = left.u + skipped * du;
        int64_t v = left.v + skipped * dv;
        uint32_t* row = dst.Row(y) + p;
        for (int64_t i = 0; i < n; ++i, u += du, v += dv) {
            const int64_t su = u >> q::kFraction, sv = v >> q::kFraction;
            if (su >= 0 && su < sw && sv >= 0 && sv < sh) op(row[i], src.Row(int32_t(sv))[su], opacity);
        }
    });
    return 0;
}

// Fills the quad d with the fill pixel {B, G, R, 255} of colour (0x00RRGGBB).
template <class DstView, class Op>
int32_t KestFillQuadLoop(const DstView& dst, Op op, const KestQuadPoint* d, uint32_t colour, uint32_t opacity,
                         const RECT* clip)
{
    namespace q = kest_quad_detail;
    RECT c;
    if (!q::ClipToView(dst.GetRect(), clip, c)) return 0;
    const uint32_t fill = 0xFF000000u | (colour & 0x00FFFFFFu);
    q::Walk(d, nullptr, c, [&](int32_t y, const q::Side& left, const q::Side& right) {
        int64_t p, n, skipped;
        if (!q::Span(left, right, c, p, n, skipped)) return;
        uint32_t* row = dst.Row(y) + p;
        for (int64_t i = 0; i < n; ++i) op(row[i], fill, opacity);
    });
    return 0;
}
