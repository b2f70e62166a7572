// The shared pieces of the fast row kernels, written over a vector type V (pixel/simd_v128.h,
// pixel/simd_v256.h): exact division by 255, per-pixel weights spread over channel lanes, table
// lookups per channel, and the row walks that keep every read and write inside the rows.
// Included by the family headers inside their files' target regions (internal linkage).
#pragma once
#include <cstdint>

namespace {

// floor(x / 255) per 16-bit lane, 0 <= x <= 65025.
template <class V>
inline typename V::R Div255(typename V::R x)
{
    return V::MulhiU16(V::Add16(x, V::Set16(1)), V::Set16(257));
}

// Per-pixel weights (32-bit lanes, below 65536) as four 16-bit channel weights per pixel, in the
// lane order of UnpackLo8 / UnpackHi8 of a pixel vector.
template <class V>
inline void Spread(typename V::R w, typename V::R& lo, typename V::R& hi)
{
    lo = V::SpreadLo(w);
    hi = V::SpreadHi(w);
}

// Per colour channel table[row byte * 256 + column byte]; the alpha byte 0.
template <class V>
inline typename V::R LookupChannels(const uint8_t* table, typename V::R row, typename V::R col)
{
    using R = typename V::R;
    const R lo = V::Set32(0xFF), hi = V::Set32(0xFF00);
    const R i0 = V::Or(V::And(V::template Sll32<8>(row), hi), V::And(col, lo));
    const R i1 = V::Or(V::And(row, hi), V::And(V::template Srl32<8>(col), lo));
    const R i2 = V::Or(V::And(V::template Srl32<8>(row), hi), V::And(V::template Srl32<16>(col), lo));
    return V::Or(V::LookupBytes(table, i0), V::Or(V::template Sll32<8>(V::LookupBytes(table, i1)),
                                                  V::template Sll32<16>(V::LookupBytes(table, i2))));
}

// Runs body(s, d) -> new d over a row, V::kN pixels at a time; the last few pixels go through a
// small buffer so that nothing outside the rows is read or written.
template <class V, class Body>
inline void Rows2(uint32_t* dst, const uint32_t* src, int32_t count, Body body)
{
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, body(V::Load(src + i), V::Load(dst + i)));
    if (i >= count) return;
    uint32_t s[V::kN] = {}, d[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) {
        s[k] = src[i + k];
        d[k] = dst[i + k];
    }
    V::Store(d, body(V::Load(s), V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

// Runs body(d) -> new d over a row.
template <class V, class Body>
inline void Rows1(uint32_t* dst, int32_t count, Body body)
{
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, body(V::Load(dst + i)));
    if (i >= count) return;
    uint32_t d[V::kN] = {};
    const int32_t rest = count - i;
    for (int32_t k = 0; k < rest; ++k) d[k] = dst[i + k];
    V::Store(d, body(V::Load(d)));
    for (int32_t k = 0; k < rest; ++k) dst[i + k] = d[k];
}

}  // namespace
