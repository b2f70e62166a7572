// The fast blit and fill rows, written once over a vector type V (V128: SSE2, four pixels;
// V256: AVX2, eight pixels). Included only by pixel/blit_rows_sse2.cpp and
// pixel/blit_rows_avx2.cpp, after <immintrin.h> and inside their target region, so that each
// file compiles its own copy for its own instruction set. Everything here has internal linkage:
// a shared inline definition could let the linker run AVX2 code on a processor without it.
//
// Exactness. Every rule is integer arithmetic on bytes, computed in 16-bit lanes:
// - floor(x / 255) for 0 <= x <= 65025 is ((x + 1) * 257) >> 16, the high half of a 16-bit
//   product; it replaces the product tables Mul and Inv (Mul[i][a] = floor(i a / 255)).
// - The source-over weights floor(255 w / A) and floor(255 e / A) (e = A - w, 0 < A <= 255) come
//   from one single-precision division: 255 w and A are exact in single precision, the quotient
//   is correctly rounded, and a non-integer quotient lies at least 1/255 from the next integer
//   while its rounding error is below 2^-16, so truncating it gives the floor. The second weight
//   is 255 - floor(255 w / A), less one when A does not divide 255 w.
// The differential tests check both over their whole input domains.
#pragma once
#include "pixel/simd_rows.h"

