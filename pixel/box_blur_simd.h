// The fast box-blur rows, written once over a vector type V (pixel/simd_v128.h,
// pixel/simd_v256.h): the column updates of all four passes and the slides of the two 16-bit
// passes. Included only by pixel/box_blur_sse2.cpp and pixel/box_blur_avx2.cpp inside their
// target regions; the references are pixel/box_blur_kernels.cpp.
//
// Exactness. A column contribution is a byte, or (alpha passes) a colour byte times a weight of
// at most 256 shifted by 8, which fits an unsigned 16-bit lane; the sums wrap as the references'
// do. A slide first writes the running sums before each pixel to a small buffer (one SSE2 addition
// per pixel, the only serial step), then averages the buffer: (sum + n/2) floor(65536 / n) stays below
// 2^32 for a 16-bit sum, so a 32-bit product shifted by 16 is the reference's 64-bit one.
#pragma once
#include "pixel/box_blur.h"
#include "pixel/composite_tables.h"
#include "pixel/kernel_table.h"
#include "pixel/simd_rows.h"

namespace {

// A pixel's four column contributions as the reference computes them.
template <bool Alpha>
inline uint32_t BlurContribution(uint32_t p, int c)
{
    const uint32_t a = p >> 24, w = a >= 128 ? a + 1 : a;
    const uint32_t ch = (p >> (8 * c)) & 0xFF;
    return c == 3 ? a : Alpha ? (ch * w) >> 8 : ch;
}

// The contributions of a vector of pixels as 16-bit lanes (blue, green, red, alpha per pixel),
// the first and the second half of the pixels in memory order.
template <class V, bool Alpha>
inline void BlurContributions(typename V::R p, typename V::R& lo, typename V::R& hi)
{
    using R = typename V::R;
    lo = V::Widen8Lo(p);
    hi = V::Widen8Hi(p);
    if constexpr (Alpha) {
        const R alphaLanes = V::Set64(0xFFFF000000000000ull);
        const auto premultiply = [alphaLanes](R x) {
            const R a = V::Lane3Of4x16(x);
            const R w = V::Sub16(a, V::CmpGt16(a, V::Set16(127)));  // a + 1 from 128 up
            return V::Select(alphaLanes, x, V::template Srl16<8>(V::Mullo16(x, w)));
        };
        lo = premultiply(lo);
        hi = premultiply(hi);
    }
}

template <class V, class Sum, bool Alpha>
void BlurColumnRow(Sum* sums, const uint32_t* entering, const uint32_t* leaving, int32_t count)
{
    using R = typename V::R;
    constexpr int32_t kLanes = V::kN * 4 / int32_t(sizeof(Sum));  // sums per vector
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        R eLo, eHi, lLo, lHi;
        BlurContributions<V, Alpha>(V::Load(entering + i), eLo, eHi);
        BlurContributions<V, Alpha>(V::Load(leaving + i), lLo, lHi);
        Sum* p = sums + 4 * i;
        if constexpr (sizeof(Sum) == 2) {
            V::StoreBytes(p, V::Sub16(V::Add16(V::LoadBytes(p), eLo), lLo));
            V::StoreBytes(p + kLanes, V::Sub16(V::Add16(V::LoadBytes(p + kLanes), eHi), lHi));
        } else {
            const R e[4] = {V::Widen16Lo(eLo), V::Widen16Hi(eLo), V::Widen16Lo(eHi), V::Widen16Hi(eHi)};
            const R l[4] = {V::Widen16Lo(lLo), V::Widen16Hi(lLo), V::Widen16Lo(lHi), V::Widen16Hi(lHi)};
            for (int32_t k = 0; k < 4; ++k)
                V::StoreBytes(p + k * kLanes, V::Sub32(V::Add32(V::LoadBytes(p + k * kLanes), e[k]), l[k]));
        }
    }
    for (; i < count; ++i)
        for (int c = 0; c < 4; ++c)
            sums[4 * i + c] = Sum(sums[4 * i + c] + BlurContribution<Alpha>(entering[i], c) -
                                  BlurContribution<Alpha>(leaving[i], c));
}

// The 16-bit slide: averages (sum + n/2) floor(65536 / n) >> 16 (0 for n = 0), colours
// un-premultiplied by the average alpha in the alpha pass.
template <class V, bool Alpha>
void BlurSlideRow16(uint32_t* dst, uint16_t* running, const uint16_t* entering, const uint16_t* leaving,
                    uint32_t area, int32_t count)
{
    using R = typename V::R;
    constexpr int32_t kChunk = 64;  // pixels per buffer; a multiple of every V::kN
    const R half = V::Set32(area ? area / 2 : 0), recip = V::Set32(area ? 65536 / area : 0);
    const R alpha = V::Set32(0xFF000000u);
    uint16_t sums[4 * kChunk] = {};
    // The four running sums stay in one register: stored as words and read back as a whole, they
    // would stall every pixel on store forwarding.
    __m128i run = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(running));
    for (int32_t done = 0; done < count; done += kChunk) {
        const int32_t n = count - done < kChunk ? count - done : kChunk;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t at = 4 * (done + i);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(sums + 4 * i), run);
            run = _mm_sub_epi16(_mm_add_epi16(run, _mm_loadl_epi64(reinterpret_cast<const __m128i*>(entering + at))),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(leaving + at)));
        }
        for (int32_t i = 0; i < n; i += V::kN) {
            // A partial last vector also averages unused sums of the buffer; only n pixels are stored.
            R avg[4];
            for (int32_t k = 0; k < 2; ++k) {
                const R s = V::LoadBytes(sums + 4 * i + k * V::kN * 2);
                avg[2 * k] = V::template Srl32<16>(V::Mullo32(V::Add32(V::Widen16Lo(s), half), recip));
                avg[2 * k + 1] = V::template Srl32<16>(V::Mullo32(V::Add32(V::Widen16Hi(s), half), recip));
            }
            R px = V::Narrow32To8(avg[0], avg[1], avg[2], avg[3]);
            if constexpr (Alpha) {
                const R a = V::template Srl32<24>(px);
                const R row = V::Or(a, V::Or(V::template Sll32<8>(a), V::template Sll32<16>(a)));
                px = V::Or(LookupChannels<V>(KestUnpremultiplyTable, row, px), V::And(px, alpha));
            }
            if (i + V::kN <= n) {
                V::Store(dst + done + i, px);
            } else {
                uint32_t tail[V::kN];
                V::Store(tail, px);
                for (int32_t k = 0; i + k < n; ++k) dst[done + i + k] = tail[k];
            }
        }
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(running), run);
}

template <class V>
constexpr KestBoxBlurRowSet MakeBoxBlurRowSet()
{
    KestBoxBlurRowSet t{};
    t.columnOpaque16 = &BlurColumnRow<V, uint16_t, false>;
    t.columnAlpha16 = &BlurColumnRow<V, uint16_t, true>;
    t.columnOpaque32 = &BlurColumnRow<V, uint32_t, false>;
    t.columnAlpha32 = &BlurColumnRow<V, uint32_t, true>;
    t.slideOpaque16 = &BlurSlideRow16<V, false>;
    t.slideAlpha16 = &BlurSlideRow16<V, true>;
    return t;
}

}  // namespace
