// The fast mask rows (the constant and rule mixes, the coverage paints, the tints and the alpha
// erases, plain kernels and MMX variants), written once over a vector type V. Included only by
// pixel/mask_kernels_sse2.cpp and pixel/mask_kernels_avx2.cpp (and the fill rows' files) inside
// their target regions; the references are pixel/mask_kernels.cpp and
// pixel/mask_kernels_variant.cpp.
//
// Exactness, per channel in 16-bit lanes: d + floor((x - d) w / 256) for w 0..255 as the
// blend rows take it, a weight of 256 giving x (taken per row); d + floor((x - d) m / 64) as an
// arithmetic shift of the product (it fits a signed lane); products of a byte and a weight up to
// 256 in unsigned lanes, the one product that reaches 65536 (the alpha lane's 256 times 256) taken
// as the weight itself. The alpha-over tables are read for every pixel, except in a vector of
// opaque destination pixels: there the tints and paints onto straight alpha know every entry.
#pragma once
#include "pixel/blend_kernels_simd.h"
#include "pixel/mask_kernels.h"

namespace {

// d + floor((x - d) m / 64), m 0..64.
template <class V>
inline typename V::R Lerp64(typename V::R d, typename V::R x, typename V::R m)
{
    return V::Add16(d, V::template Sra16<6>(V::Mullo16(V::Sub16(x, d), m)));
}

// The four channels of a colour in 16-bit lanes (both halves alike).
template <class V>
inline typename V::R ColourLanes(uint32_t colour)
{
    return V::UnpackLo8(V::Set32(colour), V::Zero());
}

// Runs body(coverage, d) -> new d over a row, the coverage bytes in 32-bit lanes; the last few
// pixels through small buffers.
template <class V, class Body>
inline void CoverageRows(uint32_t* dst, const uint8_t* coverage, int32_t count, Body body)
{
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, body(V::LoadBytes32(coverage + i), V::Load(dst + i)));
    if (i >= count) return;
    uint32_t d[V::kN] = {};
    uint8_t m[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) d[k] = dst[i + k], m[k] = coverage[i + k];
    V::Store(d, body(V::LoadBytes32(m), V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

enum class PaintDest { Xrgb, Keep, Argb, Premul };

// One vector of a coverage paint: s the coverage (32-bit lanes, already scaled by the opacity).
template <class V, int Depth, PaintDest D, bool Mmx>
inline typename V::R PaintPixels(typename V::R d, typename V::R s, uint32_t colour)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R alpha = V::Set32(0xFF000000u), rgb = V::Set32(0x00FFFFFFu);
    const R c = ColourLanes<V>(colour);
    R sLo, sHi;
    Spread<V>(s, sLo, sHi);
    const R z = V::Zero();
    const auto halves = [&](auto f) {
        return V::PackUs16(f(V::UnpackLo8(d, z), sLo), f(V::UnpackHi8(d, z), sHi));
    };
    if constexpr (D == PaintDest::Xrgb || D == PaintDest::Keep) {
        const R r = halves([&](R dv, R sv) { return Depth == 8 ? L::Lerp(dv, c, sv) : Lerp64<V>(dv, c, sv); });
        if constexpr (Mmx) return r;  // every lane, alpha from the colour
        else if constexpr (D == PaintDest::Keep) return V::Or(V::And(r, rgb), V::And(d, alpha));
        else return V::And(r, rgb);
    } else if constexpr (D == PaintDest::Argb) {
        if (V::AllAlphaFull(d)) {
            // Over opaque pixels the union is 255 and the over weight the coverage itself (8-bit:
            // s; 65 levels: 4 s - 1 from 1 up): no lookups.
            const auto weight = [&](R sv) {
                return Depth == 8 ? sv : V::Sub16(V::template Sll16<2>(sv), V::Min16(sv, L::C(1)));
            };
            const R r = halves([&](R dv, R sv) { return L::Lerp(dv, c, weight(sv)); });
            return V::Or(V::And(r, rgb), alpha);
        }
        const uint8_t* unionTable = Depth == 8 ? KestAlphaUnionTable : KestAlphaUnionTable65;
        const uint8_t* overTable = Depth == 8 ? KestAlphaOverWeightTable : KestAlphaOverWeightTable65;
        const R index = V::Or(V::template Sll32<8>(s), V::template Srl32<24>(d));
        R wLo, wHi;
        Spread<V>(V::LookupBytes(overTable, index), wLo, wHi);
        const R r = V::PackUs16(L::Lerp(V::UnpackLo8(d, z), c, wLo), L::Lerp(V::UnpackHi8(d, z), c, wHi));
        return V::Or(V::And(r, rgb), V::template Sll32<24>(V::LookupBytes(unionTable, index)));
    } else if constexpr (Mmx) {
        // Every lane sat(floor(x m / 64) + d - floor(m d / 64)), x 256 in the alpha lane.
        const R x = V::Select(L::AlphaLanes(), L::C(256), c);
        return halves([&](R dv, R sv) {
            const R v = V::Sub16(V::Add16(V::template Srl16<6>(V::Mullo16(x, sv)), dv),
                                 V::template Srl16<6>(V::Mullo16(sv, dv)));
            return V::Min16(v, L::C(255));
        });
    } else {
        constexpr int bits = Depth == 8 ? 8 : 6;
        return halves([&](R dv, R sv) {
            // k = s (depth 8) or 4 s - s / 64.
            const R k = Depth == 8 ? sv : V::Sub16(V::template Sll16<2>(sv), V::template Srl16<6>(sv));
            const R colourPart = L::AddSat(V::template Srl16<bits>(V::Mullo16(c, sv)), L::Mul8(dv, L::Inv(k)));
            const R da = L::Alpha(dv);
            const R v = V::Sub16(V::Add16(da, k), L::Mul8(da, k));
            return V::Select(L::AlphaLanes(), V::Sub16(v, V::template Srl16<8>(v)), colourPart);
        });
    }
}

template <class V, int Depth>
inline typename V::R CoverageOf(typename V::R m)
{
    if constexpr (Depth == 8) return m;
    else return V::Select(V::CmpGt32(m, V::Set32(64)), V::Set32(64), m);
}

template <class V, int Depth, PaintDest D, bool Mmx>
void PaintRow(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour)
{
    using R = typename V::R;
    CoverageRows<V>(dst, coverage, count,
                    [colour](R m, R d) { return PaintPixels<V, Depth, D, Mmx>(d, CoverageOf<V, Depth>(m), colour); });
}

template <class V, int Depth, PaintDest D>
void PaintRowOpa(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    const R o = V::Set32(opacity & 0xFF);
    CoverageRows<V>(dst, coverage, count, [colour, o](R m, R d) {
        const R s = V::template Srl32<8>(V::Mullo16(CoverageOf<V, Depth>(m), o));
        return PaintPixels<V, Depth, D, false>(d, s, colour);
    });
}

// The tints: colour over the row at opacity o.
template <class V, PaintDest D, bool Mmx>
void TintRow(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const uint32_t o = opacity & 0xFF;
    const R c = ColourLanes<V>(colour), oc = L::C(uint16_t(o)), rest = L::C(uint16_t(255 - o));
    const R alpha = V::Set32(0xFF000000u), rgb = V::Set32(0x00FFFFFFu);
    // The over weight and the alpha of an opaque pixel (the Argb tints): 255 - (0 (255 - o) >> 8)
    // is 255.
    const uint32_t ow = KestAlphaOverWeightTable[o * 256 + 255];
    const auto times = [ow](uint32_t x, int sh) { return ((x >> sh) & 0xFF) * ow; };
    [[maybe_unused]] const R opaqueRest = L::C(uint16_t(256 - ow));
    [[maybe_unused]] const R opaqueRb = V::Set32(times(colour, 16) << 16 | times(colour, 0));
    [[maybe_unused]] const R opaqueGa = V::Set32(times(colour, 24) << 16 | times(colour, 8));
    [[maybe_unused]] const R opaqueAlpha = V::Set32((Mmx ? uint32_t{KestAlphaUnionTable[o * 256 + 255]} : 255u) << 24);
    Rows1<V>(dst, count, [&](R d) {
        const R z = V::Zero();
        const auto halves = [&](auto f) { return V::PackUs16(f(V::UnpackLo8(d, z)), f(V::UnpackHi8(d, z))); };
        if constexpr (D == PaintDest::Keep) {
            const R r = halves([&](R dv) {
                return V::template Srl16<8>(V::Add16(V::Mullo16(c, oc), V::Mullo16(dv, rest)));
            });
            return V::Or(V::And(r, rgb), V::And(d, alpha));
        } else if constexpr (D == PaintDest::Argb) {
            // Over opaque pixels the table entries are the same for every lane: no lookups, and
            // the lerp d + floor((x - d) w / 256) = (d (256 - w) + x w) >> 8 in place, red and
            // blue in one set of 16-bit lanes, green (and alpha) in the other.
            if (V::AllAlphaFull(d)) {
                const R rb = V::template Srl16<8>(
                    V::Add16(V::Mullo16(V::And(d, V::Set32(0x00FF00FFu)), opaqueRest), opaqueRb));
                const R ga = V::AndNot(V::Set32(0x00FF00FFu),
                                       V::Add16(V::Mullo16(V::template Srl16<8>(d), opaqueRest), opaqueGa));
                return V::Or(V::And(V::Or(rb, ga), rgb), opaqueAlpha);
            }
            const R index = V::Or(V::Set32(o << 8), V::template Srl32<24>(d));
            R wLo, wHi;
            Spread<V>(V::LookupBytes(KestAlphaOverWeightTable, index), wLo, wHi);
            const R r = V::PackUs16(L::Lerp(V::UnpackLo8(d, z), c, wLo), L::Lerp(V::UnpackHi8(d, z), c, wHi));
            R a;
            if constexpr (Mmx) {
                a = V::template Sll32<24>(V::LookupBytes(KestAlphaUnionTable, index));
            } else {
                a = V::And(halves([&](R dv) { return L::Inv(L::Mul8(L::Inv(dv), rest)); }), alpha);
            }
            return V::Or(V::And(r, rgb), a);
        } else if constexpr (Mmx) {
            // o' = o + (o >> 7); every lane sat(floor(x o' / 256) + d - floor(o' d / 256)), x 256
            // in the alpha lane (its product is o' itself).
            const R w = L::C(uint16_t(o + (o >> 7)));
            const R xw = V::Select(L::AlphaLanes(), w, L::Mul8(c, w));
            return halves([&](R dv) { return V::Min16(V::Sub16(V::Add16(xw, dv), L::Mul8(w, dv)), L::C(255)); });
        } else {
            return halves([&](R dv) {
                const R colourPart = L::AddSat(L::Mul8(c, oc), L::Mul8(dv, rest));
                const R da = L::Alpha(dv);
                const R v = V::Sub16(V::Add16(da, oc), L::Mul8(oc, da));
                return V::Select(L::AlphaLanes(), V::Sub16(v, V::template Srl16<8>(v)), colourPart);
            });
        }
    });
}

// The constant mixes: s1 + floor((s2 - s1) t / 256), t 0..256; All lerps the alpha byte too,
// else it is 0.
template <class V, bool All>
void MixRowsFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const uint32_t t = weight > 256 ? 256 : weight;
    const R tc = L::C(uint16_t(t));
    const R mask = V::Set32(All ? 0xFFFFFFFFu : 0x00FFFFFFu);
    const auto mix = [&](R a, R b) {
        if (t == 256) return V::And(b, mask);
        return V::And(Halves<V>(b, a, [&](R bv, R av, int) { return L::Lerp(av, bv, tc); }), mask);
    };
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, mix(V::Load(s1 + i), V::Load(s2 + i)));
    if (i >= count) return;
    uint32_t a[V::kN] = {}, b[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) a[k] = s1[i + k], b[k] = s2[i + k];
    V::Store(a, mix(V::Load(a), V::Load(b)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = a[k];
}

// The rule mixes: per pixel the rule-weight entry of its mask byte, read with the references'
// clamps (the 32-bit format at 255, the 16-bit one at 32640).
template <bool Sixteen>
inline void RuleWeights(const void* table, const uint8_t* mask, int32_t n, uint32_t* out)
{
    const auto* t = static_cast<const uint8_t*>(table);
    for (int32_t k = 0; k < n; ++k) {
        if constexpr (Sixteen) {
            uint16_t v;
            __builtin_memcpy(&v, t + 2 * mask[k], 2);
            out[k] = v > 32640 ? 32640 : v;
        } else {
            uint32_t v;
            __builtin_memcpy(&v, t + 4 * mask[k], 4);
            out[k] = v > 255 ? 255 : v;
        }
    }
}

// Runs body(s1, s2, weights, mask, lone) -> new d over a row (the destination may be a source).
// `lone` marks the last pixel of an odd row in the last vector: it is not part of a pair.
template <class V, bool Sixteen, class Body>
inline void RuleRows(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                     int32_t count, Body body)
{
    uint32_t w[V::kN];
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        RuleWeights<Sixteen>(table, mask + i, V::kN, w);
        V::Store(dst + i, body(V::Load(s1 + i), V::Load(s2 + i), V::Load(w), V::LoadBytes32(mask + i), V::Zero()));
    }
    if (i >= count) return;
    uint32_t a[V::kN] = {}, b[V::kN] = {}, lone[V::kN] = {};
    uint8_t m[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) a[k] = s1[i + k], b[k] = s2[i + k], m[k] = mask[i + k];
    for (int32_t k = 0; k < V::kN; ++k) w[k] = 0;
    RuleWeights<Sixteen>(table, m, rest, w);
    if (rest % 2) lone[rest - 1] = 0xFFFFFFFFu;
    V::Store(a, body(V::Load(a), V::Load(b), V::Load(w), V::LoadBytes32(m), V::Load(lone)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = a[k];
}

// s1 + floor((s2 - s1) w / 256) per channel (w 0..255); All lerps alpha too, else it is 0.
template <class V, bool All>
inline typename V::R RuleLerp(typename V::R a, typename V::R b, typename V::R w)
{
    using R = typename V::R;
    R wLo, wHi;
    Spread<V>(w, wLo, wHi);
    const R r = Halves<V>(b, a, [&](R bv, R av, int h) { return BlendLanes<V>::Lerp(av, bv, h ? wHi : wLo); });
    return All ? r : V::And(r, V::Set32(0x00FFFFFFu));
}

// The MMX form: every lane sat(s2 + 2 floor((s1 - s2) w / 65536)), w the 16-bit entry.
template <class V>
inline typename V::R RuleTableMix16(typename V::R a, typename V::R b, typename V::R w)
{
    using R = typename V::R;
    R wLo, wHi;
    Spread<V>(w, wLo, wHi);
    return Halves<V>(a, b, [&](R av, R bv, int h) {
        const R t = V::MulhiS16(V::Sub16(av, bv), h ? wHi : wLo);
        return V::Add16(bv, V::Add16(t, t));
    });
}

// Thresholds held to 256 (a mask byte never reaches more), so that the lanes compare signed.
inline uint32_t Threshold(uint32_t t) { return t > 256 ? 256 : t; }

template <class V, bool All>
void RuleMixRowsFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                     int32_t count)
{
    using R = typename V::R;
    RuleRows<V, false>(dst, s1, s2, mask, table, count, [](R a, R b, R w, R, R) { return RuleLerp<V, All>(a, b, w); });
}

template <class V, bool All>
void RuleMixRowsClipFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                         int32_t count, uint32_t upper, uint32_t lower)
{
    using R = typename V::R;
    const R u = V::Set32(Threshold(upper)), l = V::Set32(Threshold(lower));
    RuleRows<V, false>(dst, s1, s2, mask, table, count, [&](R a, R b, R w, R m, R) {
        const R below = V::CmpGt32(u, m);  // m < upper
        return V::Select(below, V::Select(V::CmpGt32(l, m), b, RuleLerp<V, All>(a, b, w)), a);
    });
}

template <class V>
void RuleMixRowsMmxFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                        int32_t count)
{
    using R = typename V::R;
    RuleRows<V, true>(dst, s1, s2, mask, table, count, [](R a, R b, R w, R, R) { return RuleTableMix16<V>(a, b, w); });
}

