// Pixel arithmetic in signed 16-bit lanes: the four bytes of a pixel (B, G, R, A) are widened
// to lanes, and every weighted step keeps only the upper 16 bits of a 32-bit lane product, so
// the results are exactly those of a packed multiply-high. Serves the bilinear stretch and the
// alpha lerp of the quad walk.
#pragma once
#include <cstdint>

#include "render/pixel_ops.h"

struct KestLanes {
    int32_t v[4];  // B, G, R, A; intermediate values may leave 0..255
};

inline KestLanes KestUnpackLanes(uint32_t p)
{
    return KestLanes{{int32_t(p & 0xFF), int32_t((p >> 8) & 0xFF), int32_t((p >> 16) & 0xFF), int32_t(p >> 24)}};
}

inline uint32_t KestPackLanes(const KestLanes& l)
{
    uint32_t out = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t v = l.v[i] < 0 ? 0 : (l.v[i] > 255 ? 255 : l.v[i]);
        out |= uint32_t(v) << (8 * i);
    }
    return out;
}

// Upper 16 bits of the 32-bit product: floor(a * t / 65536). The lane values stay within
// -512..512 and t below 32768, so the product fits.
inline int32_t KestMulHigh(int32_t a, int32_t t) { return (a * t) >> 16; }

// a + 2 * floor((b - a) * t / 65536) per lane, unclamped; t is a weight times 128.
inline KestLanes KestMixLanes(const KestLanes& a, const KestLanes& b, int32_t t)
{
    KestLanes r;
    for (int i = 0; i < 4; ++i) r.v[i] = a.v[i] + 2 * KestMulHigh(b.v[i] - a.v[i], t);
    return r;
}

// Each byte d + 2 * floor((s - d) * sA / 512), alpha included, clamped: the source weighted
// by its own alpha without a shortcut for alpha 0 or 255 (alpha 255 and s - d = 255 add 254).
inline void KestLerpPixelAlpha(uint32_t& d, uint32_t s)
{
    d = KestPackLanes(KestMixLanes(KestUnpackLanes(d), KestUnpackLanes(s), int32_t(s >> 24) * 128));
}

// Each lane p + 2 * floor((q - p) * M / 65536) with M = 256 * floor(255 * w * 128 / 65536),
// clamped, then the alpha byte cleared. w is a weight 0..255.
inline uint32_t KestLerpPixels(uint32_t p, uint32_t q, uint32_t w)
{
    const int32_t m = 256 * int32_t((255u * w * 128u) >> 16);
    return KestPackLanes(KestMixLanes(KestUnpackLanes(p), KestUnpackLanes(q), m)) & 0x00FFFFFFu;
}

// The four samples around a bilinear position: s00 upper left, s01 upper right, s10 lower
// left, s11 lower right.
struct KestBilinearSamples {
    uint32_t s00, s01, s10, s11;
};

// Bilinear mix of an opaque source with weights wx, wy (0..255), unclamped.
inline KestLanes KestBilinearLanes(const KestBilinearSamples& s, uint32_t wx, uint32_t wy)
{
    const int32_t tx = int32_t(wx) * 128;
    const KestLanes top = KestMixLanes(KestUnpackLanes(s.s00), KestUnpackLanes(s.s01), tx);
    const KestLanes bottom = KestMixLanes(KestUnpackLanes(s.s10), KestUnpackLanes(s.s11), tx);
    return KestMixLanes(top, bottom, int32_t(wy) * 128);
}

// Opaque source at full opacity: the destination becomes the mix, alpha byte mixed alike.
inline void KestBilinearPixel(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy)
{
    d = KestPackLanes(KestBilinearLanes(s, wx, wy));
}

// Opaque source with opacity: the unclamped mix, then the destination moved towards it.
inline void KestBilinearPixelFade(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy,
                                  uint32_t opacity)
{
    d = KestPackLanes(KestMixLanes(KestUnpackLanes(d), KestBilinearLanes(s, wx, wy), int32_t(opacity) * 128));
}

// Source with alpha: each sample is first laid over the destination by its own alpha, then
// the four results are interpolated; the result's alpha byte is 0.
inline void KestBilinearPixelAlpha(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy)
{
    uint32_t t00 = d, t01 = d, t10 = d, t11 = d;
    KestLerpPixelAlpha(t00, s.s00);
    KestLerpPixelAlpha(t01, s.s01);
    KestLerpPixelAlpha(t10, s.s10);
    KestLerpPixelAlpha(t11, s.s11);
    d = KestLerpPixels(KestLerpPixels(t00, t01, wx), KestLerpPixels(t10, t11, wx), wy);
}

// Source with alpha and opacity: each sample blended by floor(opacity * alpha / 255) with the
// destination's alpha kept, then interpolated as above; the result's alpha byte is 0.
inline void KestBilinearPixelAlphaFade(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy,
                                       uint32_t opacity)
{
    uint32_t t00 = d, t01 = d, t10 = d, t11 = d;
    KestBlendPixelAlpha(t00, s.s00, opacity);
    KestBlendPixelAlpha(t01, s.s01, opacity);
    KestBlendPixelAlpha(t10, s.s10, opacity);
    KestBlendPixelAlpha(t11, s.s11, opacity);
    d = KestLerpPixels(KestLerpPixels(t00, t01, wx), KestLerpPixels(t10, t11, wx), wy);
}
