// KestStretchBlendRect with its six row loops, and the gathered layer blit: the scaled half of
// the blend dispatch.
//
// Positions are 16.16 fixed point in 64 bits. The kernels take 32-bit positions, so each row is
// passed from the source rect's left column on and positions relative to it: they then stay
// below 32768 << 16 whatever the surface's width.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "pixel/blend_dispatch.h"
#include "pixel/blend_dispatch_internal.h"
#include "pixel/blit_rows.h"
#include "pixel/composite_ops.h"
#include "pixel/kernel_slot_fn.h"

using Id = KestKernelSlotId;

namespace {

// One source pixel in 16.16 fixed point.
constexpr int64_t kOne = 65536;
// Exclusive limit on each side of the cut source rect. The longest side is thus 32767, and 32767 *
// 65536 = 2147418112 still fits the 32-bit positions and steps of the kernels.
constexpr int64_t kMaxSourceSide = 32768;

// The walk of a scaled rect after clipping and mirroring.
struct Plan {
    // Destination columns and rows left after clipping; they lie inside the destination surface.
    int32_t firstCol = 0, count = 0, firstRow = 0, rows = 0;
    // Absolute source positions, not relative to the source rect; a mirrored axis has a negative
    // step.
    int64_t x = 0, xStep = 0, y = 0, yStep = 0;  // source position of the first pixel and row
    // The destination sizes are those before clipping, because Centre needs the full extent to
    // place the samples.
    int64_t srcW = 0, srcH = 0, dstW = 0, dstH = 0;  // absolute sizes after the source cut
    KestRect64 src;                                  // source rect, left to right, cut to the surface
};

enum class Shape { Nothing, Unscaled, Scaled };

// One axis of steps 6-8: start, step and the first destination column and count.
bool PlanAxis(int64_t dstLo, int64_t dstHi, int64_t clipLo, int64_t clipHi, int64_t srcLo, int64_t srcHi,
              bool reversed, int64_t& pos, int64_t& step, int32_t& first, int32_t& count)
{
    // The caller has ruled out a zero destination extent. The division truncates, so the walk
    // can't run past the source: 2 pixels onto 3 give a step of 43690, positions 0, 43690 and
    // 87380, and pixels 0, 0, 1.
    step = ((srcHi - srcLo) * kOne) / (dstHi - dstLo);
    // Destination pixels hidden before the clip edge. Starting cut steps further on keeps the
    // visible pixels on the samples they would have had unclipped.
    const int64_t cut = dstLo < clipLo ? clipLo - dstLo : 0;
    if (reversed) {
        step = -step;
        // The mirrored walk starts one unit below the right edge, since srcHi * kOne itself would
        // index the pixel past the end. For 2 pixels onto 3 the positions are 131071, 87381 and
        // 43691, so pixels 1, 1, 0: the forward result reversed.
        pos = srcHi * kOne - 1 + cut * step;
    } else {
        pos = srcLo * kOne + cut * step;
    }
    const int64_t from = std::max(dstLo, clipLo);
    const int64_t n = std::min(dstHi, clipHi) - from;
    // Nothing is visible on this axis. pos and step are already written by now, but first and
    // count are not, so the plan must not be used.
    if (n <= 0) return false;
    first = int32_t(from);
    count = int32_t(n);
    return true;
}

// Steps 1-8 of the scaled dispatch. Equal sizes (the same direction on both sides, so two
// reversed rects copy unmirrored) come back as Unscaled with x, y and the source rect that
// KestBlendRect takes.
Shape MakePlan(const KestBlendSurface& dst, KestRect64 clip, KestRect64 d, const KestBlendSurface& src,
               KestRect64 s, Plan& p, int64_t& ux, int64_t& uy, KestRect64& us)
{
    if (!KestSurfaceUsable(dst) || !KestSurfaceUsable(src)) return Shape::Nothing;
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return Shape::Nothing;
    // Only the relative direction matters. It has to be noted before the swaps below erase the
    // signs.
    const bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
    // Both rects are swapped together so that each destination edge keeps its source edge.
    // Afterwards d runs forwards, while s still runs backwards on a mirrored axis.
    if (dw < 0) std::swap(d.left, d.right), std::swap(s.left, s.right);
    if (dh < 0) std::swap(d.top, d.bottom), std::swap(s.top, s.bottom);
    if (!flipX && !flipY && d.right - d.left == s.right - s.left && d.bottom - d.top == s.bottom - s.top) {
        ux = d.left, uy = d.top;
        // At equal sizes each clipped destination pixel removes exactly one source pixel: with
        // d.left = 4 and clip.left = 10 the source starts 6 further right and ux becomes 10.
        if (clip.left > d.left) s.left += clip.left - d.left, ux = clip.left;
        if (clip.top > d.top) s.top += clip.top - d.top, uy = clip.top;
        if (d.right > clip.right) s.right -= d.right - clip.right;
        if (d.bottom > clip.bottom) s.bottom -= d.bottom - clip.bottom;
        us = s;
        return Shape::Unscaled;
    }
    // The mirroring now lives in flipX and flipY, so the source rect can be put in order for the
    // cut below.
    if (s.left > s.right) std::swap(s.left, s.right);
    if (s.top > s.bottom) std::swap(s.top, s.bottom);
    // Limiting the clip to the destination surface is what keeps every planned row and column
    // writable.
    clip.left = std::max<int64_t>(clip.left, 0);
    clip.top = std::max<int64_t>(clip.top, 0);
    clip.right = std::min<int64_t>(clip.right, dst.width);
    clip.bottom = std::min<int64_t>(clip.bottom, dst.height);
    // The source rect is cut to the source surface, as the blits do.
    s.left = std::max<int64_t>(s.left, 0);
    s.top = std::max<int64_t>(s.top, 0);
    s.right = std::min<int64_t>(s.right, src.width);
    s.bottom = std::min<int64_t>(s.bottom, src.height);
    p.srcW = s.right - s.left, p.srcH = s.bottom - s.top;
    // This test comes after the cut, so a larger surface or source rect is fine as long as the
    // part used stays below the limit.
    if (p.srcW <= 0 || p.srcH <= 0 || p.srcW >= kMaxSourceSide || p.srcH >= kMaxSourceSide) return Shape::Nothing;
    p.dstW = d.right - d.left, p.dstH = d.bottom - d.top;
    p.src = s;
    // The steps are derived from the cut source rect and the unclipped destination rect: what
    // remains of the source is spread over the whole destination extent.
    if (!PlanAxis(d.left, d.right, clip.left, clip.right, s.left, s.right, flipX, p.x, p.xStep, p.firstCol, p.count))
        return Shape::Nothing;
    if (!PlanAxis(d.top, d.bottom, clip.top, clip.bottom, s.top, s.bottom, flipY, p.y, p.yStep, p.firstRow, p.rows))
        return Shape::Nothing;
    return Shape::Scaled;
}

// MakePlan, with equal sizes blended unscaled at once: true when a scaled rect is left to draw,
// else false with the operation's result.
bool PlanScaled(const KestBlendSurface& dst, const KestRect64& clip, const KestRect64& d, const KestBlendSurface& src,
                const KestRect64& s, uint32_t mode, uint32_t opacity, bool dstAlpha, Plan& p, bool& result)
{
    int64_t ux = 0, uy = 0;
    KestRect64 us;
    // p is meaningful only when this ends in Scaled; in the other two cases the caller just
    // returns result.
    switch (MakePlan(dst, clip, d, src, s, p, ux, uy, us)) {
    case Shape::Nothing: result = false; return false;
    case Shape::Unscaled: result = KestBlendRectWide(dst, ux, uy, src, us, mode, opacity, dstAlpha); return false;
    case Shape::Scaled: break;
    }
    return true;
}

// Slot ids of the scaled dispatch: [mode][case], case = fade * 2 + alpha destination.
struct StretchSlotTable {
    Id nearest[16][4];
    Id bilinear[16][4];
    StretchSlotTable()
    {
        // Resolving slots by name is string work, which is why the table is built once and then
        // only indexed.
        auto at = [](const std::string& n) { return KestKernelSlotByName(n.c_str()); };
        for (int m = 0; m < 16; ++m) {
            const std::string n = "stretchNearest" + std::to_string(m);
            Id* s = nearest[m];
            // Id::Count marks a case without a kernel. Filling it in first leaves modes 4 to 10
            // and 13 empty, as no branch below assigns them.
            for (int i = 0; i < 4; ++i) s[i] = bilinear[m][i] = Id::Count;
            if (m == 0 || m == 2 || m == 11) {
                // These modes have separate kernels for destinations with and without alpha; the
                // branches below give both kinds the same one.
                s[0] = at(n + "FullClear"), s[1] = at(n + "FullSet"), s[2] = at(n + "FadeClear"), s[3] = at(n + "FadeSet");
            } else if (m == 1 || m == 15) {
                // At full opacity mode 15 shares the kernel of mode 1; they differ only when
                // fading.
                s[0] = s[1] = Id::stretchNearest1Full;
                s[2] = s[3] = at(m == 1 ? "stretchNearest1Fade" : "stretchNearest15Fade");
            } else if (m == 3 || m == 12 || m == 14) {
                s[0] = s[1] = at(n + "Full");
                s[2] = s[3] = at(n + "Fade");
            }
        }
        // Only cases 0 and 2, destinations without alpha, get a bilinear kernel. The odd cases
        // stay at Id::Count, and a filtered request for them is drawn with the nearest kernel.
        bilinear[0][0] = Id::stretchBilinear0Full, bilinear[0][2] = Id::stretchBilinear0Fade;
        bilinear[11][0] = Id::stretchBilinear11Full, bilinear[11][2] = Id::stretchBilinear11Fade;
    }
};

// Per channel (all four) a + floor((b - a) w / 256).
uint32_t Lerp(uint32_t a, uint32_t b, int32_t w)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const int32_t x = int32_t(a >> c & 0xFF), y = int32_t(b >> c & 0xFF);
        // The shift is arithmetic, so falling values round down as well: from 10 to 5 at w = 128,
        // -640 >> 8 is -3 and the result 7. For w from 0 to 256 the value stays between the two
        // inputs, so no channel spills into its neighbour.
        out |= uint32_t(x + (((y - x) * w) >> 8)) << c;
    }
    return out;
}

