// The fast stretch rows (nearest for modes 0, 1, 2, 3, 11, 12, 14 and 15, bilinear for modes 0
// and 11, plain kernels and MMX variants) and the row average, written once over a vector type
// V. Included only by pixel/stretch_kernels_sse2.cpp and pixel/stretch_kernels_avx2.cpp inside
// their target regions; the references are pixel/stretch_kernels.cpp.
//
// The samples are gathered at the positions x + i step in 32-bit wrap-around with an arithmetic
// shift, as the references take them, and combined with the destination by the unscaled modes'
// fast formulas (pixel/blend_kernels_simd.h). Every lerp is per channel u + floor((v - u) w /
// 256), which the packed and the byte-by-byte references both compute; a weight of 256 (the
// expanded 255) gives v and is taken per row.
#pragma once
#include "pixel/blend_kernels_simd.h"
#include "pixel/stretch_kernels.h"

namespace {

// The positions of the first V::kN pixels: x + k step.
template <class V>
inline typename V::R FirstPositions(int32_t x, int32_t step)
{
    const uint32_t lanes[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    return V::Add32(V::Set32(uint32_t(x)), V::Mullo32(V::Load(lanes), V::Set32(uint32_t(step))));
}

// Runs body(positions, d) -> new d over a destination row; the last few pixels go through a
// small buffer, with sample(position) read one by one for them (body gets them in `tail`).
template <class V, class Body, class Tail>
inline void PositionRows(uint32_t* dst, int32_t count, int32_t x, int32_t step, Body body, Tail tail)
{
    using R = typename V::R;
    R pos = FirstPositions<V>(x, step);
    const R advance = V::Set32(uint32_t(step) * uint32_t(V::kN));
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN, pos = V::Add32(pos, advance)) V::Store(dst + i, body(pos, V::Load(dst + i)));
    if (i >= count) return;
    uint32_t d[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) d[k] = dst[i + k];
    V::Store(d, tail(uint32_t(x) + uint32_t(i) * uint32_t(step), rest, V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

// The nearest samples of the last `rest` pixels from position p, one by one; the rest zero.
template <class V>
inline typename V::R NearestTail(const uint32_t* src, uint32_t p, int32_t rest, int32_t step)
{
    uint32_t s[V::kN] = {};
    for (int32_t k = 0; k < rest; ++k, p += uint32_t(step)) s[k] = src[int32_t(p) >> 16];
    return V::Load(s);
}

template <class V, class Combine>
inline void NearestRow(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, Combine f)
{
    using R = typename V::R;
    PositionRows<V>(
        dst, count, x, step, [&](R pos, R d) { return f(V::Gather32(src, V::template Sra32<16>(pos)), d); },
        [&](uint32_t p, int32_t rest, R d) { return f(NearestTail<V>(src, p, rest, step), d); });
}

template <class V, uint32_t Mode, bool Set>
void StretchNearestFull(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step)
{
    using R = typename V::R;
    NearestRow<V>(dst, count, src, x, step, [](R s, R d) { return BlendPixels<V, Mode, false, Set>(s, d, 255); });
}

template <class V, uint32_t Mode, bool Set>
void StretchNearestFade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    NearestRow<V>(dst, count, src, x, step, [o](R s, R d) { return BlendPixels<V, Mode, true, Set>(s, d, o); });
}

// Mode 1 below 255: the unscaled mode 3 at o' = o + 1 above 128.
template <class V>
void StretchNearest1Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF, o1 = o > 128 ? o + 1 : o;
    NearestRow<V>(dst, count, src, x, step, [o1](R s, R d) { return BlendPixels<V, 3, true, false>(s, d, o1); });
}

template <class V, uint32_t Mode>
void StretchNearestVariantFull(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step)
{
    using R = typename V::R;
    // Mode 11: the variant's sum without scaling is its opacity form at 255 (o + (o >> 7) = 256).
    constexpr bool fade = Mode == 11;
    NearestRow<V>(dst, count, src, x, step, [](R s, R d) { return VariantPixels<V, Mode, fade>(s, d, 255); });
}

template <class V, uint32_t Mode>
void StretchNearestVariantFade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step,
                               uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    NearestRow<V>(dst, count, src, x, step, [o](R s, R d) { return VariantPixels<V, Mode, true>(s, d, o); });
}

// The bilinear sample at the positions: the two neighbours of each row lerped by the position's
// fraction gx, then the rows by e (0..256).
template <class V>
inline typename V::R BilinearSample(typename V::R u0, typename V::R u1, typename V::R l0, typename V::R l1,
                                    typename V::R pos, uint32_t e)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R gx = V::And(V::template Srl32<8>(pos), V::Set32(0xFF));
    R gLo, gHi;
    Spread<V>(gx, gLo, gHi);
    const R upper = Halves<V>(u1, u0, [&](R v, R u, int h) { return L::Lerp(u, v, h ? gHi : gLo); });
    const R lower = Halves<V>(l1, l0, [&](R v, R u, int h) { return L::Lerp(u, v, h ? gHi : gLo); });
    if (e == 256) return lower;
    const R ec = L::C(uint16_t(e));
    return Halves<V>(lower, upper, [&](R v, R u, int) { return L::Lerp(u, v, ec); });
}

