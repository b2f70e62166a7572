// Pixel arithmetic in signed 16-bit lanes: the four bytes of a pixel (B, G, R, A) are widened
// to lanes, and every weighted step keeps only the upper 16 bits of a 32-bit lane product, so
// the results are exactly those of a packed multiply-high. Serves the bilinear stretch and the
// alpha lerp of the quad walk.
//
// The operations have a plain form (namespace kest_lane_plain, the reference) and, where SSE2
// exists, a packed form that gives the same pixels; KestLerpPixelAlpha and KestBilinearPixel*
// are the packed form when there is one.
#pragma once
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace kest_lane_plain {

// Each byte d + 2 * floor((s - d) * sA / 512), alpha included, clamped: the source weighted
// by its own alpha without a shortcut for alpha 0 or 255 (alpha 255 and s - d = 255 add 254).
inline void LerpPixelAlpha(uint32_t& d, uint32_t s)
{
    d = KestPackLanes(KestMixLanes(KestUnpackLanes(d), KestUnpackLanes(s), int32_t(s >> 24) * 128));
}

// Opaque source at full opacity: the destination becomes the mix, alpha byte mixed alike.
inline void BilinearPixel(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy)
{
    d = KestPackLanes(KestBilinearLanes(s, wx, wy));
}

// Opaque source with opacity: the unclamped mix, then the destination moved towards it.
inline void BilinearPixelFade(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy,
                              uint32_t opacity)
{
    d = KestPackLanes(KestMixLanes(KestUnpackLanes(d), KestBilinearLanes(s, wx, wy), int32_t(opacity) * 128));
}

// Source with alpha: each sample is first laid over the destination by its own alpha, then
// the four results are interpolated; the result's alpha byte is 0.
inline void BilinearPixelAlpha(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy)
{
    uint32_t t00 = d, t01 = d, t10 = d, t11 = d;
    LerpPixelAlpha(t00, s.s00);
    LerpPixelAlpha(t01, s.s01);
    LerpPixelAlpha(t10, s.s10);
    LerpPixelAlpha(t11, s.s11);
    d = KestLerpPixels(KestLerpPixels(t00, t01, wx), KestLerpPixels(t10, t11, wx), wy);
}

// Source with alpha and opacity: each sample blended by floor(opacity * alpha / 255) with the
// destination's alpha kept, then interpolated as above; the result's alpha byte is 0.
inline void BilinearPixelAlphaFade(uint32_t& d, const KestBilinearSamples& s, uint32_t wx, uint32_t wy,
                                   uint32_t opacity)
{
    uint32_t t00 = d, t01 = d, t10 = d, t11 = d;
    KestBlendPixelAlpha(t00, s.s00, opacity);
    KestBlendPixelAlpha(t01, s.s01, opacity);
    KestBlendPixelAlpha(t10, s.s10, opacity);
    KestBlendPixelAlpha(t11, s.s11, opacity);
    d = KestLerpPixels(KestLerpPixels(t00, t01, wx), KestLerpPixels(t10, t11, wx), wy);
}

}  // namespace kest_lane_plain

#if defined(__SSE2__)
namespace kest_lane_sse2 {

// Two pixels widened to 16-bit lanes: a in lanes 0-3, b in lanes 4-7.
inline __m128i Widen(uint32_t a, uint32_t b)
{
    return _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b))),
                             _mm_setzero_si128());
}

// Two neighbouring pixels p[0], p[1] widened: p[0] in lanes 0-3, p[1] in lanes 4-7.
inline __m128i WidenPair(const uint32_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// a + 2 * floor((b - a) * t / 65536) per lane (a packed multiply-high).
inline __m128i Mix(__m128i a, __m128i b, __m128i t)
{
    const __m128i m = _mm_mulhi_epi16(_mm_sub_epi16(b, a), t);
    return _mm_add_epi16(a, _mm_add_epi16(m, m));
}

inline __m128i Clamp(__m128i v)
{
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}

inline __m128i Weight(uint32_t t) { return _mm_set1_epi16(int16_t(t)); }

// The low four lanes as a clamped pixel.
inline uint32_t Pack(__m128i v) { return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }

// Low lanes: the unclamped bilinear mix. The horizontal steps of the upper and the lower row
// run side by side ([s00 | s10] towards [s01 | s11]); the vertical step mixes the halves.
inline __m128i Bilinear(const uint32_t* upper, const uint32_t* lower, uint32_t wx, uint32_t wy)
{
    const __m128i u = WidenPair(upper), l = WidenPair(lower);
    const __m128i h = Mix(_mm_unpacklo_epi64(u, l), _mm_unpackhi_epi64(u, l), Weight(wx * 128));
    return Mix(h, _mm_unpackhi_epi64(h, h), Weight(wy * 128));
}

// The three KestLerpPixels steps over the four already weighted samples, given as
// [t00 | t10] and [t01 | t11].
inline uint32_t LerpFour(__m128i left, __m128i right, uint32_t wx, uint32_t wy)
{
    const __m128i h = Clamp(Mix(left, right, Weight(256 * ((255u * wx * 128u) >> 16))));
    const __m128i v = Clamp(Mix(h, _mm_unpackhi_epi64(h, h), Weight(256 * ((255u * wy * 128u) >> 16))));
    return Pack(v) & 0x00FFFFFFu;
}

// Each pixel of a widened pair laid over d by its own alpha: KestLerpPixelAlpha on one or two
// pixels at once.
inline __m128i LerpAlpha(__m128i d, __m128i s)
{
    const __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    return Clamp(Mix(d, s, _mm_slli_epi16(a, 7)));
}

}  // namespace kest_lane_sse2
#endif

