// The fast conversion rows for SSE2, four pixels at a time (those without table lookups); only the constant table of their
// addresses is reached from outside (pixel/convert_fast.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/convert_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "pixel/simd_v128.h"

namespace {

// Four 24-bit pixels from the first 12 of 16 bytes: each shifted down to the low lane, then the
// low lanes gathered.
constexpr int32_t kLoad24Bytes = 16;
inline __m128i Load24(const uint8_t* p)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ab = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
    const __m128i cd = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
    return _mm_unpacklo_epi64(ab, cd);
}

inline __m128i Load16(const uint16_t* p)
{
    return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

// The signed pack saturates: each lane is first sign-extended from its low 16 bits, which the
// pack then keeps as they are.
inline void Store16(uint16_t* p, __m128i v)
{
    const __m128i x = _mm_srai_epi32(_mm_slli_epi32(v, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi32(x, x));
}

}  // namespace

#include "pixel/convert_rows_simd.h"

constinit const KestConvertRowSet KestConvertRowsSse2 = MakeConvertRowSet<V128>();

#pragma GCC pop_options

#else

constinit const KestConvertRowSet KestConvertRowsSse2{};

#endif
