// The 512-bit vector type of the source-over rows (AVX-512F and BW, sixteen pixels): only the
// operations those row templates (pixel/blit_rows_simd.h) use. Included only after <immintrin.h>
// inside an AVX-512 target region; internal linkage, so that no AVX-512 code can be shared with a
// caller compiled for less.
#pragma once

namespace {

struct V512 {
    using R = __m512i;
    static constexpr int32_t kN = 16;

    static R Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
    static void Store(uint32_t* p, R v) { _mm512_storeu_si512(p, v); }
    static R Zero() { return _mm512_setzero_si512(); }
    static R Set32(uint32_t v) { return _mm512_set1_epi32(int32_t(v)); }
    static R Set16(uint16_t v) { return _mm512_set1_epi16(int16_t(v)); }

    static R And(R a, R b) { return _mm512_and_si512(a, b); }
    static R Or(R a, R b) { return _mm512_or_si512(a, b); }

    static R Add32(R a, R b) { return _mm512_add_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm512_sub_epi32(a, b); }
    template <int n> static R Srl32(R a) { return _mm512_srli_epi32(a, n); }
    template <int n> static R Sll32(R a) { return _mm512_slli_epi32(a, n); }

    static R Add16(R a, R b) { return _mm512_add_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm512_mullo_epi16(a, b); }
    static R MulhiU16(R a, R b) { return _mm512_mulhi_epu16(a, b); }
    template <int n> static R Srl16(R a) { return _mm512_srli_epi16(a, n); }
    template <int n> static R Sll16(R a) { return _mm512_slli_epi16(a, n); }

    // The low 16 bits of each 32-bit lane copied to its high 16 bits.
    static R Dup16(R w)
    {
        const __m128i order = _mm_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13);
        return _mm512_shuffle_epi8(w, _mm512_broadcast_i32x4(order));
    }
    // Whether every pixel's alpha byte is 0, or 255 (an unsigned pixel at or above 0xFF000000).
    static bool AllAlphaZero(R s) { return _mm512_test_epi32_mask(s, Set32(0xFF000000u)) == 0; }
    static bool AllAlphaFull(R s) { return _mm512_cmpge_epu32_mask(s, Set32(0xFF000000u)) == 0xFFFF; }
    static bool AlphaMixed(R s) { return !AllAlphaZero(s) && !AllAlphaFull(s); }
    // Whether either of two vectors is mixed.
    static bool AlphaMixedPair(R s0, R s1) { return AlphaMixed(s0) || AlphaMixed(s1); }

    // Source-over weights from n = 255 w and a = w + e (32-bit lanes): ws = trunc(q) and
    // wd = trunc(255 - q) with q = n / max(a, 1) in single precision (pixel/blit_rows_simd.h).
    static void OverWeights(R n, R a, R& ws, R& wd)
    {
        const __m512 q = _mm512_div_ps(_mm512_cvtepi32_ps(n), _mm512_max_ps(_mm512_cvtepi32_ps(a), _mm512_set1_ps(1.0f)));
        ws = _mm512_cvttps_epi32(q);
        wd = _mm512_cvttps_epi32(_mm512_sub_ps(_mm512_set1_ps(255.0f), q));
    }
};

}  // namespace