namespace {

// Per channel: floor(s ws / 255) + floor(d wd / 255), weights per pixel in 32-bit lanes.
template <class V>
inline typename V::R MixDiv255(typename V::R s, typename V::R d, typename V::R ws, typename V::R wd)
{
    using R = typename V::R;
    const R z = V::Zero();
    R wsLo, wsHi, wdLo, wdHi;
    Spread<V>(ws, wsLo, wsHi);
    Spread<V>(wd, wdLo, wdHi);
    const R lo = V::Add16(Div255<V>(V::Mullo16(V::UnpackLo8(s, z), wsLo)),
                          Div255<V>(V::Mullo16(V::UnpackLo8(d, z), wdLo)));
    const R hi = V::Add16(Div255<V>(V::Mullo16(V::UnpackHi8(s, z), wsHi)),
                          Div255<V>(V::Mullo16(V::UnpackHi8(d, z), wdHi)));
    return V::PackUs16(lo, hi);
}

// Per channel: min(255, floor(s ws / 256) + floor(d wd / 256)), the weights as 16-bit channel
// lanes (up to 256) for the low and the high half of the pixels.
template <class V>
inline typename V::R MixShift8Lanes(typename V::R s, typename V::R d, typename V::R wsLo, typename V::R wsHi,
                                    typename V::R wdLo, typename V::R wdHi)
{
    using R = typename V::R;
    const R z = V::Zero();
    const R lo = V::Add16(V::template Srl16<8>(V::Mullo16(V::UnpackLo8(s, z), wsLo)),
                          V::template Srl16<8>(V::Mullo16(V::UnpackLo8(d, z), wdLo)));
    const R hi = V::Add16(V::template Srl16<8>(V::Mullo16(V::UnpackHi8(s, z), wsHi)),
                          V::template Srl16<8>(V::Mullo16(V::UnpackHi8(d, z), wdHi)));
    return V::PackUs16(lo, hi);
}

// The same with one weight per pixel (32-bit lanes).
template <class V>
inline typename V::R MixShift8(typename V::R s, typename V::R d, typename V::R ws, typename V::R wd)
{
    typename V::R wsLo, wsHi, wdLo, wdHi;
    Spread<V>(ws, wsLo, wsHi);
    Spread<V>(wd, wdLo, wdHi);
    return MixShift8Lanes<V>(s, d, wsLo, wsHi, wdLo, wdHi);
}

// Source-over with source weight w (32-bit lanes, 0..255): result alpha A = w + e with
// e = floor(d.alpha (255 - w) / 255), colours floor(ws s / 255) + floor(wd d / 255) with the
// over weights ws = floor(255 w / A) and wd = floor(255 e / A). With q = 255 w / A in single
// precision (exact when it is an integer, else within 2^-17 of the true value and at least 1/255
// from an integer; q is 0 or at least 1), ws = trunc(q) and wd = trunc(255 - q): 255 - q adds
// at most 2^-17 of rounding, so it truncates to 255 - ws when q is an integer and to 254 - ws
// otherwise. w = 0 leaves the pixel as it is: where A is 0 the division runs with A = 1, which
// gives ws = 0 and wd = 255, that is the destination's own colour and alpha 0.
template <class V>
struct OverTerms {
    typename V::R ws, wd, a;  // 32-bit lanes, each 0..255
};

template <class V>
inline OverTerms<V> OverTermsOf(typename V::R d, typename V::R w)
{
    using R = typename V::R;
    const R k255 = V::Set32(255);
    OverTerms<V> o;
    o.a = V::Add32(w, Div255<V>(V::Mullo16(V::template Srl32<24>(d), V::Sub32(k255, w))));
    V::OverWeights(V::Mullo16(w, k255), o.a, o.ws, o.wd);
    return o;
}

// The pixels of source-over from the weights (wsa: ws with A in the high half of the lane; wd),
// in two sets of 16-bit lanes: blue and red (the even bytes) and green and alpha (the odd
// bytes). In the alpha lane the source side is 255 times A and the destination side its alpha
// times 0, so that lane comes out as A itself; no channel exceeds 255 (ws + wd <= 255), so the
// halves join without a pack or a mask.
template <class V>
inline typename V::R OverMix(typename V::R s, typename V::R d, typename V::R wsa, typename V::R wd)
{
    using R = typename V::R;
    const R even = V::Set32(0x00FF00FFu);
    const R sOdd = V::Or(V::template Srl16<8>(s), V::Set32(0x00FF0000u));
    const R lo = V::Add16(Div255<V>(V::Mullo16(V::And(s, even), V::Dup16(wsa))),
                          Div255<V>(V::Mullo16(V::And(d, even), V::Dup16(wd))));
    const R hi = V::Add16(Div255<V>(V::Mullo16(sOdd, wsa)), Div255<V>(V::Mullo16(V::template Srl16<8>(d), wd)));
    return V::Or(lo, V::template Sll16<8>(hi));
}

// The weights OverMix takes: ws with A in the high half of each lane, and wd.
template <class V>
struct OverWeightPair {
    typename V::R wsa, wd;
};

template <class V>
inline OverWeightPair<V> OverWeightPairOf(typename V::R d, typename V::R w)
{
    const OverTerms<V> o = OverTermsOf<V>(d, w);
    return {V::Or(o.ws, V::template Sll32<16>(o.a)), o.wd};
}

template <class V>
inline typename V::R Over(typename V::R s, typename V::R d, typename V::R w)
{
    const OverWeightPair<V> t = OverWeightPairOf<V>(d, w);
    return OverMix<V>(s, d, t.wsa, t.wd);
}

// Which vectors source-over runs through the rule. With Skip a vector whose pixels are all clear
// keeps the destination, with Copy one whose pixels are all opaque takes the source (the rule's
// results for weights 0 and 255). With both, one test (V::AlphaMixed) finds the vectors that
// are neither, the only ones the rule has to run on.
template <class V, bool Skip, bool Copy>
inline bool OverRuns(typename V::R s)
{
    if constexpr (Skip && Copy) return V::AlphaMixed(s);
    else if constexpr (Skip) return !V::AllAlphaZero(s);
    else return true;
}

// The same for two vectors at once: whether either runs through the rule. Both run when one does
// (the rule gives a clear or opaque vector the shortcut's own result), so the test is made once
// per pair.
template <class V, bool Skip, bool Copy>
inline bool OverRunsPair(typename V::R s0, typename V::R s1)
{
    if constexpr (Skip && Copy) return V::AlphaMixedPair(s0, s1);
    else if constexpr (Skip) return !V::AllAlphaZero(V::Or(s0, s1));
    else return true;
}

// The shortcut of a vector OverRuns turned away: the source where it is opaque, else nothing.
template <class V, bool Copy>
inline void OverShortcut(uint32_t* dst, typename V::R s)
{
    if (Copy && !V::AllAlphaZero(s)) V::Store(dst, s);
}

// Asks for the cache line at p + bytes ahead of its use; the address is only a hint, so one past
// the row's end does no harm.
inline void PrefetchAhead(const uint32_t* p, size_t bytes)
{
    _mm_prefetch(reinterpret_cast<const char*>(reinterpret_cast<uintptr_t>(p) + bytes), _MM_HINT_T0);
}

// Source-over rows, weight(s) giving the source weights, in blocks of up to 256 pixels and two
// passes per block: first the weights of every vector (the division), then the mixes. In one pass
// each vector's loads, division and mix form one long chain of dependent steps, longer than the
// processor overlaps from one vector to the next; split, each loop's chains are short and
// independent of each other. The first pass takes two vectors a step with one test for both,
// marks the pairs OverRunsPair turns away and leaves out their division; the second runs without
// a test per vector when the block has none of them, two vectors a step, and asks for the pixels
// two blocks on, so that the first pass of a later block finds them in the cache instead of
// waiting for memory. (Measured and dropped: one pass that divides for the next vector while it
// mixes this one, no faster with AVX2 and slower with SSE2, whose sixteen registers do not hold
// both sets of terms.)
template <class V, bool Skip, bool Copy, class Weight>
inline void OverRows(uint32_t* dst, const uint32_t* src, int32_t count, Weight weight)
{
    using R = typename V::R;
    constexpr int32_t kN = V::kN;
    constexpr int32_t kBlock = 256;  // 64 vectors at most: one bit each in `marked`
    uint32_t wsa[kBlock], wd[kBlock];
    const int32_t whole = count - count % kN;
    for (int32_t i = 0; i < whole; i += kBlock) {
        const int32_t n = whole - i < kBlock ? whole - i : kBlock;
        uint32_t* d = dst + i;
        const uint32_t* s = src + i;
        uint64_t marked = 0;
        const auto weigh = [&](int32_t k, R sv) {
            const OverWeightPair<V> t = OverWeightPairOf<V>(V::Load(d + k), weight(sv));
            V::Store(wsa + k, t.wsa);
            V::Store(wd + k, t.wd);
        };
        int32_t k = 0;
        for (; k + 2 * kN <= n; k += 2 * kN) {
            const R s0 = V::Load(s + k), s1 = V::Load(s + k + kN);
            if (!OverRunsPair<V, Skip, Copy>(s0, s1)) {
                marked |= uint64_t(3) << (k / kN);
                continue;
            }
            weigh(k, s0);
            weigh(k + kN, s1);
        }
        if (k < n) {
            const R sv = V::Load(s + k);
            if (OverRuns<V, Skip, Copy>(sv)) weigh(k, sv);
            else marked |= uint64_t(1) << (k / kN);
        }
        const auto mix = [&](int32_t k, R sv) {
            V::Store(d + k, OverMix<V>(sv, V::Load(d + k), V::Load(wsa + k), V::Load(wd + k)));
        };
        constexpr size_t kAhead = 2 * kBlock * sizeof(uint32_t);
        if (marked == 0) {
            k = 0;
            for (; k + 2 * kN <= n; k += 2 * kN) {
                for (size_t line = 0; line < 2 * kN * sizeof(uint32_t); line += 64) {
                    PrefetchAhead(s + k, kAhead + line);
                    PrefetchAhead(d + k, kAhead + line);
                }
                mix(k, V::Load(s + k));
                mix(k + kN, V::Load(s + k + kN));
            }
            if (k < n) mix(k, V::Load(s + k));
            continue;
        }
        for (k = 0; k < n; k += kN) {
            const R sv = V::Load(s + k);
            if (!(marked >> (k / kN) & 1)) mix(k, sv);
            else OverShortcut<V, Copy>(d + k, sv);
        }
    }
    Rows2<V>(dst + whole, src + whole, count - whole, [&](R s, R d) { return Over<V>(s, d, weight(s)); });
}

// ---- Blits onto an opaque destination ----

template <class V>
void OpaqueCopyRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    Rows2<V>(dst, src, count, [](typename V::R s, typename V::R) { return s; });
}

