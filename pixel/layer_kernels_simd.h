// The fast layer-mode rows (modes 16-31, plain and MMX role, four variants each), written once
// over a vector type V (pixel/simd_v128.h, pixel/simd_v256.h). Included only by
// pixel/layer_kernels_sse2.cpp and pixel/layer_kernels_avx2.cpp inside their target regions;
// the references are pixel/layer_kernels.cpp.
//
// Exactness. Channels are computed in 16-bit lanes, the alpha byte as a fourth channel:
// - MMX role: (b - d) lies in -255..257 and the weight in 0..127, so (b - d) w fits a signed
//   16-bit lane and an arithmetic shift by 7 floors it; the unsigned pack is the clamp to 0..255.
// - Plain role: (b - d) w reaches 65535 in size, so the product is taken as the high half of
//   2 (b - d) times 128 w, which is floor((b - d) w / 256) exactly; the result stays in 0..255.
// - Products of two bytes (d s, s w) fit an unsigned 16-bit lane.
// - The power-light table is read for every channel of every pixel: by a gather (AVX2) or byte
//   by byte (SSE2). The overlay, colour dodge and colour burn tables are computed instead
//   (OverlayTableLanes, DodgeBurnChannels); the differential tests compare them with the tables
//   over every pair of bytes.
#pragma once
#include <algorithm>
#include <utility>

#include "pixel/kernel_table.h"
#include "pixel/layer_kernels.h"
#include "pixel/layer_tables.h"
#include "pixel/simd_rows.h"