// How a pixel outside the bilinear kernel's reach is combined with the destination; the caller
// picks the one that goes with the kernel's mode and opacity.
enum class EdgeWrite { Store, Opacity, Premul, PremulOpacity };

// Exactly one of fn and fnOp is set; op is used only with fnOp.
void NearestRowLoop(const Plan& p, const KestBlendSurface& dst, const KestBlendSurface& src, KestNearestRowFn fn,
                    KestNearestRowOpacityFn fnOp, uint32_t op)
{
    const int64_t base = p.src.left;
    int64_t y = p.y;
    for (int32_t r = 0; r < p.rows; ++r, y += p.yStep) {
        uint32_t* d = KestBlendRowOf(dst, int64_t(p.firstRow) + r) + p.firstCol;
        const uint32_t* s = KestBlendRowOf(src, y >> 16) + base;
        // Shifting the row pointer and the position by the same number of columns leaves the
        // samples unchanged but makes the position small: 40000.5 in a rect starting at 40000
        // becomes 32768.
        const int32_t x = int32_t(p.x - base * kOne);
        if (fn) fn(d, p.count, s, x, int32_t(p.xStep));
        else fnOp(d, p.count, s, x, int32_t(p.xStep), op);
    }
}

// Centring of the bilinear walk: the samples sit symmetrically in the source extent.
int64_t Centre(int64_t pos, int64_t step, int64_t srcExtent, int64_t dstExtent)
{
    // With 2 source pixels onto 4 the step is 32768 and the shift -16384, so the samples lie at
    // -0.25, 0.25, 0.75 and 1.25, evenly around 0.5. Enlarging therefore starts left of the first
    // pixel, which BilinearRowLoop has to handle as an edge.
    if (step >= 0) return pos + (srcExtent * kOne - step * (dstExtent - 1) - kOne) / 2;
    return pos + step - (step * (dstExtent - 1) + srcExtent * kOne - kOne) / 2;
}

