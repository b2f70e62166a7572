// The per-pixel formulas of blend modes 0-15, shared by the unscaled, stretch and affine row
// kernels (a stretched or affine kernel applies them with its sample in place of the source
// pixel), and the formulas of their two-pixel (MMX) variants.
//
// KestBlendPixel<Mode, Fade, Set>(d, s, o): the plain result for destination d, source s and
// opacity o (used only when Fade); Set is the destination-alpha flag.
#pragma once
#include <cstdint>

#include "pixel/blend_arith.h"
#include "pixel/composite_ops.h"
#include "pixel/composite_tables.h"

namespace kest_blend {

constexpr uint32_t kAlpha = 0xFF000000u;
constexpr uint32_t kColour = 0x00FFFFFFu;

inline uint32_t AlphaOf(uint32_t p) { return p >> 24; }

// Applies f to each colour byte (and to alpha when All), bytes taken from d and s.
template <bool All, class F>
inline uint32_t PerByte(uint32_t d, uint32_t s, F f)
{
    uint32_t out = 0;
    for (int c = 0; c < (All ? 32 : 24); c += 8) out |= (f(d >> c & 0xFF, s >> c & 0xFF) & 0xFF) << c;
    return out;
}

inline uint32_t Multiply(uint32_t a, uint32_t b) { return (a * b) >> 8; }
inline uint32_t Screen(uint32_t a, uint32_t b) { return 255 - (((255 - a) * (255 - b)) >> 8); }
inline uint32_t Dodge(uint32_t a, uint32_t b)
{
    const uint32_t v = (a * KestReciprocalTable[255 - b]) >> 8;
    return v < 255 ? v : 255;
}

// Unscaled mode 3 with the source weight a: colour L(d, s, W[a][dA]), alpha U[a][dA].
inline uint32_t AlphaComposite(uint32_t d, uint32_t s, uint32_t a)
{
    const uint32_t at = a * 256 + AlphaOf(d);
    return KestPackedLerp(d, s, KestAlphaOverWeightTable[at]) | uint32_t(KestAlphaUnionTable[at]) << 24;
}

template <uint32_t Mode, bool Fade, bool Set>
inline uint32_t KestBlendPixel(uint32_t d, uint32_t s, uint32_t o)
{
    const uint32_t keep = Set ? d & kAlpha : 0;
    if constexpr (Mode == 0) {
        if constexpr (Fade) return KestPackedLerp(d, s, o) | keep;
        else return Set ? keep | (s & kColour) : s;
    } else if constexpr (Mode == 1) {
        if constexpr (Fade) return AlphaComposite(d, s, o);
        else return s | kAlpha;
    } else if constexpr (Mode == 2) {
        const uint32_t w = Fade ? (o * AlphaOf(s)) >> 8 : AlphaOf(s);
        return KestPackedLerp(d, s, w) | keep;
    } else if constexpr (Mode == 3) {
        return AlphaComposite(d, s, Fade ? (o * AlphaOf(s)) >> 8 : AlphaOf(s));
    } else if constexpr (Mode == 4) {
        if constexpr (Fade) return KestBytesAddSat(d & kColour, KestScaleBytes(s, o) & kColour) | (d & kAlpha);
        else return Set ? (KestBytesAddSat(d, s) & kColour) | keep : KestBytesAddSat(d, s);
    } else if constexpr (Mode == 5) {
        if constexpr (Fade) return (KestBytesBurn(d, KestInverseScaleBytes(s, o)) & kColour) | (d & kAlpha);
        else return Set ? (KestBytesBurn(d, s) & kColour) | keep : KestBytesBurn(d, s);
    } else if constexpr (Mode == 6) {
        const uint32_t t = Fade ? KestInverseScaleBytes(s, o) : s;
        return PerByte<false>(d, t, Multiply) | keep;
    } else if constexpr (Mode == 7) {
        const uint32_t t = Fade ? KestScaleBytes(s, o) : s;
        return PerByte<false>(d, t, Dodge) | keep;
    } else if constexpr (Mode == 8 || Mode == 9) {
        const uint32_t m = Mode == 8 ? KestBytesMin(d, s) : KestBytesMax(d, s);
        if constexpr (Fade) return KestPackedLerp(d, m, o) | keep;
        else return Set ? (m & kColour) | keep : m;
    } else if constexpr (Mode == 10) {
        const uint32_t t = Fade ? KestScaleBytes(s, o) : s;
        return PerByte<false>(d, t, Screen) | (Set ? keep : kAlpha);
    } else if constexpr (Mode == 11) {
        if constexpr (Fade) {
            const uint32_t r = KestCompositePremulOpacity(s, o, d);
            return Set ? (r & kColour) | keep : r;
        } else {
            return Set ? KestCompositePremulKeepDstAlpha(s, d) : KestCompositePremulKeepSrcAlpha(d, s);
        }
    } else if constexpr (Mode == 12) {
        return KestCompositePremul(Fade ? KestScaleBytes(s, o) : s, d);
    } else if constexpr (Mode == 14) {
        if constexpr (Fade) return KestCompositeStraightOpacity(s, o, d);
        else return KestCompositePremul((KestScaleBytes(s, AlphaOf(s)) & kColour) | (s & kAlpha), d);
    } else if constexpr (Mode == 15) {
        if constexpr (Fade) return KestCompositePremul((s & kColour) | o << 24, d);
        else return s | kAlpha;
    } else {
        static_assert(Mode <= 15 && Mode != 13, "modes 0-12, 14 and 15 have a formula");
        return d;
    }
}

// The formulas of the two-pixel variants: every lerp byte by byte, the alpha byte of a
// flag-clear result computed like a fourth colour.

// Modes 0 and 2: all four bytes lerped by w.
inline uint32_t VariantLerp(uint32_t d, uint32_t s, uint32_t w) { return KestByteLerp4(d, s, w); }

// Mode 3: the plain colour weight, per byte; alpha 255 - ((255 - sA)(255 - dA) >> 8).
inline uint32_t VariantAlphaComposite(uint32_t d, uint32_t s)
{
    const uint32_t sa = AlphaOf(s), da = AlphaOf(d);
    const uint32_t colour = KestByteLerp4(d, s, KestAlphaOverWeightTable[sa * 256 + da]) & kColour;
    return colour | (255 - (((255 - sa) * (255 - da)) >> 8)) << 24;
}

// Modes 11 and 12: min(255, dB - ((dB sA) >> 8) + sB) in every byte; with Set the alpha stays.
template <bool Set>
inline uint32_t VariantPremulOver(uint32_t d, uint32_t s)
{
    const uint32_t sa = AlphaOf(s);
    const uint32_t r = PerByte<!Set>(d, s, [sa](uint32_t db, uint32_t sb) {
        const uint32_t v = db - ((db * sa) >> 8) + sb;
        return v < 255 ? v : 255;
    });
    return Set ? r | (d & kAlpha) : r;
}

// The same after scaling all four source bytes by k = o + (o >> 7).
template <bool Set>
inline uint32_t VariantPremulOverOpacity(uint32_t d, uint32_t s, uint32_t o)
{
    return VariantPremulOver<Set>(d, KestScaleBytes(s, KestExpandWeight(o)));
}

}  // namespace kest_blend