template <class V>
inline typename V::R BilinearTail(const uint32_t* upper, const uint32_t* lower, uint32_t p, int32_t rest, int32_t step,
                                  uint32_t e)
{
    uint32_t u0[V::kN] = {}, u1[V::kN] = {}, l0[V::kN] = {}, l1[V::kN] = {}, pos[V::kN] = {};
    for (int32_t k = 0; k < rest; ++k, p += uint32_t(step)) {
        const int32_t j = int32_t(p) >> 16;
        u0[k] = upper[j], u1[k] = upper[j + 1], l0[k] = lower[j], l1[k] = lower[j + 1], pos[k] = p;
    }
    return BilinearSample<V>(V::Load(u0), V::Load(u1), V::Load(l0), V::Load(l1), V::Load(pos), e);
}

template <class V, class Combine>
inline void BilinearRow(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy,
                        int32_t x, int32_t step, Combine f)
{
    using R = typename V::R;
    const uint32_t e = (wy & 255) + ((wy & 255) >> 7);
    PositionRows<V>(
        dst, count, x, step,
        [&](R pos, R d) {
            const R j = V::template Sra32<16>(pos);
            return f(BilinearSample<V>(V::Gather32(upper, j), V::Gather32(upper + 1, j), V::Gather32(lower, j),
                                       V::Gather32(lower + 1, j), pos, e),
                     d);
        },
        [&](uint32_t p, int32_t rest, R d) { return f(BilinearTail<V>(upper, lower, p, rest, step, e), d); });
}

template <class V>
void StretchBilinear0Full(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy,
                          int32_t x, int32_t step)
{
    using R = typename V::R;
    BilinearRow<V>(dst, count, upper, lower, wy, x, step, [](R v, R) { return v; });
}

template <class V>
void StretchBilinear0Fade(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy,
                          int32_t x, int32_t step, uint32_t opacity)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const uint32_t e = (opacity & 255) + ((opacity & 255) >> 7);
    const R ec = L::C(uint16_t(e));
    BilinearRow<V>(dst, count, upper, lower, wy, x, step, [e, ec](R v, R d) {
        if (e == 256) return v;
        return Halves<V>(v, d, [&](R vv, R dv, int) { return L::Lerp(dv, vv, ec); });
    });
}

template <class V, bool Mmx>
void StretchBilinear11Full(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy,
                           int32_t x, int32_t step)
{
    using R = typename V::R;
    BilinearRow<V>(dst, count, upper, lower, wy, x, step, [](R v, R d) {
        if constexpr (Mmx) return VariantPixels<V, 11, true>(v, d, 255);
        else return BlendPixels<V, 11, false, false>(v, d, 255);
    });
}