// t = floor((s - d) op / 512) per byte (alpha too): the high half of (s - d)(op 128) as signed
// 16-bit lanes. d + 2t is clamped to 0..255 by the unsigned pack.
template <class V>
void OpaqueFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R op = V::Set16(uint16_t((opacity & 0xFF) << 7));
    Rows2<V>(dst, src, count, [op](R s, R d) {
        const R z = V::Zero();
        const R dLo = V::UnpackLo8(d, z), dHi = V::UnpackHi8(d, z);
        const R tLo = V::MulhiS16(V::Sub16(V::UnpackLo8(s, z), dLo), op);
        const R tHi = V::MulhiS16(V::Sub16(V::UnpackHi8(s, z), dHi), op);
        return V::PackUs16(V::Add16(dLo, V::Add16(tLo, tLo)), V::Add16(dHi, V::Add16(tHi, tHi)));
    });
}

// a = 0: d stays; a = 255: d = s; otherwise floor(s a / 256) + floor(d (256 - a) / 256) with the
// source's alpha byte.
template <class V>
void AlphaRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    Rows2<V>(dst, src, count, [](R s, R d) {
        const R a = V::template Srl32<24>(s);
        if (V::AllAlphaZero(s)) return d;
        if (V::AllAlphaFull(s)) return s;
        const R zero = V::CmpEq32(a, V::Zero());
        const R full = V::CmpEq32(a, V::Set32(255));
        const R mixed = MixShift8<V>(s, d, a, V::Sub32(V::Set32(256), a));
        const R r = V::Or(V::And(mixed, V::Set32(0x00FFFFFFu)), V::And(s, V::Set32(0xFF000000u)));
        return V::Select(zero, d, V::Select(full, s, r));
    });
}