// The MMX clip tests the thresholds on pairs of pixels from the first: a pair at or above upper
// takes the first row, a pair below lower the second; every other pixel, and a last pixel alone,
// is mixed.
template <class V>
void RuleMixRowsClipMmxFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                            const void* table, int32_t count, uint32_t upper, uint32_t lower)
{
    using R = typename V::R;
    const R u = V::Set32(Threshold(upper)), l = V::Set32(Threshold(lower));
    RuleRows<V, true>(dst, s1, s2, mask, table, count, [&](R a, R b, R w, R m, R lone) {
        const R high = V::AndNot(V::CmpGt32(u, m), V::Set32(0xFFFFFFFFu));  // m >= upper
        const R low = V::CmpGt32(l, m);
        const R pairHigh = V::AndNot(lone, V::And(high, V::SwapPairs32(high)));
        const R pairLow = V::AndNot(lone, V::And(low, V::SwapPairs32(low)));
        return V::Select(pairHigh, a, V::Select(pairLow, b, RuleTableMix16<V>(a, b, w)));
    });
}

// The straight-alpha mix of a into b at weight w (0..256 of b, 32-bit lanes): alpha aA +
// floor((bA - aA) w / 256), colour lerped by the over weight W[(bA w) >> 8][(aA (256 - w)) >> 8];
// with Union the alpha is the union table's entry at the same place instead.
template <class V, bool Union>
inline typename V::R AlphaMixPixels(typename V::R a, typename V::R b, typename V::R w)
{
    using R = typename V::R;
    const R aa = V::template Srl32<24>(a), ba = V::template Srl32<24>(b);
    const R ua = V::template Srl32<8>(V::Mullo16(ba, w));
    const R va = V::template Srl32<8>(V::Mullo16(aa, V::Sub32(V::Set32(256), w)));
    const R index = V::Or(V::template Sll32<8>(ua), va);
    R alpha;
    if constexpr (Union) alpha = V::LookupBytes(KestAlphaUnionTable, index);
    else alpha = V::Add32(aa, V::template Sra32<8>(V::Mullo32(V::Sub32(ba, aa), w)));
    const R colour = RuleLerp<V, false>(a, b, V::LookupBytes(KestAlphaOverWeightTable, index));
    return V::Or(colour, V::template Sll32<24>(alpha));
}

