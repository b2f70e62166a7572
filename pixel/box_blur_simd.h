// The fast box-blur rows, written once over a vector type V (pixel/simd_v128.h,
// pixel/simd_v256.h): the column updates and the slides of all four passes. Included only by
// pixel/box_blur_sse2.cpp and pixel/box_blur_avx2.cpp inside their target regions; the
// references are pixel/box_blur_kernels.cpp.
//
// Exactness. A column contribution is a byte, or (alpha passes) a colour byte times a weight of
// at most 256 shifted by 8, which fits an unsigned 16-bit lane; the sums wrap as the references'
// do. A slide first writes the running sums before each pixel to a small buffer (one SSE2 addition
// per pixel, the only serial step), then averages the buffer: (sum + n/2) floor(65536 / n) stays below
// 2^32 for a 16-bit sum, so a 32-bit product shifted by 16 is the reference's 64-bit one; the
// 32-bit averages divide in double precision or take the high half of a 64-bit product
// (DivRound32, MulReciprocal32 of the vector types).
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

enum class BlurAverage {
    Reciprocal16,  // (sum + n/2) floor(65536 / n) >> 16
    Round32,       // (sum + n/2) / n
    Reciprocal32,  // (sum + n/2) floor(2^32 / n) >> 32 from 3 pixels up, else Round32
};

// The averages of one vector of 32-bit sums; 0 for n = 0.
template <class V, BlurAverage Avg>
inline typename V::R BlurAverages(typename V::R sums, uint32_t n)
{
    if (n == 0) return V::Zero();
    if constexpr (Avg == BlurAverage::Reciprocal16)
        return V::template Srl32<16>(V::Mullo32(V::Add32(sums, V::Set32(n / 2)), V::Set32(65536 / n)));
    if constexpr (Avg == BlurAverage::Reciprocal32)
        if (n >= 3) return V::MulReciprocal32(sums, n);
    return V::DivRound32(sums, n);
}

// A slide: the averages of the running sums before each pixel, colours un-premultiplied by the
// average alpha in the alpha passes; the running sums advance by entering - leaving, wrapping
// like Sum. Exact for the sums a window of `area` pixels can hold (at most 255 area per channel).
template <class V, class Sum, bool Alpha, BlurAverage Avg>
void BlurSlideRow(uint32_t* dst, Sum* running, const Sum* entering, const Sum* leaving, uint32_t area, int32_t count)
{
    using R = typename V::R;
    constexpr bool k16 = sizeof(Sum) == 2;
    constexpr int32_t kChunk = 64;  // pixels per buffer; a multiple of every V::kN
    const R alpha = V::Set32(0xFF000000u);
    Sum sums[4 * kChunk] = {};
    // The four running sums stay in one register: stored as words and read back as a whole, they
    // would stall every pixel on store forwarding.
    const auto load = [](const Sum* p) {
        if constexpr (k16) return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        else return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    };
    const auto store = [](Sum* p, __m128i v) {
        if constexpr (k16) _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
        else _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
    };
    __m128i run = load(running);
    for (int32_t done = 0; done < count; done += kChunk) {
        const int32_t n = count - done < kChunk ? count - done : kChunk;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t at = 4 * (done + i);
            store(sums + 4 * i, run);
            if constexpr (k16) run = _mm_sub_epi16(_mm_add_epi16(run, load(entering + at)), load(leaving + at));
            else run = _mm_sub_epi32(_mm_add_epi32(run, load(entering + at)), load(leaving + at));
        }
        for (int32_t i = 0; i < n; i += V::kN) {
            // A partial last vector also averages unused sums of the buffer; only n pixels are stored.
            R avg[4];
            if constexpr (k16) {
                for (int32_t k = 0; k < 2; ++k) {
                    const R s = V::LoadBytes(sums + 4 * i + k * V::kN * 2);
                    avg[2 * k] = BlurAverages<V, Avg>(V::Widen16Lo(s), area);
                    avg[2 * k + 1] = BlurAverages<V, Avg>(V::Widen16Hi(s), area);
                }
            } else {
                for (int32_t k = 0; k < 4; ++k)
                    avg[k] = BlurAverages<V, Avg>(V::LoadBytes(sums + 4 * i + k * V::kN), area);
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
    store(running, run);
}

template <class V>
constexpr KestBoxBlurRowSet MakeBoxBlurRowSet()
{
    KestBoxBlurRowSet t{};
    t.columnOpaque16 = &BlurColumnRow<V, uint16_t, false>;
    t.columnAlpha16 = &BlurColumnRow<V, uint16_t, true>;
    t.columnOpaque32 = &BlurColumnRow<V, uint32_t, false>;
    t.columnAlpha32 = &BlurColumnRow<V, uint32_t, true>;
    t.slideOpaque16 = &BlurSlideRow<V, uint16_t, false, BlurAverage::Reciprocal16>;
    t.slideAlpha16 = &BlurSlideRow<V, uint16_t, true, BlurAverage::Reciprocal16>;
    t.slideOpaque32 = &BlurSlideRow<V, uint32_t, false, BlurAverage::Round32>;
    t.slideAlpha32 = &BlurSlideRow<V, uint32_t, true, BlurAverage::Round32>;
    t.slideOpaque32Reciprocal = &BlurSlideRow<V, uint32_t, false, BlurAverage::Reciprocal32>;
    t.slideAlpha32Reciprocal = &BlurSlideRow<V, uint32_t, true, BlurAverage::Reciprocal32>;
    return t;
}

}  // namespace