// a = 0: d stays; otherwise w = W(a, op) (floor(a op / 256), op itself at a = 255) and
// floor(s w / 256) + floor(d (255 - w) / 256) with the source's alpha byte.
template <class V>
void AlphaFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R op = V::Set32(opacity & 0xFF);
    Rows2<V>(dst, src, count, [op](R s, R d) {
        const R a = V::template Srl32<24>(s);
        if (V::AllAlphaZero(s)) return d;
        const R zero = V::CmpEq32(a, V::Zero());
        const R w = V::Select(V::CmpEq32(a, V::Set32(255)), op, V::template Srl32<8>(V::Mullo16(a, op)));
        const R mixed = MixShift8<V>(s, d, w, V::Sub32(V::Set32(255), w));
        const R r = V::Or(V::And(mixed, V::Set32(0x00FFFFFFu)), V::And(s, V::Set32(0xFF000000u)));
        return V::Select(zero, d, r);
    });
}

// ---- Colour blits onto an opaque destination ----

// Channel bytes of a word as 16-bit lanes, the same for every pixel; the alpha lane 0.
template <class V>
inline typename V::R ChannelWords(uint32_t word)
{
    return V::UnpackLo8(V::Set32(word & 0x00FFFFFFu), V::Zero());
}

// Per channel i: min(255, floor(s o_i / 256) + floor(d c_i / 256)); the destination's alpha kept.
template <class V>
void AddOpaqueRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t colour, uint32_t opacityWord)
{
    using R = typename V::R;
    const R o = ChannelWords<V>(opacityWord);
    const R c = ChannelWords<V>(colour);
    const R alpha = V::Set32(0xFF000000u);
    Rows2<V>(dst, src, count, [o, c, alpha](R s, R d) {
        return V::Or(V::AndNot(alpha, MixShift8Lanes<V>(s, d, o, o, c, c)), V::And(d, alpha));
    });
}