// Each row is split in up to three parts: pixels whose samples fall outside the bounds at either
// end are written here one by one, and the run between them goes to the kernel, which tests no
// bounds itself.
void BilinearRowLoop(const Plan& p, const KestBlendSurface& dst, const KestBlendSurface& src, const KestRect64& b,
                     KestBilinearRowFn fn, KestBilinearRowOpacityFn fnOp, uint32_t op, EdgeWrite edge)
{
    const int64_t base = p.src.left;
    const int64_t x0 = Centre(p.x, p.xStep, p.srcW, p.dstW);
    int64_t y = Centre(p.y, p.yStep, p.srcH, p.dstH);
    // The upper limit is the last column itself, not the one after it, because the kernel also
    // reads the right neighbour. With columns 0 to 3, position 2.99 reads columns 2 and 3, while
    // 3.0 would already read column 4.
    const int64_t lo = b.left * kOne, hi = (b.right - 1) * kOne;
    auto outside = [&](int64_t pos) { return pos < lo || pos >= hi; };
    for (int32_t r = 0; r < p.rows; ++r, y += p.yStep) {
        const int64_t j = y >> 16;
        // Above or below the bounds both pointers clamp to the same row: y = -0.25 gives j = -1
        // and row 0 twice, so the weight w no longer matters.
        const uint32_t* upper = KestBlendRowOf(src, std::clamp(j, b.top, b.bottom - 1));
        const uint32_t* lower = KestBlendRowOf(src, std::clamp(j + 1, b.top, b.bottom - 1));
        const int32_t w = int32_t((y >> 8) & 255);
        uint32_t* d = KestBlendRowOf(dst, int64_t(p.firstRow) + r) + p.firstCol;
        auto write = [&](int32_t i, int64_t pos) {
            // The column follows from the position, not from the end of the row being handled, so
            // mirrored rows, which begin at the right of the source, work too.
            const int64_t col = pos < lo ? b.left : b.right - 1;
            const uint32_t e = Lerp(upper[col], lower[col], w);
            switch (edge) {
            case EdgeWrite::Store: d[i] = e; break;
            case EdgeWrite::Opacity: d[i] = Lerp(d[i], e, int32_t(op)); break;
            case EdgeWrite::Premul: d[i] = KestCompositePremulKeepSrcAlpha(d[i], e); break;
            case EdgeWrite::PremulOpacity: d[i] = KestCompositePremulOpacity(e, op, d[i]); break;
            }
        };
        int32_t last = p.count - 1;
        // The right end goes first and the second loop stops at the reduced last. A row that lies
        // wholly outside is used up here, and no pixel is blended twice, which would show in every
        // mode that reads the destination.
        for (; last >= 0 && outside(x0 + last * p.xStep); --last) write(last, x0 + last * p.xStep);
        int32_t first = 0;
        for (; first <= last && outside(x0 + first * p.xStep); ++first) write(first, x0 + first * p.xStep);
        if (first > last) continue;
        // When the bounds are the whole surface, this can be negative: a sample a quarter pixel
        // left of the rect gives j = -1 in the kernel's arithmetic shift, which is the valid
        // column just before base.
        const int32_t x = int32_t(x0 + first * p.xStep - base * kOne);
        if (fn) fn(d + first, last - first + 1, upper + base, lower + base, uint32_t(w), x, int32_t(p.xStep));
        else fnOp(d + first, last - first + 1, upper + base, lower + base, uint32_t(w), x, int32_t(p.xStep), op);
    }
}

}  // namespace

