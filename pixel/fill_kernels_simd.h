// The fast fill rows (the colour fill, the colour and alpha setters, the colour key, premultiply,
// unpremultiply and the flatten onto a colour), written once over a vector type V. Included only
// by pixel/fill_kernels_sse2.cpp and pixel/fill_kernels_avx2.cpp inside their target regions; the
// references are pixel/fill_kernels.cpp and KestFlattenRowOnColor (pixel/blend_kernels.cpp).
// Unpremultiply reads its table for every channel of every pixel.
#pragma once
#include "pixel/fill_kernels.h"
#include "pixel/mask_kernels_simd.h"

namespace {

// Single pixels up to a vector boundary, so that no store of a wide row splits a cache line
// (two stores in one row of four would, at the 16-byte offset of a large allocation), then four
// vectors at a time.
template <class V>
void FillRowFast(uint32_t* row, int32_t count, uint32_t value)
{
    const typename V::R v = V::Set32(value);
    int32_t i = 0;
    if (count >= 4 * V::kN)
        while ((reinterpret_cast<uintptr_t>(row + i) & (sizeof(uint32_t) * V::kN - 1)) != 0) row[i++] = value;
    for (; i + 4 * V::kN <= count; i += 4 * V::kN) {
        V::Store(row + i, v);
        V::Store(row + i + V::kN, v);
        V::Store(row + i + 2 * V::kN, v);
        V::Store(row + i + 3 * V::kN, v);
    }
    for (; i + V::kN <= count; i += V::kN) V::Store(row + i, v);
    for (; i < count; ++i) row[i] = value;
}

template <class V>
void SetColorKeepAlphaFast(uint32_t* row, int32_t count, uint32_t colour)
{
    using R = typename V::R;
    const R c = V::Set32(colour & 0x00FFFFFFu), alpha = V::Set32(0xFF000000u);
    Rows1<V>(row, count, [&](R d) { return V::Or(V::And(d, alpha), c); });
}

template <class V>
void SetAlphaKeepColorFast(uint32_t* row, int32_t count, uint32_t alpha)
{
    using R = typename V::R;
    const R a = V::Set32((alpha & 0xFF) << 24), rgb = V::Set32(0x00FFFFFFu);
    Rows1<V>(row, count, [&](R d) { return V::Or(V::And(d, rgb), a); });
}

template <class V>
void AlphaFromBytesFast(uint32_t* row, const uint8_t* alpha, int32_t count)
{
    using R = typename V::R;
    const R rgb = V::Set32(0x00FFFFFFu);
    CoverageRows<V>(row, alpha, count, [&](R a, R d) { return V::Or(V::And(d, rgb), V::template Sll32<24>(a)); });
}

template <class V>
void ColorKeyFast(uint32_t* row, int32_t count, uint32_t key)
{
    using R = typename V::R;
    const R k = V::Set32(key & 0x00FFFFFFu), rgb = V::Set32(0x00FFFFFFu), alpha = V::Set32(0xFF000000u);
    Rows1<V>(row, count, [&](R d) {
        const R c = V::And(d, rgb);
        return V::Select(V::CmpEq32(c, k), c, V::Or(c, alpha));
    });
}

template <class V>
void PremultiplyFast(uint32_t* row, int32_t count)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    Rows1<V>(row, count, [](R d) {
        return Halves<V>(d, d, [](R v, R, int) { return V::Select(L::AlphaLanes(), v, L::Mul8(v, L::Alpha(v))); });
    });
}

template <class V>
void UnpremultiplyFast(uint32_t* row, int32_t count)
{
    using R = typename V::R;
    Rows1<V>(row, count, [](R d) {
        const R m = V::Set32(0xFF);
        const R a = V::template Sll32<8>(V::template Srl32<24>(d));
        R out = V::And(d, V::Set32(0xFF000000u));
        for (int c = 0; c < 3; ++c) {
            const R v = V::LookupBytes(KestUnpremultiplyTable, V::Or(a, V::And(V::Srl32Var(d, 8 * c), m)));
            out = V::Or(out, V::Sll32Var(v, 8 * c));
        }
        return out;
    });
}

// Each pixel over the colour by its own alpha: L(colour, p, pA), alpha 255.
template <class V>
void FlattenRowOnColorFast(uint32_t* row, uint32_t colour, int32_t count)
{
    using R = typename V::R;
    using L = BlendLanes<V>;
    const R c = ColourLanes<V>(colour);
    Rows1<V>(row, count, [&](R d) {
        const R r = Halves<V>(d, d, [&](R v, R, int) { return L::Lerp(c, v, L::Alpha(v)); });
        return V::Or(r, V::Set32(0xFF000000u));
    });
}

template <class V>
constexpr KestFillRowSet MakeFillRowSet()
{
    KestFillRowSet t{};
    t.fill = &FillRowFast<V>;
    t.setColorKeepAlpha = &SetColorKeepAlphaFast<V>;
    t.setAlphaKeepColor = &SetAlphaKeepColorFast<V>;
    t.alphaFromBytes = &AlphaFromBytesFast<V>;
    t.colorKey = &ColorKeyFast<V>;
    t.premultiplyRow = &PremultiplyFast<V>;
    t.unpremultiplyRow = &UnpremultiplyFast<V>;
    t.flattenRowOnColor = &FlattenRowOnColorFast<V>;
    return t;
}

}  // namespace
