// The fast conversion rows (24- and 15-bit to 32-bit, grey and 8-bit palette rows to 32-bit,
// grey, gamma, opaque copy, unpremultiply and the ordered dithers to 16 bits), written once over
// a vector type V. Included only by pixel/convert_rows_sse2.cpp and pixel/convert_rows_avx2.cpp
// inside their target regions, after each has defined for its vector type:
//   Load24(p)        V::kN packed 24-bit pixels from p, each in the low three bytes of a lane
//                    (reads kLoad24Bytes bytes from p)
//   Load16(p)        V::kN 16-bit words from p, each widened to a lane
//   Store16(p, v)    the low 16 bits of each lane to V::kN words at p
// The references are in pixel/convert_rows.cpp; every table the references read is read here
// at the same index, so the pixels are the same.
#pragma once
#include "pixel/composite_tables.h"
#include "pixel/convert_kernels.h"
#include "pixel/simd_rows.h"

namespace {

template <class V>
void Rgb24To32Fast(uint32_t* dst, const uint8_t* src, int32_t count)
{
    using R = typename V::R;
    const R colour = V::Set32(0x00FFFFFFu), alpha = V::Set32(0xFF000000u);
    int32_t i = 0;
    // The last vector reads kLoad24Bytes bytes: only while they all lie inside the row.
    for (; 3 * int64_t(i) + kLoad24Bytes <= 3 * int64_t(count); i += V::kN)
        V::Store(dst + i, V::Or(V::And(Load24(src + 3 * i), colour), alpha));
    if (i < count) Kest24To32(dst + i, src + 3 * i, count - i);
}

template <class V>
void Rgb555To32Fast(uint32_t* dst, const uint16_t* src, int32_t count)
{
    using R = typename V::R;
    const R five = V::Set32(31);
    // (x << 3) + (x >> 2) of a 5-bit field: the two parts share no bit, so an or adds them.
    const auto widen = [](R x) { return V::Or(V::template Sll32<3>(x), V::template Srl32<2>(x)); };
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        const R w = Load16(src + i);
        const R r = widen(V::And(V::template Srl32<10>(w), five));
        const R g = widen(V::And(V::template Srl32<5>(w), five));
        const R b = widen(V::And(w, five));
        V::Store(dst + i, V::Or(V::Or(V::Set32(0xFF000000u), V::template Sll32<16>(r)),
                                V::Or(V::template Sll32<8>(g), b)));
    }
    if (i < count) Kest555To32(dst + i, src + i, count - i);
}

template <class V>
void Grey8To32Fast(uint32_t* dst, const uint8_t* src, int32_t count)
{
    using R = typename V::R;
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        const R v = V::LoadBytes32(src + i);
        const R grey = V::Or(v, V::Or(V::template Sll32<8>(v), V::template Sll32<16>(v)));
        V::Store(dst + i, V::Or(V::Set32(0xFF000000u), grey));
    }
    if (i < count) KestGrey8To32(dst + i, src + i, count - i);
}

template <class V>
void Expand8To32PalFast(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, V::Gather32(palette, V::LoadBytes32(src + i)));
    if (i < count) KestExpand8To32Pal(dst + i, src + i, count - i, palette);
}

// (54 r + 183 g + 19 b) >> 8 in each byte of the colour, alpha kept. In 16-bit lanes the pixel
// holds (b, r) and, shifted, (g, a): 19 b + 183 g (at most 51510) forms in the low lane, 54 r in
// the high one, and their 32-bit sum (at most 65280) is the reference's sum.
template <class V>
typename V::R GreyPixels(typename V::R p)
{
    using R = typename V::R;
    const R low = V::Set32(0x00FF00FFu);
    const R br = V::And(p, low), ga = V::And(V::template Srl16<8>(p), low);
    const R t = V::Add16(V::Mullo16(br, V::Set32(54u << 16 | 19u)), V::Mullo16(ga, V::Set32(183u)));
    const R y = V::template Srl32<8>(V::Add32(V::And(t, V::Set32(0xFFFFu)), V::template Srl32<16>(t)));
    return V::Or(V::And(p, V::Set32(0xFF000000u)), V::Or(y, V::Or(V::template Sll32<8>(y), V::template Sll32<16>(y))));
}

template <class V>
void GreyRowFast(uint32_t* row, int32_t count)
{
    Rows1<V>(row, count, [](typename V::R p) { return GreyPixels<V>(p); });
}

template <class V>
void CopyOpaqueFast(uint32_t* dst, const uint32_t* src, int32_t count)
{
    const typename V::R alpha = V::Set32(0xFF000000u);
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) V::Store(dst + i, V::Or(V::Load(src + i), alpha));
    if (i < count) KestCopyOpaque(dst + i, src + i, count - i);
}