template <class V>
void MixRowsAlphaFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    using R = typename V::R;
    const uint32_t t = weight > 255 ? 255 : weight;
    const R w = V::Set32(t > 127 ? t + 1 : t);
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN)
        V::Store(dst + i, AlphaMixPixels<V, false>(V::Load(s1 + i), V::Load(s2 + i), w));
    if (i >= count) return;
    uint32_t a[V::kN] = {}, b[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) a[k] = s1[i + k], b[k] = s2[i + k];
    V::Store(a, AlphaMixPixels<V, false>(V::Load(a), V::Load(b), w));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = a[k];
}

template <class V>
void RuleMixRowsAlphaFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                          const void* table, int32_t count)
{
    using R = typename V::R;
    RuleRows<V, false>(dst, s1, s2, mask, table, count,
                       [](R a, R b, R w, R, R) { return AlphaMixPixels<V, false>(a, b, w); });
}

// Between the thresholds the clipped alpha mix takes its alpha from the union table.
template <class V>
void RuleMixRowsAlphaClipFast(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                              const void* table, int32_t count, uint32_t upper, uint32_t lower)
{
    using R = typename V::R;
    const R u = V::Set32(Threshold(upper)), l = V::Set32(Threshold(lower));
    RuleRows<V, false>(dst, s1, s2, mask, table, count, [&](R a, R b, R w, R m, R) {
        const R below = V::CmpGt32(u, m);  // m < upper
        return V::Select(below, V::Select(V::CmpGt32(l, m), b, AlphaMixPixels<V, true>(a, b, w)), a);
    });
}

