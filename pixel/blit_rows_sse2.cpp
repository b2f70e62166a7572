// The fast blit and fill rows for SSE2 (every x86-64 processor), four pixels at a time.
#include <cstdint>

#include "pixel/blit_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

namespace {

struct V128 {
    using R = __m128i;
    static constexpr int32_t kN = 4;

    static R Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static void Store(uint32_t* p, R v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    static R Zero() { return _mm_setzero_si128(); }
    static R Set32(uint32_t v) { return _mm_set1_epi32(int32_t(v)); }
    static R Set16(uint16_t v) { return _mm_set1_epi16(int16_t(v)); }

    static R And(R a, R b) { return _mm_and_si128(a, b); }
    static R Or(R a, R b) { return _mm_or_si128(a, b); }
    static R AndNot(R a, R b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static R Select(R mask, R a, R b) { return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b)); }

    static R Add32(R a, R b) { return _mm_add_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm_sub_epi32(a, b); }
    static R CmpEq32(R a, R b) { return _mm_cmpeq_epi32(a, b); }
    template <int n> static R Srl32(R a) { return _mm_srli_epi32(a, n); }
    template <int n> static R Sll32(R a) { return _mm_slli_epi32(a, n); }

    static R CmpEq16(R a, R b) { return _mm_cmpeq_epi16(a, b); }
    static R Add16(R a, R b) { return _mm_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm_mullo_epi16(a, b); }
    static R MulhiU16(R a, R b) { return _mm_mulhi_epu16(a, b); }
    static R MulhiS16(R a, R b) { return _mm_mulhi_epi16(a, b); }
    template <int n> static R Srl16(R a) { return _mm_srli_epi16(a, n); }

    static R UnpackLo8(R a, R b) { return _mm_unpacklo_epi8(a, b); }
    static R UnpackHi8(R a, R b) { return _mm_unpackhi_epi8(a, b); }
    static R PackUs16(R a, R b) { return _mm_packus_epi16(a, b); }
    // Weights of 16 bits in 32-bit lanes, each copied to the four channels of its pixel.
    static R SpreadLo(R w)
    {
        const R ww = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        return _mm_unpacklo_epi32(ww, ww);
    }
    static R SpreadHi(R w)
    {
        const R ww = _mm_or_si128(w, _mm_slli_epi32(w, 16));
        return _mm_unpackhi_epi32(ww, ww);
    }
    // Whether every pixel's alpha byte is 0, or 255.
    static bool AllAlphaZero(R s)
    {
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, Set32(0xFF000000u)), Zero())) == 0xFFFF;
    }
    static bool AllAlphaFull(R s)
    {
        const R alpha = Set32(0xFF000000u);
        return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alpha), alpha)) == 0xFFFF;
    }

    static R AddSatU8(R a, R b) { return _mm_adds_epu8(a, b); }

    // Source-over weights from n = 255 w and a = w + e (32-bit lanes): ws = trunc(q) and
    // wd = trunc(255 - q) with q = n / max(a, 1) in single precision (pixel/blit_rows_simd.h).
    static void OverWeights(R n, R a, R& ws, R& wd)
    {
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(n), _mm_max_ps(_mm_cvtepi32_ps(a), _mm_set1_ps(1.0f)));
        ws = _mm_cvttps_epi32(q);
        wd = _mm_cvttps_epi32(_mm_sub_ps(_mm_set1_ps(255.0f), q));
    }
};

}  // namespace

#include "pixel/blit_rows_simd.h"

void KestSetBlitRowsSse2(KestBlitRowTable& table) { SetBlitRows<V128>(table, "sse2"); }

#pragma GCC pop_options

#else

void KestSetBlitRowsSse2(KestBlitRowTable&) {}

#endif
