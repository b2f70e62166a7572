// The fast rows of blend modes 0-15 (the plain kernels of every slot, and the two-pixel variants
// that work pixel by pixel), written once over a vector type V (pixel/simd_v128.h,
// pixel/simd_v256.h). Included only by pixel/blend_kernels_sse2.cpp and
// pixel/blend_kernels_avx2.cpp inside their target regions (and by the stretch rows' files);
// the references are
// pixel/blend_kernels.cpp, pixel/blend_pixel.h and pixel/blend_kernels_variant.cpp.
//
// Exactness. Every byte is computed in a 16-bit lane (the alpha byte as a fourth channel):
// - a lerp d + floor((x - d) w / 256), w 0..255, is the high half of 2 (x - d) times 128 w;
// - products of two bytes and of a byte with a weight up to 256 fit an unsigned 16-bit lane,
//   so (a b) >> 8 is the low product shifted;
// - the alpha-over tables of modes 1 and 3 are read for every pixel (a gather with AVX2, byte by
//   byte with SSE2); the reciprocals of mode 7 are computed (DodgePixels), the product taken in
//   32-bit lanes.
#pragma once
#include "pixel/blend_kernels.h"
#include "pixel/blend_pixel.h"
#include "pixel/composite_tables.h"
#include "pixel/copy_rows.h"
#include "pixel/kernel_table.h"
#include "pixel/simd_rows.h"

namespace {

template <class V>
struct BlendLanes {
    using R = typename V::R;
    static R C(uint16_t v) { return V::Set16(v); }
    // (a b) >> 8 for a, b with a b below 65536.
    static R Mul8(R a, R b) { return V::template Srl16<8>(V::Mullo16(a, b)); }
    static R Inv(R a) { return V::Sub16(C(255), a); }
    static R Lerp(R d, R x, R w)
    {
        const R e = V::Sub16(x, d);
        return V::Add16(d, V::MulhiS16(V::Add16(e, e), V::template Sll16<7>(w)));
    }
    static R Alpha(R p) { return V::Lane3Of4x16(p); }
    // The alpha lane of every pixel.
    static R AlphaLanes() { return V::Set64(0xFFFF000000000000ull); }
    static R AddSat(R a, R b) { return V::Min16(V::Add16(a, b), C(255)); }
    // a + b - ((a b) >> 8), 256 becoming 255.
    static R Union(R a, R b)
    {
        const R u = V::Sub16(V::Add16(a, b), Mul8(a, b));
        return V::Sub16(u, V::template Srl16<8>(u));
    }
    // Premultiplied s over d: s + ((d (255 - sA)) >> 8), saturated.
    static R PremulColour(R s, R d) { return AddSat(s, Mul8(d, Inv(Alpha(s)))); }
};

// f(s, d, half) on the 16-bit halves of two pixel vectors, packed back.
template <class V, class F>
inline typename V::R Halves(typename V::R s, typename V::R d, F f)
{
    const typename V::R z = V::Zero();
    return V::PackUs16(f(V::UnpackLo8(s, z), V::UnpackLo8(d, z), 0), f(V::UnpackHi8(s, z), V::UnpackHi8(d, z), 1));
}

// Alpha-over of s on d by the weight a (32-bit lanes): colour L(d, s, W[a][dA]), alpha
// U[a][dA] (the unscaled mode 3, and mode 1 below 255).
template <class V>
inline typename V::R AlphaCompositePixels(typename V::R s, typename V::R d, typename V::R a)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R index = V::Or(V::template Sll32<8>(a), V::template Srl32<24>(d));
    const R w = V::LookupBytes(KestAlphaOverWeightTable, index);
    const R u = V::LookupBytes(KestAlphaUnionTable, index);
    R wLo, wHi;
    Spread<V>(w, wLo, wHi);
    const R colour = Halves<V>(s, d, [&](R sv, R dv, int h) { return L::Lerp(dv, sv, h ? wHi : wLo); });
    return V::Or(V::And(colour, V::Set32(0x00FFFFFFu)), V::template Sll32<24>(u));
}