// The alpha erases: the colour bytes stay, the alpha a becomes (a (255 - k)) >> 8 for a constant
// amount or an 8-bit coverage, (a (65535 - o' m)) >> 16 with the opacity, (a (64 - c)) >> 6 for
// 65-level coverage and (a (16384 - o' c)) >> 14 with the opacity; o' = o + 1 from 128. The
// products are taken in 32-bit lanes.
template <class V>
inline typename V::R WithAlphaLanes(typename V::R d, typename V::R a)
{
    return V::Or(V::And(d, V::Set32(0x00FFFFFFu)), V::template Sll32<24>(a));
}

inline uint32_t OpacityPlus(uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    return o >= 128 ? o + 1 : o;
}

template <class V>
void EraseAlphaFast(uint32_t* dst, int32_t count, uint32_t amount)
{
    using R = typename V::R;
    const R keep = V::Set32(255 - (amount & 0xFF));
    Rows1<V>(dst, count, [&](R d) {
        return WithAlphaLanes<V>(d, V::template Srl32<8>(V::Mullo32(V::template Srl32<24>(d), keep)));
    });
}

template <class V, int Depth, bool Opa>
void MaskEraseFast(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R o = V::Set32(OpacityPlus(opacity));
    CoverageRows<V>(dst, coverage, count, [&](R m, R d) {
        const R a = V::template Srl32<24>(d);
        const R c = CoverageOf<V, Depth>(m);
        R v;
        if constexpr (Depth == 8 && !Opa) v = V::template Srl32<8>(V::Mullo32(a, V::Sub32(V::Set32(255), c)));
        else if constexpr (Depth == 8)
            v = V::template Srl32<16>(V::Mullo32(a, V::Sub32(V::Set32(65535), V::Mullo32(o, c))));
        else if constexpr (!Opa) v = V::template Srl32<6>(V::Mullo32(a, V::Sub32(V::Set32(64), c)));
        else v = V::template Srl32<14>(V::Mullo32(a, V::Sub32(V::Set32(16384), V::Mullo32(o, c))));
        return WithAlphaLanes<V>(d, v);
    });
}

