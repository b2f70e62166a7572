// The fast affine rows (nearest for modes 0, 1, 2, 3, 11, 12, 14 and 15, bilinear for modes 0
// and 11, plain kernels and MMX variants), written once over a vector type V. Included only by
// pixel/affine_kernels_sse2.cpp and pixel/affine_kernels_avx2.cpp inside their target regions;
// the references are pixel/affine_kernels.cpp.
//
// The positions advance in 32-bit wrap-around and their integer parts are arithmetic, as the
// references take them; the source is addressed in pixels, pitch / 4 to a row (a row whose pitch
// is not a whole number of pixels goes to the reference). The samples are combined by the
// unscaled modes' fast formulas (pixel/blend_kernels_simd.h). The plain bilinear weights reach
// 256 (the expanded 255), so those lerps take the whole 24-bit product of a lane.
#pragma once
#include <cstddef>

#include "pixel/affine_kernels.h"
#include "pixel/stretch_kernels_simd.h"

namespace {

// d + floor((x - d) w / 256) for w 0..256 in each lane: the product's middle 16 bits.
template <class V>
inline typename V::R Lerp256(typename V::R d, typename V::R x, typename V::R w)
{
    const typename V::R e = V::Sub16(x, d);
    const typename V::R lo = V::Mullo16(e, w), hi = V::MulhiS16(e, w);
    return V::Add16(d, V::Or(V::template Sll16<8>(hi), V::template Srl16<8>(lo)));
}

struct AffineWalk {
    const uint32_t* src;
    int32_t x, y, xStep, yStep, pitch;
};

// Runs body(xs, ys, d) -> new d over a destination row with the position vectors; the last few
// pixels through a small buffer, their lanes beyond the row given the first position (its
// sample is read, never stored).
template <class V, class Body>
inline void AffineRows(uint32_t* dst, int32_t count, const AffineWalk& w, Body body)
{
    using R = typename V::R;
    R xs = FirstPositions<V>(w.x, w.xStep), ys = FirstPositions<V>(w.y, w.yStep);
    const R ax = V::Set32(uint32_t(w.xStep) * uint32_t(V::kN)), ay = V::Set32(uint32_t(w.yStep) * uint32_t(V::kN));
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN, xs = V::Add32(xs, ax), ys = V::Add32(ys, ay))
        V::Store(dst + i, body(xs, ys, V::Load(dst + i)));
    if (i >= count) return;
    uint32_t d[V::kN] = {}, px[V::kN], py[V::kN];
    const int32_t rest = count - i;
    for (int32_t k = 0; k < V::kN; ++k) {
        const uint32_t n = uint32_t(k < rest ? i + k : 0);
        px[k] = uint32_t(w.x) + n * uint32_t(w.xStep);
        py[k] = uint32_t(w.y) + n * uint32_t(w.yStep);
        if (k < rest) d[k] = dst[i + k];
    }
    V::Store(d, body(V::Load(px), V::Load(py), V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

// The source pixel dx columns right of and dy rows below each position (byte offset pitch
// (y >> 16) + 4 (x >> 16), arithmetic). With a pitch of whole pixels the pixel index fits 32
// bits for any picture below 2 GiB and the pixels are gathered; otherwise read one by one.
template <class V>
inline typename V::R AffineFetch(const AffineWalk& w, typename V::R xs, typename V::R ys, int32_t dx, int32_t dy)
{
    if (w.pitch % 4 == 0) {
        const int32_t row = w.pitch / 4;
        const typename V::R index = V::Add32(V::Mullo32(V::template Sra32<16>(ys), V::Set32(uint32_t(row))),
                                             V::template Sra32<16>(xs));
        return V::Gather32(w.src + dx + ptrdiff_t(dy) * row, index);
    }
    uint32_t px[V::kN], py[V::kN], out[V::kN];
    V::Store(px, xs);
    V::Store(py, ys);
    const auto* base = reinterpret_cast<const uint8_t*>(w.src);
    for (int32_t k = 0; k < V::kN; ++k) {
        const ptrdiff_t row = (int32_t(py[k]) >> 16) + dy, column = (int32_t(px[k]) >> 16) + dx;
        const ptrdiff_t offset = ptrdiff_t(w.pitch) * row + 4 * column;
        __builtin_memcpy(&out[k], base + offset, 4);
    }
    return V::Load(out);
}

template <class V, class Combine>
inline void AffineNearest(uint32_t* dst, int32_t count, const AffineWalk& w, Combine f)
{
    using R = typename V::R;
    AffineRows<V>(dst, count, w, [&](R xs, R ys, R d) { return f(AffineFetch<V>(w, xs, ys, 0, 0), d); });
}

// The bilinear sample of the four pixels around each position: the columns lerped by wx, the
// rows by e(gy). Plain: wx = e(gx); MMX: wx = gx.
template <class V, bool Mmx, class Combine>
inline void AffineBilinear(uint32_t* dst, int32_t count, const AffineWalk& w, Combine f)
{
    using R = typename V::R;
    const R m = V::Set32(0xFF);
    const auto expand = [](R g) { return V::Add32(g, V::template Srl32<7>(g)); };
    AffineRows<V>(dst, count, w, [&](R xs, R ys, R d) {
        const R p0 = AffineFetch<V>(w, xs, ys, 0, 0), p1 = AffineFetch<V>(w, xs, ys, 1, 0);
        const R q0 = AffineFetch<V>(w, xs, ys, 0, 1), q1 = AffineFetch<V>(w, xs, ys, 1, 1);
        const R gx = V::And(V::template Srl32<8>(xs), m), gy = V::And(V::template Srl32<8>(ys), m);
        R xLo, xHi, yLo, yHi;
        Spread<V>(Mmx ? gx : expand(gx), xLo, xHi);
        Spread<V>(expand(gy), yLo, yHi);
        const R upper = Halves<V>(p1, p0, [&](R v, R u, int h) { return Lerp256<V>(u, v, h ? xHi : xLo); });
        const R lower = Halves<V>(q1, q0, [&](R v, R u, int h) { return Lerp256<V>(u, v, h ? xHi : xLo); });
        const R sample = Halves<V>(lower, upper, [&](R v, R u, int h) { return Lerp256<V>(u, v, h ? yHi : yLo); });
        return f(sample, d);
    });
}

template <class V, uint32_t Mode, bool Set>
void AffineNearestFull(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                       int32_t yStep, int32_t pitch)
{
    using R = typename V::R;
    AffineNearest<V>(dst, count, {src, x, y, xStep, yStep, pitch},
                     [](R s, R d) { return BlendPixels<V, Mode, false, Set>(s, d, 255); });
}

template <class V, uint32_t Mode, bool Set>
void AffineNearestFade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                       int32_t yStep, int32_t pitch, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    AffineNearest<V>(dst, count, {src, x, y, xStep, yStep, pitch},
                     [o](R s, R d) { return BlendPixels<V, Mode, true, Set>(s, d, o); });
}

template <class V>
void AffineNearest0FadeClearMmx(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                                int32_t yStep, int32_t pitch, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    AffineNearest<V>(dst, count, {src, x, y, xStep, yStep, pitch},
                     [o](R s, R d) { return VariantPixels<V, 0, true>(s, d, o); });
}

template <class V, bool Mmx>
void AffineBilinear0Full(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                         int32_t yStep, int32_t pitch)
{
    using R = typename V::R;
    AffineBilinear<V, Mmx>(dst, count, {src, x, y, xStep, yStep, pitch}, [](R v, R) { return v; });
}

template <class V, bool Mmx>
void AffineBilinear0Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                         int32_t yStep, int32_t pitch, uint32_t opacity)
{
    using R = typename V::R;
    const R e = V::Set16(uint16_t((opacity & 0xFF) + ((opacity & 0xFF) >> 7)));
    AffineBilinear<V, Mmx>(dst, count, {src, x, y, xStep, yStep, pitch}, [e](R v, R d) {
        return Halves<V>(v, d, [&](R vv, R dv, int) { return Lerp256<V>(dv, vv, e); });
    });
}

template <class V, bool Mmx>
void AffineBilinear11Full(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                          int32_t yStep, int32_t pitch)
{
    using R = typename V::R;
    AffineBilinear<V, Mmx>(dst, count, {src, x, y, xStep, yStep, pitch}, [](R v, R d) {
        if constexpr (Mmx) return VariantPixels<V, 11, true>(v, d, 255);
        else return BlendPixels<V, 11, false, false>(v, d, 255);
    });
}

// Below 255 the plain kernel scales the sample by the expanded opacity.
template <class V, bool Mmx>
void AffineBilinear11Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                          int32_t yStep, int32_t pitch, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    AffineBilinear<V, Mmx>(dst, count, {src, x, y, xStep, yStep, pitch}, [o](R v, R d) {
        if constexpr (Mmx) return VariantPixels<V, 11, true>(v, d, o);
        else return BlendPixels<V, 11, true, false>(v, d, o + (o >> 7));
    });
}