// a = 0: d stays; otherwise per channel i: min(255, floor(s W(a, o_i) / 256) +
// floor(d (255 - W(a, 255 - c_i)) / 256)), W(a, k) = floor(a k / 256) and k itself at a = 255;
// the destination's alpha kept.
template <class V>
void AddAlphaRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t colour, uint32_t opacityWord)
{
    using R = typename V::R;
    const R o = ChannelWords<V>(opacityWord);
    const R ci = ChannelWords<V>(~colour);
    const R alpha = V::Set32(0xFF000000u);
    Rows2<V>(dst, src, count, [o, ci, alpha](R s, R d) {
        if (V::AllAlphaZero(s)) return d;
        const R a = V::template Srl32<24>(s);
        const R k255 = V::Set16(255);
        R aLo, aHi;
        Spread<V>(a, aLo, aHi);
        const R fullLo = V::CmpEq16(aLo, k255), fullHi = V::CmpEq16(aHi, k255);
        const R wsLo = V::Select(fullLo, o, V::template Srl16<8>(V::Mullo16(aLo, o)));
        const R wsHi = V::Select(fullHi, o, V::template Srl16<8>(V::Mullo16(aHi, o)));
        const R wdLo = V::Sub16(k255, V::Select(fullLo, ci, V::template Srl16<8>(V::Mullo16(aLo, ci))));
        const R wdHi = V::Sub16(k255, V::Select(fullHi, ci, V::template Srl16<8>(V::Mullo16(aHi, ci))));
        const R r = V::Or(V::AndNot(alpha, MixShift8Lanes<V>(s, d, wsLo, wsHi, wdLo, wdHi)), V::And(d, alpha));
        return V::Select(V::CmpEq32(a, V::Zero()), d, r);
    });
}

// ---- Source-over onto a destination with alpha ----

template <class V>
void OverAlphaRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    OverRows<V, true, true>(dst, src, count, [](typename V::R s) { return V::template Srl32<24>(s); });
}

template <class V>
void OverAlphaFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R op = V::Set32(opacity & 0xFF);
    OverRows<V, true, false>(dst, src, count,
                             [op](R s) { return Div255<V>(V::Mullo16(V::template Srl32<24>(s), op)); });
}

template <class V>
void OverOpaqueRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    const R alpha = V::Set32(0xFF000000u);
    Rows2<V>(dst, src, count, [alpha](R s, R) { return V::Or(s, alpha); });
}

template <class V>
void OverOpaqueFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R w = V::Set32(opacity & 0xFF);
    OverRows<V, false, false>(dst, src, count, [w](R) { return w; });
}

// ---- Fills ----

template <class V>
void FillValue(uint32_t* row, int32_t count, uint32_t value)
{
    using R = typename V::R;
    const R v = V::Set32(value);
    Rows1<V>(row, count, [v](R) { return v; });
}

template <class V>
void FillStoreColourRow(uint32_t* row, int32_t count, uint32_t colour, uint32_t)
{
    FillValue<V>(row, count, colour & 0x00FFFFFFu);
}

template <class V>
void FillOverOpaqueRow(uint32_t* row, int32_t count, uint32_t colour, uint32_t)
{
    FillValue<V>(row, count, colour | 0xFF000000u);
}

template <class V>
void FillOverOpaqueFadeRow(uint32_t* row, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    const R s = V::Set32(colour | 0xFF000000u);
    const R w = V::Set32(opacity & 0xFF);
    Rows1<V>(row, count, [s, w](R d) { return Over<V>(s, d, w); });
}

// The colour bytes floor(op c / 255), alpha byte 0.
inline uint32_t ScaledColour(uint32_t colour, uint32_t op)
{
    uint32_t scaled = 0;
    for (int shift = 0; shift < 24; shift += 8) scaled |= (((colour >> shift) & 0xFF) * op / 255) << shift;
    return scaled;
}

