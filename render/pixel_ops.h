// The single-pixel blend operations of the surface loops. Each writes the destination pixel d
// (0xAARRGGBB) from the source pixel s and, where named, an opacity byte; every weight and
// product is a look-up in the two blend tables.
#pragma once
#include <cstdint>
#include "render/blend_tables.h"

namespace kest_pixel_detail {
inline uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Source weight w over the destination, writing the result alpha. The result alpha is
// A = w + e with e = Mul[d.alpha][255 - w] <= 255 - w; the colour weights floor(w * 255 / A) and
// floor(e * 255 / A) come from the over-weight table. w = 0 leaves the pixel as it is and
// w = 255 copies the colour with alpha 255, which is what the formula gives for them.
inline void Over(uint32_t& d, uint32_t s, uint32_t w)
{
    if (w == 0) return;
    if (w == 255) {
        d = s | 0xFF000000u;
        return;
    }
    const uint32_t e = KestBlendMul(Ch(d, 24), 255 - w);
    const uint32_t ws = KestBlendOverWeightTable[(w << 8) | e];
    const uint32_t wd = KestBlendOverWeightTable[(e << 8) | w];
    uint32_t out = (w + e) << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(KestBlendMul(ws, Ch(s, shift)) + KestBlendMul(wd, Ch(d, shift))) << shift;
    d = out;
}

// Each colour channel becomes Mul[w][s] + Inv[w][d]; the destination's alpha byte is kept.
inline void Blend(uint32_t& d, uint32_t s, uint32_t w)
{
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
        out |= uint32_t(KestBlendMul(w, Ch(s, shift)) + KestBlendInvMul(w, Ch(d, shift))) << shift;
    d = out;
}

inline void Add(uint32_t& d, uint32_t s, uint32_t w)
{
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t v = Ch(d, shift) + KestBlendMul(w, Ch(s, shift));
        out |= (v > 255 ? 255 : v) << shift;
    }
    d = out;
}
}  // namespace kest_pixel_detail

// Straight blend; the destination's alpha byte is kept.
inline void KestBlendPixelAlpha(uint32_t& d, uint32_t s, uint32_t op)
{
    kest_pixel_detail::Blend(d, s, KestBlendMul(s >> 24, op));
}

inline void KestOverPixelAlphaFade(uint32_t& d, uint32_t s, uint32_t op)
{
    kest_pixel_detail::Over(d, s, KestBlendMul(op, s >> 24));
}
inline void KestOverPixelAlpha(uint32_t& d, uint32_t s) { kest_pixel_detail::Over(d, s, s >> 24); }
inline void KestOverPixelOpaqueFade(uint32_t& d, uint32_t s, uint32_t op) { kest_pixel_detail::Over(d, s, op); }
inline void KestOverPixelOpaque(uint32_t& d, uint32_t s) { d = s | 0xFF000000u; }

// Saturating additions; the destination's alpha byte is kept.
inline void KestAddPixelAlpha(uint32_t& d, uint32_t s, uint32_t op)
{
    kest_pixel_detail::Add(d, s, KestBlendMul(s >> 24, op));
}
inline void KestAddPixelOpaque(uint32_t& d, uint32_t s, uint32_t op)
{
    kest_pixel_detail::Add(d, s, KestBlendMul(255, op));
}