// Every fast affine row of one vector type, for the level's constant table.
template <class V>
constexpr KestAffineRowSet MakeAffineRowSet()
{
    KestAffineRowSet t{};
    KestAffineRowFns& p = t.plain;
    p.affineNearest0FullClear = &AffineNearestFull<V, 0, false>;
    p.affineNearest0FullSet = &AffineNearestFull<V, 0, true>;
    p.affineNearest0FadeClear = &AffineNearestFade<V, 0, false>;
    p.affineNearest0FadeSet = &AffineNearestFade<V, 0, true>;
    p.affineBilinear0Full = &AffineBilinear0Full<V, false>;
    p.affineBilinear0Fade = &AffineBilinear0Fade<V, false>;
    p.affineNearest1Full = &AffineNearestFull<V, 1, false>;
    p.affineNearest1Fade = &AffineNearestFade<V, 1, false>;
    p.affineNearest2FullClear = &AffineNearestFull<V, 2, false>;
    p.affineNearest2FullSet = &AffineNearestFull<V, 2, true>;
    p.affineNearest2FadeClear = &AffineNearestFade<V, 2, false>;
    p.affineNearest2FadeSet = &AffineNearestFade<V, 2, true>;
    p.affineNearest3Full = &AffineNearestFull<V, 3, false>;
    p.affineNearest3Fade = &AffineNearestFade<V, 3, false>;
    p.affineNearest11FullClear = &AffineNearestFull<V, 11, false>;
    p.affineNearest11FullSet = &AffineNearestFull<V, 11, true>;
    p.affineNearest11FadeClear = &AffineNearestFade<V, 11, false>;
    p.affineNearest11FadeSet = &AffineNearestFade<V, 11, true>;
    p.affineBilinear11Full = &AffineBilinear11Full<V, false>;
    p.affineBilinear11Fade = &AffineBilinear11Fade<V, false>;
    p.affineNearest12Full = &AffineNearestFull<V, 12, false>;
    p.affineNearest12Fade = &AffineNearestFade<V, 12, false>;
    p.affineNearest14Full = &AffineNearestFull<V, 14, false>;
    p.affineNearest14Fade = &AffineNearestFade<V, 14, false>;
    p.affineNearest15Fade = &AffineNearestFade<V, 15, false>;
    KestAffineRowFns& v = t.variant;
    v.affineNearest0FadeClear = &AffineNearest0FadeClearMmx<V>;
    v.affineBilinear0Full = &AffineBilinear0Full<V, true>;
    v.affineBilinear0Fade = &AffineBilinear0Fade<V, true>;
    v.affineBilinear11Full = &AffineBilinear11Full<V, true>;
    v.affineBilinear11Fade = &AffineBilinear11Fade<V, true>;
    return t;
}

}  // namespace