// table[lane + channel c of p] for the three colour channels, shifted back into place.
template <class V>
typename V::R LookupColour(const uint8_t* table, typename V::R base, typename V::R p, const uint32_t (&offsets)[3])
{
    using R = typename V::R;
    const R m = V::Set32(0xFF);
    R out = V::Zero();
    for (int c = 0; c < 3; ++c) {
        const R index = V::Add32(V::Add32(base, V::Set32(offsets[c])), V::And(V::Srl32Var(p, 8 * c), m));
        const R v = V::LookupBytes(table, index);
        out = V::Or(out, V::Sll32Var(v, 8 * c));
    }
    return out;
}

template <class V>
void UnpremultiplyFast(uint32_t* dst, const uint32_t* src, int32_t count)
{
    using R = typename V::R;
    static constexpr uint32_t kSame[3] = {0, 0, 0};
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        const R p = V::Load(src + i);
        const R row = V::template Sll32<8>(V::template Srl32<24>(p));
        const R colour = LookupColour<V>(KestUnpremultiplyTable, row, p, kSame);
        V::Store(dst + i, V::Or(V::And(p, V::Set32(0xFF000000u)), colour));
    }
    if (i < count) KestUnpremultiply(dst + i, src + i, count - i);
}

// Pixels with alpha 0 are left as they are.
template <class V>
void ApplyGammaFast(uint32_t* row, int32_t count, const uint8_t* tables)
{
    using R = typename V::R;
    static constexpr uint32_t kChannels[3] = {0, 256, 512};
    Rows1<V>(row, count, [tables](R p) {
        const R alpha = V::And(p, V::Set32(0xFF000000u));
        const R mapped = V::Or(alpha, LookupColour<V>(tables, V::Zero(), p, kChannels));
        return V::Select(V::CmpEq32(alpha, V::Zero()), p, mapped);
    });
}

// The ordered dithers to 16 bits. The dither cell of lane k is the same in every vector of the
// row (vectors start at multiples of 4 pixels), so each lane's table offset is set once.
template <class V, uint32_t kRedShift, uint32_t kGreenTable>
void DitherTo16Fast(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase)
{
    using R = typename V::R;
    alignas(32) uint32_t cells[V::kN];
    for (int32_t k = 0; k < V::kN; ++k)
        cells[k] = (4 * (uint32_t(yPhase) & 3) + ((uint32_t(xPhase) + uint32_t(k)) & 3)) * 512;
    const R base = V::Load(cells), m = V::Set32(0xFF);
    const auto lookup = [&](R p, int shift, uint32_t table) {
        const R index = V::Add32(V::Add32(base, V::Set32(table)), V::And(V::Srl32Var(p, shift), m));
        return V::LookupBytes(KestDither565Table, index);
    };
    int32_t i = 0;
    for (; i + V::kN <= count; i += V::kN) {
        const R p = V::Load(src + i);
        const R out = V::Or(V::Sll32Var(lookup(p, 16, 0), kRedShift),
                            V::Or(V::template Sll32<5>(lookup(p, 8, kGreenTable)), lookup(p, 0, 0)));
        Store16(dst + i, out);
    }
    if (i < count) {
        // The rest starts on the cell its first pixel has in the row.
        const int32_t x = int32_t((uint32_t(xPhase) + uint32_t(i)) & 3);
        if constexpr (kRedShift == 11) Kest32To565Dither(dst + i, src + i, count - i, x, yPhase);
        else Kest32To555Dither(dst + i, src + i, count - i, x, yPhase);
    }
}

template <class V>
constexpr KestConvertRowSet MakeConvertRowSet()
{
    KestConvertRowSet s;
    s.rgb24To32 = &Rgb24To32Fast<V>;
    s.rgb555To32 = &Rgb555To32Fast<V>;
    s.grey8To32 = &Grey8To32Fast<V>;
    s.greyRow = &GreyRowFast<V>;
    s.copyOpaque = &CopyOpaqueFast<V>;
    // The rows that look up a table per pixel need a gather: without one (SSE2) each lookup goes
    // through memory a lane at a time, slower than the reference's own loop, so those rows are
    // left to the reference there.
    if constexpr (V::kN == 8) {
        s.expand8To32Pal = &Expand8To32PalFast<V>;
        s.unpremultiply = &UnpremultiplyFast<V>;
        s.applyGamma = &ApplyGammaFast<V>;
        s.rgb32To565Dither = &DitherTo16Fast<V, 11, 256>;
        s.rgb32To555Dither = &DitherTo16Fast<V, 10, 0>;
    }
    return s;
}

}  // namespace