namespace {

// The overlay of `over` on `base` computed directly (MMX role): (base over) >> 7 below 128,
// else 2 base + 2 over - that - 255 (up to 257).
template <class V>
inline typename V::R OverlayLanes(typename V::R base, typename V::R over)
{
    using R = typename V::R;
    const R p = V::template Srl16<7>(V::Mullo16(base, over));
    const R upper = V::Sub16(V::Add16(V::Add16(base, base), V::Add16(over, over)), V::Add16(p, V::Set16(255)));
    return V::Select(V::CmpGt16(base, V::Set16(127)), upper, p);
}

// The overlay table computed (plain role): over i laid on base k, 2 i k / 255 below 128, else
// 2 i + 2 k - 2 i k / 255 - 255. floor(2x / 255) of x = i k is 2 floor(x / 255), plus 1 when the
// remainder is 128 or more.
template <class V>
inline typename V::R OverlayTableLanes(typename V::R k, typename V::R i)
{
    using R = typename V::R;
    const R x = V::Mullo16(i, k);
    const R q = Div255<V>(x);
    const R r = V::Sub16(x, V::Mullo16(q, V::Set16(255)));
    const R f = V::Sub16(V::Add16(q, q), V::CmpGt16(r, V::Set16(127)));
    const R upper = V::Sub16(V::Add16(V::Add16(i, i), V::Add16(k, k)), V::Add16(f, V::Set16(255)));
    return V::Select(V::CmpGt16(k, V::Set16(127)), upper, f);
}

// The colour dodge and burn tables computed, per colour channel of row i and column k (bytes of
// the pixel vectors, 32-bit lanes): dodge 255 k / (255 - i) where 255 - i > k, else 255; burn
// 255 - 255 (255 - k) / i where i > 255 - k, else 0. The quotients lie below 255 and their
// operands are exact in single precision, so the truncated correctly rounded quotient is the
// floor (a non-integer quotient lies at least 1/255 from an integer, far beyond the rounding).
template <class V, bool Burn>
inline typename V::R DodgeBurnChannels(typename V::R row, typename V::R col)
{
    using R = typename V::R;
    const R m = V::Set32(0xFF), k255 = V::Set32(255);
    R out = V::Zero();
    for (int c = 0; c < 3; ++c) {
        const int shift = 8 * c;
        const R i = V::And(V::Srl32Var(row, shift), m), k = V::And(V::Srl32Var(col, shift), m);
        R v;
        if constexpr (Burn) {
            const R kk = V::Sub32(k255, k);
            const R q = V::DivTrunc32(V::Mullo16(kk, k255), i);
            v = V::And(V::CmpGt32(i, kk), V::Sub32(k255, q));
        } else {
            const R den = V::Sub32(k255, i);
            const R q = V::DivTrunc32(V::Mullo16(k, k255), den);
            v = V::Select(V::CmpGt32(den, k), q, k255);
        }
        out = V::Or(out, V::Sll32Var(v, shift));
    }
    return out;
}

// The blend value b of every lane (alpha included) in 16-bit lanes; lo and hi are the two
// halves of the pixels as UnpackLo8 / UnpackHi8 give them. The modes of the power-light, dodge and
// burn tables take b = sa in the alpha lane, as the MMX role's alpha rule does.
template <class V, uint32_t Mode, bool Mmx>
inline void BlendValues(typename V::R s, typename V::R d, typename V::R sLo, typename V::R sHi, typename V::R dLo,
                        typename V::R dHi, typename V::R& bLo, typename V::R& bHi)
{
    using R = typename V::R;
    const R z = V::Zero();
    const auto bytes = [&](R b) {
        bLo = V::UnpackLo8(b, z);
        bHi = V::UnpackHi8(b, z);
    };
    const auto lanes = [&](auto f) {
        bLo = f(dLo, sLo);
        bHi = f(dHi, sHi);
    };
    if constexpr ((Mode == 21 || Mode == 22) && !Mmx) {
        lanes([](R dv, R sv) { return Mode == 21 ? OverlayTableLanes<V>(dv, sv) : OverlayTableLanes<V>(sv, dv); });
    } else if constexpr (Mode == 24 || Mode == 26) {
        bytes(V::Or(DodgeBurnChannels<V, Mode == 26>(s, d), V::And(s, V::Set32(0xFF000000u))));
    } else if constexpr (Mode == 23) {
        bytes(V::Or(LookupChannels<V>(KestPowerLightTable, s, d), V::And(s, V::Set32(0xFF000000u))));
    } else if constexpr (Mode == 16) {
        bLo = sLo, bHi = sHi;
    } else if constexpr (Mode == 17) {
        bytes(V::AddSatU8(d, s));
    } else if constexpr (Mode == 18) {
        bytes(V::SubSatU8(d, V::AndNot(s, V::Set32(0xFFFFFFFFu))));  // max(d - (255 - s), 0)
    } else if constexpr (Mode == 19) {
        lanes([](R dv, R sv) { return V::template Srl16<8>(V::Mullo16(dv, sv)); });
    } else if constexpr (Mode == 20) {
        lanes([](R dv, R sv) { return V::Sub16(V::Add16(dv, sv), V::template Srl16<8>(V::Mullo16(dv, sv))); });
    } else if constexpr (Mode == 21) {
        lanes([](R dv, R sv) { return OverlayLanes<V>(dv, sv); });
    } else if constexpr (Mode == 22) {
        lanes([](R dv, R sv) { return OverlayLanes<V>(sv, dv); });
    } else if constexpr (Mode == 27) {
        bytes(V::MaxU8(d, s));
    } else if constexpr (Mode == 28) {
        bytes(V::MinU8(d, s));
    } else if constexpr (Mode == 29) {
        bytes(V::Or(V::SubSatU8(d, s), V::SubSatU8(s, d)));
    } else if constexpr (Mode == 31) {
        lanes([](R dv, R sv) { return V::Sub16(V::Add16(dv, sv), V::template Srl16<7>(V::Mullo16(dv, sv))); });
    }
}

// One vector of pixels of a layer row: the weight from the source alpha (and the opacity), the
// mode's value weighted onto the destination (modes 25 and 30 scale the source instead), then
// the alpha byte of the variant and role.
template <class V, uint32_t Mode, bool Mmx, bool AlphaDst, bool Fade>
inline typename V::R LayerPixels(typename V::R s, typename V::R d, typename V::R op)
{
    using R = typename V::R;
    const R z = V::Zero();
    const R alpha = V::Set32(0xFF000000u);
    R w = V::template Srl32<Mmx ? 25 : 24>(s);
    if constexpr (Fade) w = V::template Srl32<8>(V::Mullo16(w, op));
    R wLo, wHi;
    Spread<V>(w, wLo, wHi);
    const R dLo = V::UnpackLo8(d, z), dHi = V::UnpackHi8(d, z);
    const R sLo = V::UnpackLo8(s, z), sHi = V::UnpackHi8(s, z);
    R out;
    if constexpr (Mode == 25 || Mode == 30) {
        constexpr int shift = Mmx ? 7 : 8;
        const R scaled = V::PackUs16(V::template Srl16<shift>(V::Mullo16(sLo, wLo)),
                                     V::template Srl16<shift>(V::Mullo16(sHi, wHi)));
        if constexpr (Mode == 30) out = V::Or(V::SubSatU8(d, scaled), V::SubSatU8(scaled, d));
        else out = V::Or(DodgeBurnChannels<V, false>(scaled, d), V::And(scaled, alpha));
    } else {
        R bLo, bHi;
        BlendValues<V, Mode, Mmx>(s, d, sLo, sHi, dLo, dHi, bLo, bHi);
        R tLo, tHi;
        if constexpr (Mmx) {
            tLo = V::template Sra16<7>(V::Mullo16(V::Sub16(bLo, dLo), wLo));
            tHi = V::template Sra16<7>(V::Mullo16(V::Sub16(bHi, dHi), wHi));
        } else {
            const R eLo = V::Sub16(bLo, dLo), eHi = V::Sub16(bHi, dHi);
            tLo = V::MulhiS16(V::Add16(eLo, eLo), V::template Sll16<7>(wLo));
            tHi = V::MulhiS16(V::Add16(eHi, eHi), V::template Sll16<7>(wHi));
        }
        out = V::PackUs16(V::Add16(dLo, tLo), V::Add16(dHi, tHi));
    }
    if constexpr (AlphaDst || (!Mmx && Mode == 30)) return V::Or(V::AndNot(alpha, out), V::And(d, alpha));
    else if constexpr (!Mmx) return V::AndNot(alpha, out);
    else return out;
}

template <class V, uint32_t Mode, bool Mmx, bool AlphaDst>
void LayerFullRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    Rows2<V>(dst, src, count, [](R s, R d) { return LayerPixels<V, Mode, Mmx, AlphaDst, false>(s, d, V::Zero()); });
}