// min(255, (d * R[255 - t]) >> 8) per colour byte, R the reciprocal table trunc(65536 / k),
// 65536 at 0 (mode 7). The entry is computed: 65536 and k are exact in single precision and a
// non-integer quotient lies at least 1/k from an integer, far beyond its rounding, so the
// truncated quotient is the entry (the differential tests compare every pair of bytes).
template <class V>
inline typename V::R DodgePixels(typename V::R d, typename V::R t)
{
    using R = typename V::R;
    const R m = V::Set32(0xFF), k255 = V::Set32(255), n = V::Set32(65536);
    R out = V::Zero();
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        const R a = V::And(V::Srl32Var(d, shift), m);
        const R k = V::Sub32(k255, V::And(V::Srl32Var(t, shift), m));
        const R v = V::template Srl32<8>(V::Mullo32(a, V::DivTrunc32(n, k)));
        out = V::Or(out, V::Sll32Var(V::Select(V::CmpGt32(v, k255), k255, v), shift));
    }
    return out;
}

// One vector of a plain blend row: destination d, source s, opacity o (used when Fade).
template <class V, uint32_t Mode, bool Fade, bool Set>
inline typename V::R BlendPixels(typename V::R s, typename V::R d, uint32_t o)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R alpha = V::Set32(0xFF000000u), colour = V::Set32(0x00FFFFFFu);
    const R keep = Set ? V::And(d, alpha) : V::Zero();
    const R oc = L::C(uint16_t(o));
    const auto colourOf = [&](R v) { return V::And(v, colour); };
    if constexpr (Mode == 0) {
        if constexpr (Fade) {
            return V::Or(colourOf(Halves<V>(s, d, [&](R sv, R dv, int) { return L::Lerp(dv, sv, oc); })), keep);
        } else {
            return Set ? V::Or(keep, colourOf(s)) : s;
        }
    } else if constexpr (Mode == 1) {
        if constexpr (Fade) return AlphaCompositePixels<V>(s, d, V::Set32(o));
        else return V::Or(s, alpha);
    } else if constexpr (Mode == 2) {
        const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
            const R w = Fade ? L::Mul8(oc, L::Alpha(sv)) : L::Alpha(sv);
            return L::Lerp(dv, sv, w);
        });
        return V::Or(colourOf(r), keep);
    } else if constexpr (Mode == 3) {
        R a = V::template Srl32<24>(s);
        if constexpr (Fade) a = V::template Srl32<8>(V::Mullo16(a, V::Set32(o)));
        return AlphaCompositePixels<V>(s, d, a);
    } else if constexpr (Mode == 4) {
        if constexpr (Fade) {
            const R t = Halves<V>(s, d, [&](R sv, R, int) { return L::Mul8(sv, oc); });
            return V::Or(V::AddSatU8(colourOf(d), colourOf(t)), V::And(d, alpha));
        } else {
            return Set ? V::Or(colourOf(V::AddSatU8(d, s)), keep) : V::AddSatU8(d, s);
        }
    } else if constexpr (Mode == 5) {
        const R ones = V::Set32(0xFFFFFFFFu);
        if constexpr (Fade) {
            const R t = Halves<V>(s, d, [&](R sv, R, int) { return L::Inv(L::Mul8(L::Inv(sv), oc)); });
            return V::Or(colourOf(V::SubSatU8(d, V::AndNot(t, ones))), V::And(d, alpha));
        } else {
            const R b = V::SubSatU8(d, V::AndNot(s, ones));
            return Set ? V::Or(colourOf(b), keep) : b;
        }
    } else if constexpr (Mode == 6) {
        const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
            const R t = Fade ? L::Inv(L::Mul8(L::Inv(sv), oc)) : sv;
            return L::Mul8(dv, t);
        });
        return V::Or(colourOf(r), keep);
    } else if constexpr (Mode == 7) {
        R t = s;
        if constexpr (Fade) t = Halves<V>(s, d, [&](R sv, R, int) { return L::Mul8(sv, oc); });
        return V::Or(DodgePixels<V>(d, t), keep);
    } else if constexpr (Mode == 8 || Mode == 9) {
        const R m = Mode == 8 ? V::MinU8(d, s) : V::MaxU8(d, s);
        if constexpr (Fade) {
            return V::Or(colourOf(Halves<V>(m, d, [&](R mv, R dv, int) { return L::Lerp(dv, mv, oc); })), keep);
        } else {
            return Set ? V::Or(colourOf(m), keep) : m;
        }
    } else if constexpr (Mode == 10) {
        const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
            const R t = Fade ? L::Mul8(sv, oc) : sv;
            return L::Inv(L::Mul8(L::Inv(dv), L::Inv(t)));
        });
        return V::Or(colourOf(r), Set ? keep : alpha);
    } else if constexpr (Mode == 11) {
        if constexpr (Fade) {
            // s scaled in all four bytes, then over d with the scaled alpha.
            const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
                const R t = L::Mul8(sv, oc);
                return V::Select(L::AlphaLanes(), t, L::PremulColour(t, dv));
            });
            return Set ? V::Or(colourOf(r), keep) : r;
        } else {
            const R r = Halves<V>(s, d, [&](R sv, R dv, int) { return L::PremulColour(sv, dv); });
            return V::Or(colourOf(r), V::And(Set ? d : s, alpha));
        }
    } else if constexpr (Mode == 15 && !Fade) {
        return V::Or(s, alpha);
    } else if constexpr (Mode == 12 || Mode == 14 || Mode == 15) {
        // Premultiplied t over d: colour t + ((d (255 - tA)) >> 8), alpha the union.
        const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
            R t;
            if constexpr (Mode == 12) {
                t = Fade ? L::Mul8(sv, oc) : sv;
            } else if constexpr (Mode == 14) {
                const R a = Fade ? L::Mul8(L::Alpha(sv), oc) : L::Alpha(sv);
                t = L::Mul8(sv, a);
                t = V::Select(L::AlphaLanes(), a, t);
            } else {
                t = V::Select(L::AlphaLanes(), oc, sv);
            }
            return V::Select(L::AlphaLanes(), L::Union(L::Alpha(t), L::Alpha(dv)), L::PremulColour(t, dv));
        });
        return r;
    } else {
        static_assert(Mode <= 15 && Mode != 13, "modes 0-12, 14 and 15 have a formula");
        return d;
    }
}