// Each colour byte floor(op c / 255) + floor((255 - op) d / 255); alpha kept.
template <class V>
void FillBlendOpaqueRow(uint32_t* row, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    const R add = V::Set32(ScaledColour(colour, opacity & 0xFF));
    const R inv = V::Set32(255 - (opacity & 0xFF));
    const R alpha = V::Set32(0xFF000000u);
    Rows1<V>(row, count, [add, inv, alpha](R d) {
        const R z = V::Zero();
        R invLo, invHi;
        Spread<V>(inv, invLo, invHi);
        const R kept = V::PackUs16(Div255<V>(V::Mullo16(V::UnpackLo8(d, z), invLo)),
                                   Div255<V>(V::Mullo16(V::UnpackHi8(d, z), invHi)));
        return V::Or(V::And(d, alpha), V::Add32(V::AndNot(alpha, kept), add));
    });
}

// Each colour byte min(255, d + floor(op c / 255)); alpha kept.
template <class V>
void FillAddOpaqueRow(uint32_t* row, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    const R add = V::Set32(ScaledColour(colour, opacity & 0xFF));
    Rows1<V>(row, count, [add](R d) { return V::AddSatU8(d, add); });
}

// w = floor(op a / 256) with a the mask's alpha, 256 when op and a are both 255; each colour
// byte floor(c w / 256) + floor(d (256 - w) / 256); the destination's alpha kept.
template <class V>
void FillAlphaMaskRow(uint32_t* dst, const uint32_t* mask, int32_t count, uint32_t colour, uint32_t opacity)
{
    using R = typename V::R;
    const uint32_t op = opacity & 0xFF;
    const R c = V::Set32(colour);
    const R opv = V::Set32(op);
    const R full = V::Set32(op == 255 ? 255 : 256);  // an alpha that never occurs below op 255
    const R alpha = V::Set32(0xFF000000u);
    Rows2<V>(dst, mask, count, [c, opv, full, alpha](R m, R d) {
        const R a = V::template Srl32<24>(m);
        const R w = V::Select(V::CmpEq32(a, full), V::Set32(256), V::template Srl32<8>(V::Mullo16(a, opv)));
        const R mixed = MixShift8<V>(c, d, w, V::Sub32(V::Set32(256), w));
        return V::Or(V::AndNot(alpha, mixed), V::And(d, alpha));
    });
}

// ---- Bilinear stretch of an opaque source ----

// a + 2 floor((b - a) t / 65536) per 16-bit lane, unclamped (a packed multiply-high).
template <class V>
inline typename V::R LaneMix(typename V::R a, typename V::R b, typename V::R t)
{
    const typename V::R m = V::MulhiS16(V::Sub16(b, a), t);
    return V::Add16(a, V::Add16(m, m));
}

// The unclamped bilinear mixes of V::kN pixels from their four samples (upper left and right,
// lower left and right), low and high halves in 16-bit lanes: the upper and the lower pairs
// mixed by wx, then the two by wy.
template <class V>
inline void BilinearLanes(const typename V::R (&s)[4], typename V::R wx, typename V::R wy, typename V::R& lo,
                          typename V::R& hi)
{
    using R = typename V::R;
    const R z = V::Zero();
    R tLo, tHi;
    Spread<V>(V::template Sll32<7>(wx), tLo, tHi);
    const R topLo = LaneMix<V>(V::UnpackLo8(s[0], z), V::UnpackLo8(s[1], z), tLo);
    const R topHi = LaneMix<V>(V::UnpackHi8(s[0], z), V::UnpackHi8(s[1], z), tHi);
    const R botLo = LaneMix<V>(V::UnpackLo8(s[2], z), V::UnpackLo8(s[3], z), tLo);
    const R botHi = LaneMix<V>(V::UnpackHi8(s[2], z), V::UnpackHi8(s[3], z), tHi);
    lo = LaneMix<V>(topLo, botLo, wy);
    hi = LaneMix<V>(topHi, botHi, wy);
}

