// The 256-bit vector type of the fast pixel kernels (AVX2, eight pixels): the operations the
// row templates (pixel/simd_rows.h and the family headers) are written over. Included only after
// <immintrin.h> inside an AVX2 target region; internal linkage, so that no AVX2 code can be
// shared with a caller compiled for less.
#pragma once

namespace {

struct V256 {
    using R = __m256i;
    static constexpr int32_t kN = 8;

    static R Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static void Store(uint32_t* p, R v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static R Zero() { return _mm256_setzero_si256(); }
    static R Set32(uint32_t v) { return _mm256_set1_epi32(int32_t(v)); }
    static R Set16(uint16_t v) { return _mm256_set1_epi16(int16_t(v)); }

    static R And(R a, R b) { return _mm256_and_si256(a, b); }
    static R Or(R a, R b) { return _mm256_or_si256(a, b); }
    static R AndNot(R a, R b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static R Select(R mask, R a, R b) { return _mm256_blendv_epi8(b, a, mask); }

    static R Add32(R a, R b) { return _mm256_add_epi32(a, b); }
    static R Sub32(R a, R b) { return _mm256_sub_epi32(a, b); }
    static R CmpEq32(R a, R b) { return _mm256_cmpeq_epi32(a, b); }
    template <int n> static R Srl32(R a) { return _mm256_srli_epi32(a, n); }
    template <int n> static R Sll32(R a) { return _mm256_slli_epi32(a, n); }
    template <int n> static R Sra32(R a) { return _mm256_srai_epi32(a, n); }
    // The two 32-bit lanes of each 64-bit lane swapped.
    static R SwapPairs32(R a) { return _mm256_shuffle_epi32(a, 0xB1); }

    static R CmpEq16(R a, R b) { return _mm256_cmpeq_epi16(a, b); }
    static R Add16(R a, R b) { return _mm256_add_epi16(a, b); }
    static R Sub16(R a, R b) { return _mm256_sub_epi16(a, b); }
    static R Mullo16(R a, R b) { return _mm256_mullo_epi16(a, b); }
    static R MulhiU16(R a, R b) { return _mm256_mulhi_epu16(a, b); }
    static R MulhiS16(R a, R b) { return _mm256_mulhi_epi16(a, b); }
    template <int n> static R Srl16(R a) { return _mm256_srli_epi16(a, n); }

    static R UnpackLo8(R a, R b) { return _mm256_unpacklo_epi8(a, b); }
    static R UnpackHi8(R a, R b) { return _mm256_unpackhi_epi8(a, b); }
    static R PackUs16(R a, R b) { return _mm256_packus_epi16(a, b); }
    // Weights of 16 bits in 32-bit lanes, each copied to the four channels of its pixel.
    static R SpreadLo(R w)
    {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1,
                                                       0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
    }
    static R SpreadHi(R w)
    {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8,
                                                       9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
    }
    // The low 16 bits of each 32-bit lane copied to its high 16 bits.
    static R Dup16(R w)
    {
        return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13, 0, 1, 0, 1, 4, 5,
                                                       4, 5, 8, 9, 8, 9, 12, 13, 12, 13));
    }
    // Whether every pixel's alpha byte is 0, or 255.
    static bool AllAlphaZero(R s) { return _mm256_testz_si256(s, Set32(0xFF000000u)); }
    static bool AllAlphaFull(R s) { return _mm256_testc_si256(s, Set32(0xFF000000u)); }
    // Whether the alpha bytes are neither all 0 nor all 255 (one test gives both).
    static bool AlphaMixed(R s) { return _mm256_testnzc_si256(s, Set32(0xFF000000u)); }
    // Whether either of two vectors is mixed.
    static bool AlphaMixedPair(R s0, R s1) { return AlphaMixed(s0) || AlphaMixed(s1); }