// The two-pixel variants pixel by pixel (pixel/blend_kernels_variant.cpp): every
// byte, alpha included, through the mode's formula; modes 11 and 12 with the variant's own
// premultiplied-over sum.
template <class V, uint32_t Mode, bool Fade>
inline typename V::R VariantPixels(typename V::R s, typename V::R d, uint32_t o)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R oc = L::C(uint16_t(o));
    if constexpr (Mode == 0) {
        return Halves<V>(s, d, [&](R sv, R dv, int) { return L::Lerp(dv, sv, oc); });
    } else if constexpr (Mode == 2) {
        // Every pixel through the formula (the stretch rows have no pairs): lerp by sA.
        return Halves<V>(s, d, [&](R sv, R dv, int) { return L::Lerp(dv, sv, L::Alpha(sv)); });
    } else if constexpr (Mode == 6) {
        return Halves<V>(s, d, [&](R sv, R dv, int) {
            return L::Mul8(dv, Fade ? L::Inv(L::Mul8(L::Inv(sv), oc)) : sv);
        });
    } else if constexpr (Mode == 10) {
        return Halves<V>(s, d, [&](R sv, R dv, int) {
            return L::Inv(L::Mul8(L::Inv(dv), L::Inv(Fade ? L::Mul8(sv, oc) : sv)));
        });
    } else {
        // Mode 11: min(255, dB - ((dB sA) >> 8) + sB) per byte (every byte when Fade, after
        // scaling the source by o + (o >> 7); the colour with the destination alpha otherwise).
        const R ec = L::C(uint16_t(o + (o >> 7)));
        const R r = Halves<V>(s, d, [&](R sv, R dv, int) {
            const R t = Fade ? L::Mul8(sv, ec) : sv;
            return V::Min16(V::Add16(V::Sub16(dv, L::Mul8(dv, L::Alpha(t))), t), L::C(255));
        });
        if constexpr (Fade) return r;
        else return V::Or(V::And(r, V::Set32(0x00FFFFFFu)), V::And(d, V::Set32(0xFF000000u)));
    }
}