KestStretchSlots KestStretchBlendRectSlots(uint32_t mode, uint32_t opacity, bool dstAlpha, uint32_t flags)
{
    // Built on the first call and shared by all later ones; the language makes that initialisation
    // thread-safe.
    static const StretchSlotTable table;
    KestStretchSlots out;
    if (mode > 15) return out;
    // Matches the column order of StretchSlotTable: opacity 128 onto a destination with alpha
    // gives 3, the fading alpha case.
    const int c = ((opacity & 0xFF) != 255 ? 2 : 0) + (dstAlpha ? 1 : 0);
    out.nearest = table.nearest[mode][c];
    if ((flags & KEST_STRETCH_FILTER_MASK) != 0) out.bilinear = table.bilinear[mode][c];
    return out;
}

bool KestStretchBlendRectWide(const KestBlendSurface& dst, const KestRect64& clip, const KestRect64& dstRect,
                              const KestBlendSurface& src, const KestRect64& srcRect, uint32_t mode,
                              uint32_t opacity, bool dstAlpha, uint32_t flags)
{
    Plan p;
    bool result = false;
    if (!PlanScaled(dst, clip, dstRect, src, srcRect, mode, opacity, dstAlpha, p, result)) return result;
    const uint32_t op = opacity & 0xFF;
    const KestStretchSlots slots = KestStretchBlendRectSlots(mode, op, dstAlpha, flags);
    if (slots.bilinear != Id::Count) {
        // The bounds decide where edge pixels begin. With the whole-source flag, samples at the
        // rim of the rect mix with the surface pixels around it; otherwise the rect's own border
        // column or row is repeated.
        const KestRect64 bounds = (flags & KEST_STRETCH_WHOLE_SOURCE) ? KestRect64{0, 0, src.width, src.height} : p.src;
        const bool premul = mode == 11;
        if (op == 255) {
            // The slot's function type depends on the opacity, so this test has to agree with the
            // one that chose the slot. If the lookup yields null, nothing is drawn and the result
            // is still true.
            if (auto fn = KestKernelSlotFn<KestBilinearRowFn>(slots.bilinear))
                BilinearRowLoop(p, dst, src, bounds, fn, nullptr, op, premul ? EdgeWrite::Premul : EdgeWrite::Store);
        } else if (auto fn = KestKernelSlotFn<KestBilinearRowOpacityFn>(slots.bilinear)) {
            BilinearRowLoop(p, dst, src, bounds, nullptr, fn, op,
                            premul ? EdgeWrite::PremulOpacity : EdgeWrite::Opacity);
        }
        return true;
    }
    // A mode without a kernel counts as handled: the result tells that there was a visible scaled
    // rect, not that pixels changed.
    if (slots.nearest == Id::Count) return true;
    const auto full = op == 255 ? KestKernelSlotFn<KestNearestRowFn>(slots.nearest) : nullptr;
    const auto fade = op != 255 ? KestKernelSlotFn<KestNearestRowOpacityFn>(slots.nearest) : nullptr;
    if (full || fade) NearestRowLoop(p, dst, src, full, fade, op);
    return true;
}

