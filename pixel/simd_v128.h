// The 128-bit vector type of the fast pixel kernels (SSE2, four pixels): the operations the
// row templates (pixel/simd_rows.h and the family headers) are written over. Included only after
// <immintrin.h> inside an SSE2 target region; internal linkage, like everything compiled per
// instruction set.
#pragma once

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
    template <int n> static R Sra32(R a) { return _mm_srai_epi32(a, n); }
    // The two 32-bit lanes of each 64-bit lane swapped.
    static R SwapPairs32(R a) { return _mm_shuffle_epi32(a, 0xB1); }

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
    // The low 16 bits of each 32-bit lane copied to its high 16 bits.
    static R Dup16(R w) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(w, 0xA0), 0xA0); }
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
    // Whether the alpha bytes are neither all 0 nor all 255: the four bytes gathered into one
    // word, which is then neither 0 nor all ones.
    static bool AlphaMixed(R s)
    {
        const R a = _mm_packs_epi32(_mm_srli_epi32(s, 24), Zero());
        const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(a, Zero())));
        return bytes + 1 > 1;
    }
    // The same over two vectors: the eight bytes gathered into one 64-bit word.
    static bool AlphaMixedPair(R s0, R s1)
    {
        const R a = _mm_packs_epi32(_mm_srli_epi32(s0, 24), _mm_srli_epi32(s1, 24));
        const uint64_t bytes = uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(a, Zero())));
        return bytes + 1 > 1;
    }

    static R AddSatU8(R a, R b) { return _mm_adds_epu8(a, b); }
    static R SubSatU8(R a, R b) { return _mm_subs_epu8(a, b); }
    static R MaxU8(R a, R b) { return _mm_max_epu8(a, b); }
    static R MinU8(R a, R b) { return _mm_min_epu8(a, b); }
    template <int n> static R Sll16(R a) { return _mm_slli_epi16(a, n); }
    template <int n> static R Sra16(R a) { return _mm_srai_epi16(a, n); }
    static R Max16(R a, R b) { return _mm_max_epi16(a, b); }
    static R Min16(R a, R b) { return _mm_min_epi16(a, b); }
    static R Srl32Var(R a, int n) { return _mm_srli_epi32(a, n); }
    static R Sll32Var(R a, int n) { return _mm_slli_epi32(a, n); }
    static R CmpGt32(R a, R b) { return _mm_cmpgt_epi32(a, b); }
    // trunc(n / max(d, 1)) per 32-bit lane in single precision (n, d below 2^24: exact operands).
    static R DivTrunc32(R n, R d)
    {
        const __m128 q = _mm_div_ps(_mm_cvtepi32_ps(n), _mm_max_ps(_mm_cvtepi32_ps(d), _mm_set1_ps(1.0f)));
        return _mm_cvttps_epi32(q);
    }
    static R CmpGt16(R a, R b) { return _mm_cmpgt_epi16(a, b); }

    // Four bytes, each widened to a 32-bit lane.
    static R LoadBytes32(const uint8_t* p)
    {
        int32_t v;
        __builtin_memcpy(&v, p, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), Zero()), Zero());
    }
    static R Set64(uint64_t v) { return _mm_set1_epi64x(int64_t(v)); }
    static R LoadBytes(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
    static void StoreBytes(void* p, R v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
    // The bytes of the first and the second half of a vector as 16-bit lanes, in memory order;
    // the same for 16-bit lanes widened to 32 bits.
    static R Widen8Lo(R a) { return _mm_unpacklo_epi8(a, Zero()); }
    static R Widen8Hi(R a) { return _mm_unpackhi_epi8(a, Zero()); }
    static R Widen16Lo(R a) { return _mm_unpacklo_epi16(a, Zero()); }
    static R Widen16Hi(R a) { return _mm_unpackhi_epi16(a, Zero()); }
    // Lane 3 of each group of four 16-bit lanes (a pixel's alpha) copied to the whole group.
    static R Lane3Of4x16(R a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    // The low 32 bits of 32-bit products (SSE2 has only the widening product of two lanes).
    static R Mullo32(R a, R b)
    {
        const R even = _mm_mul_epu32(a, b);
        const R odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
        return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, 0x08), _mm_shuffle_epi32(odd, 0x08));
    }
    // Four vectors of 32-bit lanes (0..255) narrowed to bytes, in memory order.
    static R Narrow32To8(R a, R b, R c, R d)
    {
        return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
    }

    // floor((s + n/2) / n) per 32-bit lane, n > 0, for s + n/2 below 2^32 and a quotient below
    // 2^31: s + n/2 and n are exact doubles and below 2^53, so the correctly rounded quotient
    // truncates to the floor (a non-integer quotient lies at least 1/n from an integer).
    static R DivRound32(R s, uint32_t n)
    {
        const __m128d bias = _mm_set1_pd(2147483648.0 + double(n / 2)), dn = _mm_set1_pd(double(n));
        const R flipped = _mm_xor_si128(s, Set32(0x80000000u));  // s - 2^31 as a signed lane
        const __m128d lo = _mm_div_pd(_mm_add_pd(_mm_cvtepi32_pd(flipped), bias), dn);
        const __m128d hi = _mm_div_pd(_mm_add_pd(_mm_cvtepi32_pd(_mm_shuffle_epi32(flipped, 0x0E)), bias), dn);
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(lo), _mm_cvttpd_epi32(hi));
    }
    // The upper 32 bits of (s + n/2) floor(2^32 / n) per 32-bit lane, n > 0, s + n/2 below 2^32.
    static R MulReciprocal32(R s, uint32_t n)
    {
        const R x = Add32(s, Set32(n / 2)), r = Set32(uint32_t((uint64_t(1) << 32) / n));
        const R even = _mm_srli_epi64(_mm_mul_epu32(x, r), 32);
        const R odd = _mm_mul_epu32(_mm_srli_epi64(x, 32), r);
        const R low = Set64(0xFFFFFFFFull);
        return Or(And(low, even), AndNot(low, odd));
    }

    // (x + k step) >> 16 for the lanes k = 0..3, positions at or above 0 and below 2^47.
    static R Positions16(int64_t x, int64_t step)
    {
        const R a = _mm_srli_epi64(_mm_set_epi64x(x + step, x), 16);
        const R b = _mm_srli_epi64(_mm_set_epi64x(x + 3 * step, x + 2 * step), 16);
        return _mm_unpacklo_epi64(_mm_shuffle_epi32(a, 0x08), _mm_shuffle_epi32(b, 0x08));
    }
    // p[i] for the index i in each 32-bit lane.
    static R Gather32(const uint32_t* p, R index)
    {
        alignas(16) int32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        return _mm_setr_epi32(int32_t(p[i[0]]), int32_t(p[i[1]]), int32_t(p[i[2]]), int32_t(p[i[3]]));
    }

    // row[c] and row[c + 1] for the four columns c at cols: two 64-bit loads per pair of
    // pixels, then the left and the right pixels sorted apart.
    static void NeighbourPairs(const uint32_t* row, const int32_t* cols, R& left, R& right)
    {
        const auto pair = [row](int32_t c) {
            int64_t v;
            __builtin_memcpy(&v, row + c, 8);
            return v;
        };
        const __m128 a = _mm_castsi128_ps(_mm_set_epi64x(pair(cols[1]), pair(cols[0])));
        const __m128 b = _mm_castsi128_ps(_mm_set_epi64x(pair(cols[3]), pair(cols[2])));
        left = _mm_castps_si128(_mm_shuffle_ps(a, b, 0x88));
        right = _mm_castps_si128(_mm_shuffle_ps(a, b, 0xDD));
    }
    // SSE2 has no variable permutation: the samples always come in pairs.
    static bool NeighbourWindow(const uint32_t*, const uint32_t*, const int32_t*, int32_t, R (&)[4]) { return false; }

    // table[i] for the index i (0..65535) in each 32-bit lane, as that lane. SSE2 has no gather:
    // the four bytes are read one by one.
    static R LookupBytes(const uint8_t* table, R index)
    {
        alignas(16) uint32_t i[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
        return _mm_setr_epi32(table[i[0]], table[i[1]], table[i[2]], table[i[3]]);
    }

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