    static R AddSatU8(R a, R b) { return _mm256_adds_epu8(a, b); }
    static R SubSatU8(R a, R b) { return _mm256_subs_epu8(a, b); }
    static R MaxU8(R a, R b) { return _mm256_max_epu8(a, b); }
    static R MinU8(R a, R b) { return _mm256_min_epu8(a, b); }
    template <int n> static R Sll16(R a) { return _mm256_slli_epi16(a, n); }
    template <int n> static R Sra16(R a) { return _mm256_srai_epi16(a, n); }
    static R Max16(R a, R b) { return _mm256_max_epi16(a, b); }
    static R Min16(R a, R b) { return _mm256_min_epi16(a, b); }
    static R Srl32Var(R a, int n) { return _mm256_srli_epi32(a, n); }
    static R Sll32Var(R a, int n) { return _mm256_slli_epi32(a, n); }
    static R CmpGt32(R a, R b) { return _mm256_cmpgt_epi32(a, b); }
    // trunc(n / max(d, 1)) per 32-bit lane in single precision (n, d below 2^24: exact operands).
    static R DivTrunc32(R n, R d)
    {
        const __m256 den = _mm256_max_ps(_mm256_cvtepi32_ps(d), _mm256_set1_ps(1.0f));
        return _mm256_cvttps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(n), den));
    }
    static R CmpGt16(R a, R b) { return _mm256_cmpgt_epi16(a, b); }

    // Eight bytes, each widened to a 32-bit lane.
    static R LoadBytes32(const uint8_t* p)
    {
        return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    }
    static R Set64(uint64_t v) { return _mm256_set1_epi64x(int64_t(v)); }
    static R LoadBytes(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }
    static void StoreBytes(void* p, R v) { _mm256_storeu_si256(static_cast<__m256i*>(p), v); }
    // The bytes of the first and the second half of a vector as 16-bit lanes, in memory order;
    // the same for 16-bit lanes widened to 32 bits.
    static R Widen8Lo(R a) { return _mm256_cvtepu8_epi16(_mm256_castsi256_si128(a)); }
    static R Widen8Hi(R a) { return _mm256_cvtepu8_epi16(_mm256_extracti128_si256(a, 1)); }
    static R Widen16Lo(R a) { return _mm256_cvtepu16_epi32(_mm256_castsi256_si128(a)); }
    static R Widen16Hi(R a) { return _mm256_cvtepu16_epi32(_mm256_extracti128_si256(a, 1)); }
    // Lane 3 of each group of four 16-bit lanes (a pixel's alpha) copied to the whole group.
    static R Lane3Of4x16(R a) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xFF), 0xFF); }
    static R Mullo32(R a, R b) { return _mm256_mullo_epi32(a, b); }
    // Four vectors of 32-bit lanes (0..255) narrowed to bytes, in memory order (the packs work
    // per 128-bit half; the permutation puts the groups back in order).
    static R Narrow32To8(R a, R b, R c, R d)
    {
        const R packed = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
        return _mm256_permutevar8x32_epi32(packed, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    }

    // floor((s + n/2) / n) per 32-bit lane, n > 0, for s + n/2 below 2^32 and a quotient below
    // 2^31: s + n/2 and n are exact doubles and below 2^53, so the correctly rounded quotient
    // truncates to the floor (a non-integer quotient lies at least 1/n from an integer).
    static R DivRound32(R s, uint32_t n)
    {
        const __m256d bias = _mm256_set1_pd(2147483648.0 + double(n / 2)), dn = _mm256_set1_pd(double(n));
        const R flipped = _mm256_xor_si256(s, Set32(0x80000000u));  // s - 2^31 as a signed lane
        const __m256d lo = _mm256_div_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_castsi256_si128(flipped)), bias), dn);
        const __m256d hi =
            _mm256_div_pd(_mm256_add_pd(_mm256_cvtepi32_pd(_mm256_extracti128_si256(flipped, 1)), bias), dn);
        return _mm256_set_m128i(_mm256_cvttpd_epi32(hi), _mm256_cvttpd_epi32(lo));
    }
    // The upper 32 bits of (s + n/2) floor(2^32 / n) per 32-bit lane, n > 0, s + n/2 below 2^32.
    static R MulReciprocal32(R s, uint32_t n)
    {
        const R x = Add32(s, Set32(n / 2)), r = Set32(uint32_t((uint64_t(1) << 32) / n));
        const R even = _mm256_srli_epi64(_mm256_mul_epu32(x, r), 32);
        const R odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), r);
        return _mm256_blend_epi32(even, odd, 0xAA);
    }

    // (x + k step) >> 16 for the lanes k = 0..7, positions at or above 0 and below 2^47.
    static R Positions16(int64_t x, int64_t step)
    {
        const R k = _mm256_set_epi64x(3 * step, 2 * step, step, 0);
        const R a = _mm256_srli_epi64(_mm256_add_epi64(_mm256_set1_epi64x(x), k), 16);
        const R b = _mm256_srli_epi64(_mm256_add_epi64(_mm256_set1_epi64x(x + 4 * step), k), 16);
        const R low = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);  // the low words of the four positions
        const __m128i first = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(a, low));
        const __m128i second = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(b, low));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1);
    }
    // p[i] for the index i in each 32-bit lane.
    static R Gather32(const uint32_t* p, R index)
    {
        return _mm256_i32gather_epi32(reinterpret_cast<const int*>(p), index, 4);
    }

    // row[c] and row[c + 1] for the eight columns c at cols: two 64-bit loads per pair of
    // pixels, then the left and the right pixels sorted apart.
    static void NeighbourPairs(const uint32_t* row, const int32_t* cols, R& left, R& right)
    {
        const auto pair = [row](int32_t c) {
            int64_t v;
            __builtin_memcpy(&v, row + c, 8);
            return v;
        };
        const __m128i x0 = _mm_set_epi64x(pair(cols[1]), pair(cols[0]));
        const __m128i x1 = _mm_set_epi64x(pair(cols[3]), pair(cols[2]));
        const __m128i x2 = _mm_set_epi64x(pair(cols[5]), pair(cols[4]));
        const __m128i x3 = _mm_set_epi64x(pair(cols[7]), pair(cols[6]));
        const __m256 a = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(x0), x2, 1));
        const __m256 b = _mm256_castsi256_ps(_mm256_inserti128_si256(_mm256_castsi128_si256(x1), x3, 1));
        left = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0x88));
        right = _mm256_castps_si256(_mm256_shuffle_ps(a, b, 0xDD));
    }
    // The same for an upper and a lower row when the eight columns lie within 16 of the first
    // (a stretch by a factor of at least 1/2): the window of the rows from the first column is
    // loaded whole and permuted, which costs far less than loading each pair (and than a gather,
    // slow on some processors). Reads the columns cols[0] to cols[0] + 8 when the columns lie
    // within 8 of the first, else to cols[0] + 16, and only when that column is at most `last`,
    // a column known to be readable; false (nothing loaded) otherwise.
    static bool NeighbourWindow(const uint32_t* upper, const uint32_t* lower, const int32_t* cols, int32_t last,
                                R (&s)[4])
    {
        const int32_t c0 = cols[0];
        const R idx = Sub32(Load(reinterpret_cast<const uint32_t*>(cols)), Set32(uint32_t(c0)));
        if (c0 <= last - 8 && _mm256_testz_si256(idx, Set32(~7u))) {
            s[0] = _mm256_permutevar8x32_epi32(Load(upper + c0), idx);
            s[1] = _mm256_permutevar8x32_epi32(Load(upper + c0 + 1), idx);
            s[2] = _mm256_permutevar8x32_epi32(Load(lower + c0), idx);
            s[3] = _mm256_permutevar8x32_epi32(Load(lower + c0 + 1), idx);
            return true;
        }
        if (c0 <= last - 16 && _mm256_testz_si256(idx, Set32(~15u))) {
            // The permutation takes the low three bits of each index; the high half of the
            // window serves the indices 8 to 15.
            const R high = _mm256_cmpgt_epi32(idx, Set32(7));
            const auto pick = [idx, high](const uint32_t* p) {
                return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(Load(p), idx),
                                          _mm256_permutevar8x32_epi32(Load(p + 8), idx), high);
            };
            s[0] = pick(upper + c0);
            s[1] = pick(upper + c0 + 1);
            s[2] = pick(lower + c0);
            s[3] = pick(lower + c0 + 1);
            return true;
        }
        return false;
    }
    // table[i] for the index i (0..65535) in each 32-bit lane, as that lane. The gather reads the
    // aligned word that holds the byte (never past the end of a table of 65536 bytes) and shifts
    // the byte down.
    static R LookupBytes(const uint8_t* table, R index)
    {
        const R word = _mm256_i32gather_epi32(reinterpret_cast<const int*>(table), AndNot(Set32(3), index), 1);
        return And(_mm256_srlv_epi32(word, _mm256_slli_epi32(And(index, Set32(3)), 3)), Set32(0xFF));
    }

    // Source-over weights from n = 255 w and a = w + e (32-bit lanes): ws = trunc(q) and
    // wd = trunc(255 - q) with q = n / max(a, 1) in single precision (pixel/blit_rows_simd.h).
    static void OverWeights(R n, R a, R& ws, R& wd)
    {
        const __m256 one = _mm256_set1_ps(1.0f);
        const __m256 q = _mm256_div_ps(_mm256_cvtepi32_ps(n), _mm256_max_ps(_mm256_cvtepi32_ps(a), one));
        ws = _mm256_cvttps_epi32(q);
        wd = _mm256_cvttps_epi32(_mm256_sub_ps(_mm256_set1_ps(255.0f), q));
    }
};

}  // namespace