// The four samples of the V::kN pixels whose left columns are at cols; `last` is a column
// known to be readable in both rows (no sample lies beyond the right neighbour of the row's
// last column, so that one is).
template <class V>
inline void BilinearSamples(const uint32_t* upper, const uint32_t* lower, const int32_t* cols, int32_t last,
                            typename V::R (&s)[4])
{
    if (V::NeighbourWindow(upper, lower, cols, last, s)) return;
    V::NeighbourPairs(upper, cols, s[0], s[1]);
    V::NeighbourPairs(lower, cols, s[2], s[3]);
}

// Runs pixels(samples, horizontal weights, destination) -> new destination over a bilinear row,
// V::kN pixels at a time; the last few go through small buffers.
template <class V, class Pixels>
inline void BilinearColumns(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, const int32_t* cols,
                            const uint32_t* wxs, int32_t count, Pixels pixels)
{
    using R = typename V::R;
    if (count <= 0) return;
    const int32_t last = cols[count - 1] + 1;
    R s[4];
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        BilinearSamples<V>(upper, lower, cols + i, last, s);
        V::Store(dst + i, pixels(s, V::Load(wxs + i), V::Load(dst + i)));
    }
    if (i >= count) return;
    int32_t c[V::kN] = {};  // column 0 has a right neighbour whenever a row has pixels
    uint32_t w[V::kN] = {}, d[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) c[k] = cols[i + k], w[k] = wxs[i + k], d[k] = dst[i + k];
    V::NeighbourPairs(upper, c, s[0], s[1]);
    V::NeighbourPairs(lower, c, s[2], s[3]);
    V::Store(d, pixels(s, V::Load(w), V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

// The bilinear row: the mixes clamped to bytes, or (Fade) the destination moved towards the
// unclamped mixes by the opacity, then clamped. The last few pixels go through small buffers.
template <class V, bool Fade>
void BilinearOpaqueRow(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, const int32_t* cols,
                       const uint32_t* wxs, int32_t count, uint32_t wy, uint32_t opacity)
{
    using R = typename V::R;
    const R wyv = V::Set16(uint16_t(wy * 128)), op = V::Set16(uint16_t(opacity * 128));
    const auto pixels = [&](const R (&s)[4], R wx, R d) {
        R lo, hi;
        BilinearLanes<V>(s, wx, wyv, lo, hi);
        if constexpr (Fade) {
            const R z = V::Zero();
            lo = LaneMix<V>(V::UnpackLo8(d, z), lo, op);
            hi = LaneMix<V>(V::UnpackHi8(d, z), hi, op);
        }
        return V::PackUs16(lo, hi);
    };
    BilinearColumns<V>(dst, upper, lower, cols, wxs, count, pixels);
}

// Each 16-bit lane clamped to 0..255.
template <class V>
inline typename V::R Clamp255(typename V::R v)
{
    return V::Min16(V::Max16(v, V::Zero()), V::Set16(255));
}

// The bilinear row of a source with alpha: each of the four samples laid over the destination
// (by its alpha, clamped; Fade: blended by Mul[alpha][op]), the results mixed by 256 floor(255 w /
// 512) horizontally, then vertically, clamping after each step; the alpha byte 0.
template <class V, bool Fade>
void BilinearAlphaRow(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, const int32_t* cols,
                      const uint32_t* wxs, int32_t count, uint32_t wy, uint32_t opacity)
{
    using R = typename V::R;
    const R wyv = V::Set16(uint16_t(256 * ((255 * wy) >> 9))), op = V::Set32(opacity);
    const R alpha = V::Set32(0xFF000000u);
    const auto pixels = [&](const R (&s)[4], R wx, R d) {
        const R z = V::Zero();
        const R dLo = V::UnpackLo8(d, z), dHi = V::UnpackHi8(d, z);
        R tLo[4], tHi[4];
        for (int k = 0; k < 4; ++k) {
            const R a = V::template Srl32<24>(s[k]);
            if constexpr (Fade) {
                const R w = Div255<V>(V::Mullo16(a, op));
                const R t = MixDiv255<V>(s[k], d, w, V::Sub32(V::Set32(255), w));
                tLo[k] = V::UnpackLo8(t, z);
                tHi[k] = V::UnpackHi8(t, z);
            } else {
                R aLo, aHi;
                Spread<V>(V::template Sll32<7>(a), aLo, aHi);
                tLo[k] = Clamp255<V>(LaneMix<V>(dLo, V::UnpackLo8(s[k], z), aLo));
                tHi[k] = Clamp255<V>(LaneMix<V>(dHi, V::UnpackHi8(s[k], z), aHi));
            }
        }
        R wLo, wHi;
        Spread<V>(V::template Sll32<8>(V::template Srl32<9>(V::Mullo16(wx, V::Set32(255)))), wLo, wHi);
        const R topLo = Clamp255<V>(LaneMix<V>(tLo[0], tLo[1], wLo));
        const R topHi = Clamp255<V>(LaneMix<V>(tHi[0], tHi[1], wHi));
        const R botLo = Clamp255<V>(LaneMix<V>(tLo[2], tLo[3], wLo));
        const R botHi = Clamp255<V>(LaneMix<V>(tHi[2], tHi[3], wHi));
        const R vLo = Clamp255<V>(LaneMix<V>(topLo, botLo, wyv)), vHi = Clamp255<V>(LaneMix<V>(topHi, botHi, wyv));
        return V::AndNot(alpha, V::PackUs16(vLo, vHi));
    };
    BilinearColumns<V>(dst, upper, lower, cols, wxs, count, pixels);
}

// ---- The layer blit's gather ----

template <class V>
void NearestGatherRow(uint32_t* dst, int32_t count, const uint32_t* src, int64_t x, int64_t step)
{
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN, x += step * V::kN)
        V::Store(dst + i, V::Gather32(src, V::Positions16(x, step)));
    for (; i < count; ++i, x += step) dst[i] = src[x >> 16];
}

template <class Row, class Fn>
void SetRow(Row& row, Fn fn, const char* impl)
{
    row.fn = fn;
    row.impl = impl;
}

// The source-over rows alone: all a wider vector type needs to define (see pixel/simd_v512.h).
template <class V>
void SetOverRows(KestBlitRowTable& t, const char* impl)
{
    SetRow(t.overAlpha, &OverAlphaRow<V>, impl);
    SetRow(t.overAlphaFade, &OverAlphaFadeRow<V>, impl);
    SetRow(t.overOpaque, &OverOpaqueRow<V>, impl);
    SetRow(t.overOpaqueFade, &OverOpaqueFadeRow<V>, impl);
}

template <class V>
void SetBlitRows(KestBlitRowTable& t, const char* impl)
{
    auto set = [impl](auto& row, auto fn) { SetRow(row, fn, impl); };
    set(t.opaqueCopy, &OpaqueCopyRow<V>);
    set(t.opaqueFade, &OpaqueFadeRow<V>);
    set(t.alpha, &AlphaRow<V>);
    set(t.alphaFade, &AlphaFadeRow<V>);
    set(t.addOpaque, &AddOpaqueRow<V>);
    set(t.addAlpha, &AddAlphaRow<V>);
    SetOverRows<V>(t, impl);
    set(t.bilinearOpaque, &BilinearOpaqueRow<V, false>);
    set(t.bilinearOpaqueFade, &BilinearOpaqueRow<V, true>);
    set(t.bilinearAlpha, &BilinearAlphaRow<V, false>);
    set(t.bilinearAlphaFade, &BilinearAlphaRow<V, true>);
    set(t.nearestGather, &NearestGatherRow<V>);
    set(t.fillStoreColour, &FillStoreColourRow<V>);
    set(t.fillOverOpaque, &FillOverOpaqueRow<V>);
    set(t.fillOverOpaqueFade, &FillOverOpaqueFadeRow<V>);
    set(t.fillBlendOpaque, &FillBlendOpaqueRow<V>);
    set(t.fillAddOpaque, &FillAddOpaqueRow<V>);
    set(t.fillAlphaMask, &FillAlphaMaskRow<V>);
}

}  // namespace