// The paired variants (modes 2, 3, 11 and 12): pairs of pixels from the first pixel, or from
// the first on an 8-byte boundary when Aligned; a pixel outside a pair goes through lone(d, s)
// one by one (the scalar formula). In a vector the pairs are its 64-bit lanes.
template <class V, bool Aligned, class Pair, class Lone>
inline void PairRows(uint32_t* dst, const uint32_t* src, int32_t count, Pair pair, Lone lone)
{
    if (count <= 0) return;
    int32_t i = 0;
    if (Aligned && (reinterpret_cast<uintptr_t>(dst) & 7) != 0) dst[0] = lone(dst[0], src[0]), i = 1;
    const int32_t pairsEnd = i + ((count - i) & ~1);
    for (; i + V::kN <= pairsEnd; i += V::kN) V::Store(dst + i, pair(V::Load(src + i), V::Load(dst + i)));
    if (i < pairsEnd) {
        uint32_t s[V::kN] = {}, d[V::kN] = {};
        const int32_t rest = pairsEnd - i;
        for (int32_t k = 0; k < rest; ++k) s[k] = src[i + k], d[k] = dst[i + k];
        V::Store(d, pair(V::Load(s), V::Load(d)));
        for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
    }
    if (pairsEnd < count) dst[pairsEnd] = lone(dst[pairsEnd], src[pairsEnd]);
}

// The pair rule: a pair whose two source alphas are 255 is copied, one whose two sources are
// empty is left, every other pixel takes the formula f.
template <class V>
inline typename V::R PairRule(typename V::R s, typename V::R d, typename V::R empty, typename V::R f)
{
    using R = typename V::R;
    const R alpha = V::Set32(0xFF000000u);
    const R full = V::CmpEq32(V::And(s, alpha), alpha);
    return V::Select(V::And(full, V::SwapPairs32(full)), s, V::Select(V::And(empty, V::SwapPairs32(empty)), d, f));
}

template <class V>
inline typename V::R AlphaIsZero(typename V::R s)
{
    return V::CmpEq32(V::And(s, V::Set32(0xFF000000u)), V::Zero());
}

// Mode 3's variant: the plain colour weight, alpha 255 - ((255 - sA)(255 - dA) >> 8).
template <class V>
inline typename V::R VariantAlphaCompositePixels(typename V::R s, typename V::R d)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R colour = AlphaCompositePixels<V>(s, d, V::template Srl32<24>(s));
    const R a = Halves<V>(s, d, [](R sv, R dv, int) {
        return L::Inv(L::Mul8(L::Inv(L::Alpha(sv)), L::Inv(L::Alpha(dv))));
    });
    return V::Or(V::And(colour, V::Set32(0x00FFFFFFu)), V::And(a, V::Set32(0xFF000000u)));
}

template <class V>
void PairedMode2FullClear(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    PairRows<V, true>(
        dst, src, count,
        [](R s, R d) { return PairRule<V>(s, d, AlphaIsZero<V>(s), VariantPixels<V, 2, false>(s, d, 255)); },
        [](uint32_t d, uint32_t s) {
            return kest_blend::AlphaOf(s) == 255 ? s : kest_blend::VariantLerp(d, s, s >> 24);
        });
}

template <class V>
void PairedMode2FadeClear(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const uint32_t o = opacity & 0xFF;
    const R oc = L::C(uint16_t(o));
    PairRows<V, true>(
        dst, src, count,
        [oc](R s, R d) {
            const R empty = AlphaIsZero<V>(s);
            const R f = Halves<V>(s, d, [&](R sv, R dv, int) { return L::Lerp(dv, sv, L::Mul8(oc, L::Alpha(sv))); });
            return V::Select(V::And(empty, V::SwapPairs32(empty)), d, f);
        },
        // Alone, the weight is the upper half of the 64-bit product of the pixel and the opacity.
        [o](uint32_t d, uint32_t s) { return kest_blend::VariantLerp(d, s, uint32_t((uint64_t(s) * o) >> 32)); });
}

template <class V>
void PairedMode3Full(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    PairRows<V, false>(
        dst, src, count,
        [](R s, R d) { return PairRule<V>(s, d, AlphaIsZero<V>(s), VariantAlphaCompositePixels<V>(s, d)); },
        kest_blend::VariantAlphaComposite);
}

// Modes 11 (flag clear) and 12 at 255.
template <class V>
void PairedPremulOverFull(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    PairRows<V, true>(
        dst, src, count,
        [](R s, R d) { return PairRule<V>(s, d, V::CmpEq32(s, V::Zero()), VariantPixels<V, 11, true>(s, d, 255)); },
        kest_blend::VariantPremulOver<false>);
}

template <class V, uint32_t Mode, bool Set>
void BlendFullRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    Rows2<V>(dst, src, count, [](R s, R d) { return BlendPixels<V, Mode, false, Set>(s, d, 255); });
}