// Each byte d + 2 * floor((s - d) * sA / 512), alpha included, clamped: the source weighted
// by its own alpha without a shortcut for alpha 0 or 255 (alpha 255 and s - d = 255 add 254).
// The pixel operation of the quad walk and the per-sample step of KestBilinearPixelAlpha.
inline void KestLerpPixelAlpha(uint32_t& d, uint32_t s)
{
#if defined(__SSE2__)
    namespace v = kest_lane_sse2;
    d = v::Pack(v::LerpAlpha(v::Widen(d, 0), v::Widen(s, 0)));
#else
    kest_lane_plain::LerpPixelAlpha(d, s);
#endif
}

// The operations of the bilinear loops. upper points at s00 with s01 after it, lower at s10
// with s11 after it; wx and wy are the weights 0..255.

// Opaque source at full opacity: the destination becomes the mix, alpha byte mixed alike.
inline void KestBilinearPixel(uint32_t& d, const uint32_t* upper, const uint32_t* lower, uint32_t wx, uint32_t wy)
{
#if defined(__SSE2__)
    d = kest_lane_sse2::Pack(kest_lane_sse2::Bilinear(upper, lower, wx, wy));
#else
    kest_lane_plain::BilinearPixel(d, KestBilinearSamples{upper[0], upper[1], lower[0], lower[1]}, wx, wy);
#endif
}

// Opaque source with opacity: the unclamped mix, then the destination moved towards it.
inline void KestBilinearPixelFade(uint32_t& d, const uint32_t* upper, const uint32_t* lower, uint32_t wx,
                                  uint32_t wy, uint32_t opacity)
{
#if defined(__SSE2__)
    namespace v = kest_lane_sse2;
    d = v::Pack(v::Mix(v::Widen(d, 0), v::Bilinear(upper, lower, wx, wy), v::Weight(opacity * 128)));
#else
    kest_lane_plain::BilinearPixelFade(d, KestBilinearSamples{upper[0], upper[1], lower[0], lower[1]}, wx, wy,
                                       opacity);
#endif
}

// Source with alpha: each sample laid over the destination by its own alpha, then the four
// results interpolated; the result's alpha byte is 0.
inline void KestBilinearPixelAlpha(uint32_t& d, const uint32_t* upper, const uint32_t* lower, uint32_t wx,
                                   uint32_t wy)
{
#if defined(__SSE2__)
    namespace v = kest_lane_sse2;
    const __m128i dd = v::Widen(d, d);
    const __m128i u = v::WidenPair(upper), l = v::WidenPair(lower);
    d = v::LerpFour(v::LerpAlpha(dd, _mm_unpacklo_epi64(u, l)), v::LerpAlpha(dd, _mm_unpackhi_epi64(u, l)), wx, wy);
#else
    kest_lane_plain::BilinearPixelAlpha(d, KestBilinearSamples{upper[0], upper[1], lower[0], lower[1]}, wx, wy);
#endif
}

// Source with alpha and opacity: each sample blended by floor(opacity * alpha / 255) with the
// destination's alpha kept, then interpolated; the result's alpha byte is 0.
inline void KestBilinearPixelAlphaFade(uint32_t& d, const uint32_t* upper, const uint32_t* lower, uint32_t wx,
                                       uint32_t wy, uint32_t opacity)
{
#if defined(__SSE2__)
    namespace v = kest_lane_sse2;
    uint32_t t00 = d, t01 = d, t10 = d, t11 = d;
    KestBlendPixelAlpha(t00, upper[0], opacity);
    KestBlendPixelAlpha(t01, upper[1], opacity);
    KestBlendPixelAlpha(t10, lower[0], opacity);
    KestBlendPixelAlpha(t11, lower[1], opacity);
    d = v::LerpFour(v::Widen(t00, t10), v::Widen(t01, t11), wx, wy);
#else
    kest_lane_plain::BilinearPixelAlphaFade(d, KestBilinearSamples{upper[0], upper[1], lower[0], lower[1]}, wx, wy,
                                            opacity);
#endif
}