template <class V, uint32_t Mode, bool Mmx, bool AlphaDst>
void LayerFadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    using R = typename V::R;
    const R op = V::Set32(std::min<uint32_t>(opacity, 255));
    Rows2<V>(dst, src, count, [op](R s, R d) { return LayerPixels<V, Mode, Mmx, AlphaDst, true>(s, d, op); });
}

template <class V, uint32_t Mode, bool Mmx>
constexpr KestLayerModeRows ModeRows()
{
    return {&LayerFullRow<V, Mode, Mmx, false>, &LayerFadeRow<V, Mode, Mmx, false>, &LayerFullRow<V, Mode, Mmx, true>,
            &LayerFadeRow<V, Mode, Mmx, true>};
}

template <class V, bool Mmx, uint32_t... M>
constexpr void FillModes(KestLayerModeRows* out, std::integer_sequence<uint32_t, M...>)
{
    ((out[M] = ModeRows<V, 16 + M, Mmx>()), ...);
}

// Every fast layer row of one vector type, for the level's constant table.
template <class V>
constexpr KestLayerRowSet MakeLayerRowSet()
{
    KestLayerRowSet t{};
    FillModes<V, false>(t.rows[0], std::make_integer_sequence<uint32_t, 16>());
    FillModes<V, true>(t.rows[1], std::make_integer_sequence<uint32_t, 16>());
    return t;
}

}  // namespace