template <class V, uint32_t Mode, bool Set>
void BlendFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    Rows2<V>(dst, src, count, [o](R s, R d) { return BlendPixels<V, Mode, true, Set>(s, d, o); });
}

template <class V, uint32_t Mode>
void VariantFullRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    Rows2<V>(dst, src, count, [](R s, R d) { return VariantPixels<V, Mode, false>(s, d, 255); });
}

template <class V, uint32_t Mode>
void VariantFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t o = opacity & 0xFF;
    Rows2<V>(dst, src, count, [o](R s, R d) { return VariantPixels<V, Mode, true>(s, d, o); });
}

// The masked copies of mode 0 at 255 onto a destination with alpha: the bytes of KeepMask from
// the destination, the others from the source. Rows that overlap (a picture onto itself) go to
// the reference, which walks in the safe direction.
template <class V, uint32_t KeepMask>
void MaskedCopyRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s = reinterpret_cast<uintptr_t>(src);
    if (dst != src && (d > s ? d - s : s - d) < uintptr_t(count) * 4) {
        (KeepMask == 0xFF000000u ? KestCopyColorRow : KestCopyAlphaRow)(dst, src, count);
        return;
    }
    const R keep = V::Set32(KeepMask);
    Rows2<V>(dst, src, count, [keep](R sv, R dv) { return V::Or(V::And(dv, keep), V::AndNot(keep, sv)); });
}

// Every fast blend row of one vector type, for the level's constant table.
template <class V>
constexpr KestBlendRowSet MakeBlendRowSet()
{
    KestBlendRowSet t{};
    KestBlendRowFns& p = t.plain;
    p.copyColorRow = &MaskedCopyRow<V, 0xFF000000u>;
    p.copyAlphaRow = &MaskedCopyRow<V, 0x00FFFFFFu>;
    p.blend0FadeClear = &BlendFadeRow<V, 0, false>;
    p.blend0FadeSet = &BlendFadeRow<V, 0, true>;
    p.blend1Full = &BlendFullRow<V, 1, false>;
    p.blend1Fade = &BlendFadeRow<V, 1, false>;
    p.blend3Full = &BlendFullRow<V, 3, false>;
    p.blend3Fade = &BlendFadeRow<V, 3, false>;
    p.blend12Full = &BlendFullRow<V, 12, false>;
    p.blend12Fade = &BlendFadeRow<V, 12, false>;
    p.blend14Full = &BlendFullRow<V, 14, false>;
    p.blend14Fade = &BlendFadeRow<V, 14, false>;
    p.blend15Fade = &BlendFadeRow<V, 15, false>;
#define KEST_FOUR_CASES(m)                            \
    p.blend##m##FullClear = &BlendFullRow<V, m, false>; \
    p.blend##m##FullSet = &BlendFullRow<V, m, true>;    \
    p.blend##m##FadeClear = &BlendFadeRow<V, m, false>; \
    p.blend##m##FadeSet = &BlendFadeRow<V, m, true>;
    KEST_FOUR_CASES(2) KEST_FOUR_CASES(4) KEST_FOUR_CASES(5) KEST_FOUR_CASES(6) KEST_FOUR_CASES(7)
    KEST_FOUR_CASES(8) KEST_FOUR_CASES(9) KEST_FOUR_CASES(10) KEST_FOUR_CASES(11)
#undef KEST_FOUR_CASES
    KestBlendRowFns& v = t.variant;
    v.blend0FadeClear = &VariantFadeRow<V, 0>;
    v.blend6FullClear = &VariantFullRow<V, 6>;
    v.blend6FadeClear = &VariantFadeRow<V, 6>;
    v.blend10FullClear = &VariantFullRow<V, 10>;
    v.blend10FadeClear = &VariantFadeRow<V, 10>;
    v.blend11FullSet = &VariantFullRow<V, 11>;
    v.blend11FadeClear = &VariantFadeRow<V, 11>;
    v.blend2FullClear = &PairedMode2FullClear<V>;
    v.blend2FadeClear = &PairedMode2FadeClear<V>;
    v.blend3Full = &PairedMode3Full<V>;
    v.blend11FullClear = &PairedPremulOverFull<V>;
    v.blend12Full = &PairedPremulOverFull<V>;
    return t;
}

}  // namespace