template <class V, int Depth>
void MaskEraseRow(uint32_t* dst, const uint8_t* coverage, int32_t count)
{
    MaskEraseFast<V, Depth, false>(dst, coverage, count, 0);
}

// Every fast mask row of one vector type, for the level's constant table.
template <class V>
constexpr KestMaskRowSet MakeMaskRowSet()
{
    KestMaskRowSet t{};
    KestMaskRowFns& p = t.plain;
    p.mixRows = &MixRowsFast<V, false>;
    p.mixRows4 = &MixRowsFast<V, true>;
    p.ruleMixRows = &RuleMixRowsFast<V, false>;
    p.ruleMixRowsClip = &RuleMixRowsClipFast<V, false>;
    p.ruleMixRows4 = &RuleMixRowsFast<V, true>;
    p.ruleMixRows4Clip = &RuleMixRowsClipFast<V, true>;
    p.mixRowsAlpha = &MixRowsAlphaFast<V>;
    p.ruleMixRowsAlpha = &RuleMixRowsAlphaFast<V>;
    p.ruleMixRowsAlphaClip = &RuleMixRowsAlphaClipFast<V>;
#define KEST_PAINT(depth, dest)                                                            \
    p.maskPaint##depth##dest = &PaintRow<V, depth, PaintDest::dest, false>;                \
    p.maskPaint##depth##Opa##dest = &PaintRowOpa<V, depth, PaintDest::dest>;
    KEST_PAINT(8, Xrgb) KEST_PAINT(6, Xrgb) KEST_PAINT(8, Keep) KEST_PAINT(6, Keep)
    KEST_PAINT(8, Argb) KEST_PAINT(6, Argb) KEST_PAINT(8, Premul) KEST_PAINT(6, Premul)
#undef KEST_PAINT
    p.tintRowKeep = &TintRow<V, PaintDest::Keep, false>;
    p.tintRowArgb = &TintRow<V, PaintDest::Argb, false>;
    p.tintRowPremul = &TintRow<V, PaintDest::Premul, false>;
    p.eraseAlpha = &EraseAlphaFast<V>;
    p.maskEraseAlpha8 = &MaskEraseRow<V, 8>;
    p.maskEraseAlpha8Opa = &MaskEraseFast<V, 8, true>;
    p.maskEraseAlpha6 = &MaskEraseRow<V, 6>;
    p.maskEraseAlpha6Opa = &MaskEraseFast<V, 6, true>;
    KestMaskRowFns& v = t.variant;
    v.mixRows = &MixRowsFast<V, true>;
    v.ruleMixRows = &RuleMixRowsMmxFast<V>;
    v.ruleMixRowsClip = &RuleMixRowsClipMmxFast<V>;
    v.maskPaint6Xrgb = &PaintRow<V, 6, PaintDest::Xrgb, true>;
    v.maskPaint6Premul = &PaintRow<V, 6, PaintDest::Premul, true>;
    v.tintRowArgb = &TintRow<V, PaintDest::Argb, true>;
    v.tintRowPremul = &TintRow<V, PaintDest::Premul, true>;
    return t;
}

}  // namespace
