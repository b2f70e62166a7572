// The predictive-filter row decoder in SSE2. Each pixel is predicted from the pixel decoded just
// before it, so the pixels of a row cannot be decoded side by side; what SSE2 shortens is each
// step of that chain: the four bytes of a pixel are predicted at once with the byte instructions
// (the rounded-up average is pavgb, the median a clamp with saturating byte arithmetic) instead
// of the reference's carry-masked word arithmetic.
#include <cstdint>

#include "pixel/filter_row_blocks.h"
#include "pixel/filter_row_decoder.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <utility>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

// Per byte: min(a, b) when c >= max(a, b), max(a, b) when c <= min(a, b), else a + b - c. With
// hi = max(a, b) and lo = min(a, b) this is min(hi, lo + (hi - c) saturated at 0 and at 255):
// c >= hi leaves lo; c <= lo gives at least hi (saturating the sum keeps it so); in between
// lo + hi - c lies strictly between lo and hi and no step saturates.
inline __m128i Median(__m128i a, __m128i b, __m128i c)
{
    const __m128i hi = _mm_max_epu8(a, b), lo = _mm_min_epu8(a, b);
    return _mm_min_epu8(hi, _mm_adds_epu8(lo, _mm_subs_epu8(hi, c)));
}

template <uint32_t kType>
void DecodeBlockSse2(const uint32_t* previous, uint32_t* current, int32_t w, const uint32_t* words, bool forward,
                     KestFilterPredictor& state)
{
    __m128i p = _mm_cvtsi32_si128(int32_t(state.left)), u = _mm_cvtsi32_si128(int32_t(state.upperLeft));
    for (int32_t j = 0; j < w; ++j) {
        const uint32_t t = KestFilterTransform<(kType >> 1)>(forward ? words[j] : words[w - 1 - j]);
        const __m128i up = _mm_cvtsi32_si128(int32_t(previous[j]));
        const __m128i prediction = (kType & 1) ? _mm_avg_epu8(p, up) : Median(p, up, u);
        p = _mm_add_epi8(prediction, _mm_cvtsi32_si128(int32_t(t)));
        current[j] = uint32_t(_mm_cvtsi128_si32(p));
        u = up;
    }
    state = {uint32_t(_mm_cvtsi128_si32(p)), uint32_t(_mm_cvtsi128_si32(u))};
}

template <uint32_t... kTypes>
constexpr auto MakeBlockTable(std::integer_sequence<uint32_t, kTypes...>)
{
    return std::array<KestFilterBlockFn, sizeof...(kTypes)>{&DecodeBlockSse2<kTypes>...};
}
constexpr auto kBlockFns = MakeBlockTable(std::make_integer_sequence<uint32_t, 32>{});

bool FromSse2(const uint32_t* previous, int32_t previousLength, uint32_t* current, int32_t currentLength,
              int32_t width, int32_t start, int32_t limit, const uint8_t* types, int32_t typeCount,
              int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount, uint32_t initial,
              int32_t oddSkip, uint32_t direction)
{
    return KestDecodeFilterRowFromWith(kBlockFns.data(), previous, previousLength, current, currentLength, width,
                                       start, limit, types, typeCount, wordsPerBlock, residuals, residualCount,
                                       initial, oddSkip, direction);
}

bool WholeBlocksSse2(const uint32_t* previous, int32_t previousLength, uint32_t* current, int32_t currentLength,
                     int32_t, int32_t blocks, const uint8_t* types, int32_t typeCount, int32_t wordsPerBlock,
                     const uint32_t* residuals, int32_t residualCount, uint32_t initial, int32_t oddSkip,
                     uint32_t direction)
{
    return KestDecodeFilterRowWholeBlocksWith(kBlockFns.data(), previous, previousLength, current, currentLength,
                                              blocks, types, typeCount, wordsPerBlock, residuals, residualCount,
                                              initial, oddSkip, direction);
}

}  // namespace

uint32_t KestMedianPredictSse2(uint32_t left, uint32_t above, uint32_t upperLeft)
{
    return uint32_t(_mm_cvtsi128_si32(Median(_mm_cvtsi32_si128(int32_t(left)), _mm_cvtsi32_si128(int32_t(above)),
                                             _mm_cvtsi32_si128(int32_t(upperLeft)))));
}

constinit const KestDecodeFilterRowFromFn KestFilterRowFromSse2 = &FromSse2;
constinit const KestDecodeFilterRowFn KestFilterRowWholeBlocksSse2 = &WholeBlocksSse2;

#pragma GCC pop_options

#else

uint32_t KestMedianPredictSse2(uint32_t, uint32_t, uint32_t) { return 0; }
constinit const KestDecodeFilterRowFromFn KestFilterRowFromSse2 = nullptr;
constinit const KestDecodeFilterRowFn KestFilterRowWholeBlocksSse2 = nullptr;

#endif