template <class V, bool Mmx>
void StretchBilinear11Fade(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy,
                           int32_t x, int32_t step, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    BilinearRow<V>(dst, count, upper, lower, wy, x, step, [o](R v, R d) {
        if constexpr (Mmx) return VariantPixels<V, 11, true>(v, d, o);
        else return BlendPixels<V, 11, true, false>(v, d, o);
    });
}

// The byte-wise floor average ((p ^ q) >> 1 & 0x7F) + (p & q).
template <class V>
void AverageRowsFast(uint32_t* dst, int32_t count, const uint32_t* a, const uint32_t* b)
{
    using R = typename V::R;
    int32_t i = 0;
    const R m = V::Set32(0x7F7F7F7Fu);
    const auto avg = [&](R p, R q) {
        const R x = V::AndNot(V::And(p, q), V::Or(p, q));  // p ^ q
        return V::Add32(V::And(V::template Srl32<1>(x), m), V::And(p, q));
    };
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, avg(V::Load(a + i), V::Load(b + i)));
    for (; i < count; ++i) dst[i] = (((a[i] ^ b[i]) >> 1) & 0x7F7F7F7Fu) + (a[i] & b[i]);
}

// Every fast stretch row of one vector type, for the level's constant table.
template <class V>
constexpr KestStretchRowSet MakeStretchRowSet()
{
    KestStretchRowSet t{};
    KestStretchRowFns& p = t.plain;
    p.stretchNearest0FullClear = &StretchNearestFull<V, 0, false>;
    p.stretchNearest0FullSet = &StretchNearestFull<V, 0, true>;
    p.stretchNearest0FadeClear = &StretchNearestFade<V, 0, false>;
    p.stretchNearest0FadeSet = &StretchNearestFade<V, 0, true>;
    p.stretchBilinear0Full = &StretchBilinear0Full<V>;
    p.stretchBilinear0Fade = &StretchBilinear0Fade<V>;
    p.stretchNearest1Full = &StretchNearestFull<V, 1, false>;
    p.stretchNearest1Fade = &StretchNearest1Fade<V>;
    p.stretchNearest2FullClear = &StretchNearestFull<V, 2, false>;
    p.stretchNearest2FullSet = &StretchNearestFull<V, 2, true>;
    p.stretchNearest2FadeClear = &StretchNearestFade<V, 2, false>;
    p.stretchNearest2FadeSet = &StretchNearestFade<V, 2, true>;
    p.stretchNearest3Full = &StretchNearestFull<V, 3, false>;
    p.stretchNearest3Fade = &StretchNearestFade<V, 3, false>;
    p.stretchNearest11FullClear = &StretchNearestFull<V, 11, false>;
    p.stretchNearest11FullSet = &StretchNearestFull<V, 11, true>;
    p.stretchNearest11FadeClear = &StretchNearestFade<V, 11, false>;
    p.stretchNearest11FadeSet = &StretchNearestFade<V, 11, true>;
    p.stretchBilinear11Full = &StretchBilinear11Full<V, false>;
    p.stretchBilinear11Fade = &StretchBilinear11Fade<V, false>;
    p.stretchNearest12Full = &StretchNearestFull<V, 12, false>;
    p.stretchNearest12Fade = &StretchNearestFade<V, 12, false>;
    p.stretchNearest14Full = &StretchNearestFull<V, 14, false>;
    p.stretchNearest14Fade = &StretchNearestFade<V, 14, false>;
    p.stretchNearest15Fade = &StretchNearestFade<V, 15, false>;
    p.averageRows = &AverageRowsFast<V>;
    KestStretchRowFns& v = t.variant;
    v.stretchNearest0FadeClear = &StretchNearestVariantFade<V, 0>;
    v.stretchNearest2FullClear = &StretchNearestVariantFull<V, 2>;
    v.stretchNearest11FullClear = &StretchNearestVariantFull<V, 11>;
    v.stretchBilinear0Full = &StretchBilinear0Full<V>;
    v.stretchBilinear0Fade = &StretchBilinear0Fade<V>;
    v.stretchBilinear11Full = &StretchBilinear11Full<V, true>;
    v.stretchBilinear11Fade = &StretchBilinear11Fade<V, true>;
    return t;
}

}  // namespace
