// The fast conversion rows for AVX2, eight pixels at a time; only the constant table of their
// addresses is reached from outside (pixel/convert_fast.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/convert_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pixel/avx2_region_begin.h"

#include "pixel/simd_v256.h"

namespace {

// Eight 24-bit pixels: bytes 0..15 in the low half and 12..27 in the high half, each half
// spreading its first four pixels over its lanes.
constexpr int32_t kLoad24Bytes = 28;
inline __m256i Load24(const uint8_t* p)
{
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12));
    const __m256i pattern = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,  //
                                             0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(_mm256_set_m128i(hi, lo), pattern);
}

inline __m256i Load16(const uint16_t* p)
{
    return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// As the SSE2 form; the pack works per 128-bit half, so the two halves' words are brought
// together before the store.
inline void Store16(uint16_t* p, __m256i v)
{
    const __m256i x = _mm256_srai_epi32(_mm256_slli_epi32(v, 16), 16);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(x, x), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm256_castsi256_si128(packed));
}

}  // namespace

#include "pixel/convert_rows_simd.h"

constinit const KestConvertRowSet KestConvertRowsAvx2 = MakeConvertRowSet<V256>();

#include "pixel/avx2_region_end.h"

#else

constinit const KestConvertRowSet KestConvertRowsAvx2{};

#endif