bool KestStretchBlendRect(const KestBlendSurface& dst, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                          int32_t clipBottom, int32_t dstLeft, int32_t dstTop, int32_t dstRight, int32_t dstBottom,
                          const KestBlendSurface& src, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                          int32_t srcBottom, uint32_t mode, uint32_t opacity, bool dstAlpha, uint32_t flags)
{
    // Widening to 64 bits before any arithmetic keeps differences such as right - left from
    // overflowing, even for extreme 32-bit edges.
    return KestStretchBlendRectWide(dst, KestRect64{clipLeft, clipTop, clipRight, clipBottom},
                                    KestRect64{dstLeft, dstTop, dstRight, dstBottom}, src,
                                    KestRect64{srcLeft, srcTop, srcRight, srcBottom}, mode, opacity, dstAlpha, flags);
}

// Draws a scaled rect with the kernels of the unscaled blend: each row is first sampled to its
// final width in a scratch row, then blended as if it were an ordinary source row.
bool KestGatherBlendRect(const KestBlendSurface& dst, const KestRect64& clip, const KestRect64& dstRect,
                         const KestBlendSurface& src, const KestRect64& srcRect, uint32_t mode, uint32_t opacity,
                         bool dstAlpha)
{
    const uint32_t op = opacity & 0xFF;
    if (op == 0) return false;
    Plan p;
    bool result = false;
    if (!PlanScaled(dst, clip, dstRect, src, srcRect, mode, opacity, dstAlpha, p, result)) return result;
    // This case overwrites the destination with the samples, so a plain copy replaces the kernel
    // and a missing slot function does not matter.
    const bool copy = op == 255 && mode == 0 && !dstAlpha;
    const Id slot = KestBlendRectSlot(mode, op, dstAlpha);
    const auto full = op == 255 ? KestKernelSlotFn<KestBlendRowFn>(slot) : nullptr;
    const auto fade = op != 255 ? KestKernelSlotFn<KestBlendRowOpacityFn>(slot) : nullptr;
    if (!copy && !full && !fade) return true;
    // Rows already blended must not feed later samples: gather from a copy when the source rect
    // and the destination rows share pixels.
    KestBlendSurface from = src;
    int64_t originX = 0, originY = 0;
    std::vector<uint32_t> held, scratch;
    const int32_t sx = int32_t(p.src.left), sy = int32_t(p.src.top), sw = int32_t(p.srcW), sh = int32_t(p.srcH);
    const auto* dstFirst = reinterpret_cast<const uint8_t*>(KestBlendRowOf(dst, p.firstRow));
    const auto* dstEnd = reinterpret_cast<const uint8_t*>(KestBlendRowOf(dst, int64_t(p.firstRow) + p.rows));
    const auto* srcFirst = reinterpret_cast<const uint8_t*>(KestBlendRowOf(src, sy));
    const auto* srcEnd = reinterpret_cast<const uint8_t*>(KestBlendRowOf(src, int64_t(sy) + sh));
    // Half-open byte ranges of whole rows are compared, so rects side by side in the same rows
    // also count as overlapping. That costs a copy but not correctness.
    if (dstFirst < srcEnd && srcFirst < dstEnd) {
        if (!KestCopySourceRect(src, sx, sy, sw, sh, held, from)) return true;
        // The copy begins at the rect's corner, so absolute source positions must be reduced by
        // this origin. Without a copy the origin stays 0 and the same expressions address the
        // surface directly.
        originX = sx, originY = sy;
    }
    try {
        // One row is enough, as it is refilled for each destination row. If the memory can't be
        // had, the function returns before any pixel is written.
        scratch.resize(size_t(p.count));
    } catch (const std::bad_alloc&) {
        return true;
    }
    const KestNearestGatherRowFn gather = KestBlitRows.nearestGather.fn;  // the same samples, faster
    int64_t y = p.y;
    for (int32_t r = 0; r < p.rows; ++r, y += p.yStep) {
        const uint32_t* s = KestBlendRowOf(from, (y >> 16) - originY);
        if (gather) {
            gather(scratch.data(), p.count, s, p.x - originX * kOne, p.xStep);
        } else {
            int64_t x = p.x;
            // Subtracting the origin after the shift picks the same pixel as the gather call's
            // reduced start position, because the origin is a whole number of pixels.
            for (int32_t i = 0; i < p.count; ++i, x += p.xStep) scratch[size_t(i)] = s[(x >> 16) - originX];
        }
        uint32_t* d = KestBlendRowOf(dst, int64_t(p.firstRow) + r) + p.firstCol;
        // The scratch row holds exactly p.count samples in destination order, mirroring included,
        // so all three ways of writing it run forwards.
        if (copy) std::memcpy(d, scratch.data(), size_t(p.count) * 4);
        else if (full) full(d, scratch.data(), p.count);
        else fade(d, scratch.data(), p.count, op);
    }
    return true;
}
