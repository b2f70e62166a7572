// The stretch row kernels and the row resampling kernels, with the scalar references of their
// MMX variants: those compute every lerp byte by byte, give the flag-clear alpha of modes 0 and 2
// the colours' formula, take every mode-2 pixel through the formula, and compute modes 11 with
// min(255, dB - ((dB sA) >> 8) + sB) (after scaling the sample by o + (o >> 7) below 255).
#include "pixel/stretch_kernels.h"

#include "pixel/blend_pixel.h"
#include "pixel/fast_roles.h"
#include "pixel/kernel_table.h"

namespace {

using namespace kest_blend;

// The position of pixel i is x + i step in 32-bit wrap-around; its integer part is arithmetic.
inline int32_t Index(uint32_t pos) { return int32_t(pos) >> 16; }

// The position is kept unsigned so that a negative step wraps instead of overflowing a signed
// value. With x = 0x1FFFF and step = -0x10000 the indices are 1, then 0. The combine receives the
// destination pixel first and the sample second, and a count of zero or less writes nothing.
template <class Combine>
inline void Nearest(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, Combine f)
{
    uint32_t pos = uint32_t(x);
    for (int32_t i = 0; i < count; ++i, pos += uint32_t(step)) dst[i] = f(dst[i], src[Index(pos)]);
}

// Opacity is fixed at 255 here, so the signature has no opacity parameter and matches the full
// slots.
template <uint32_t Mode, bool Set>
void NearestFull(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step)
{
    Nearest(dst, count, src, x, step,
            [](uint32_t d, uint32_t s) { return KestBlendPixel<Mode, false, Set>(d, s, 255); });
}

template <uint32_t Mode, bool Set>
void NearestFade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, uint32_t opacity)
{
    // Only the low byte counts: an opacity of 256 acts as 0.
    const uint32_t o = opacity & 0xFF;
    Nearest(dst, count, src, x, step, [o](uint32_t d, uint32_t s) { return KestBlendPixel<Mode, true, Set>(d, s, o); });
}

// Mode 1 below 255 weighs by the sample's alpha: unscaled mode 3 with a = (sA o') >> 8, where
// o' = o + 1 above 128.
void Nearest1Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    // The extra step lets an opaque sample keep the requested weight: at o = 200, sA = 255, (255 *
    // 201) >> 8 is 200, while 255 * 200 would give 199. It starts at 129, one later than in o + (o
    // >> 7), so the two expansions disagree at 128 and can't be exchanged.
    const uint32_t o1 = o > 128 ? o + 1 : o;
    Nearest(dst, count, src, x, step,
            [o1](uint32_t d, uint32_t s) { return AlphaComposite(d, s, (AlphaOf(s) * o1) >> 8); });
}

// The bilinear sample: lerp of the two neighbours by gx (not expanded) in both rows, then of the
// two rows by e(wy).
template <bool PerByte>
inline uint32_t Sample(const uint32_t* upper, const uint32_t* lower, uint32_t pos, uint32_t wy)
{
    const auto lerp = PerByte ? &KestByteLerp4 : &KestPackedLerp4;
    const int32_t j = Index(pos);
    // The top eight bits of the 16-bit fraction: position 0x28000 gives j = 2 and gx = 128,
    // halfway to pixel 3. Because gx stops at 255, a channel going from 0 to 255 reaches at most
    // 254 here. Pixel j + 1 is read even when gx is 0, so it must be readable.
    const uint32_t gx = (pos >> 8) & 255;
    return lerp(lerp(upper[j], upper[j + 1], gx), lerp(lower[j], lower[j + 1], gx), KestExpandWeight(wy));
}

// One row weight serves the whole row, so the caller picks the two rows and wy once and only the
// horizontal position moves. PerByte chooses the lerp of the sample alone; how the sample meets
// the destination is left to f.
template <bool PerByte, class Combine>
inline void Bilinear(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy, int32_t x,
                     int32_t step, Combine f)
{
    uint32_t pos = uint32_t(x);
    wy &= 255;
    for (int32_t i = 0; i < count; ++i, pos += uint32_t(step))
        dst[i] = f(dst[i], Sample<PerByte>(upper, lower, pos, wy));
}

template <bool Mmx>
void Bilinear0Full(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy, int32_t x,
                   int32_t step)
{
    // The destination value is ignored, so all four sample bytes are stored, alpha included.
    Bilinear<Mmx>(dst, count, upper, lower, wy, x, step, [](uint32_t, uint32_t v) { return v; });
}

template <bool Mmx>
void Bilinear0Fade(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy, int32_t x,
                   int32_t step, uint32_t opacity)
{
    // The opacity is expanded like the row weight, so 255 becomes 256 and yields the sample
    // exactly. The fast rows compute the same value as o + (o >> 7), which leaves 127 alone and
    // turns 128 into 129; both sides must change together.
    const uint32_t e = KestExpandWeight(opacity & 0xFF);
    const auto lerp = Mmx ? &KestByteLerp4 : &KestPackedLerp4;
    Bilinear<Mmx>(dst, count, upper, lower, wy, x, step, [e, lerp](uint32_t d, uint32_t v) { return lerp(d, v, e); });
}

template <bool Mmx>
void Bilinear11Full(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy, int32_t x,
                    int32_t step)
{
    // Mmx switches two things at once: the lerp inside the sample and the premultiplied formula
    // applied to it.
    Bilinear<Mmx>(dst, count, upper, lower, wy, x, step, [](uint32_t d, uint32_t v) {
        return Mmx ? VariantPremulOver<false>(d, v) : KestCompositePremulKeepSrcAlpha(d, v);
    });
}

template <bool Mmx>
void Bilinear11Fade(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower, uint32_t wy, int32_t x,
                    int32_t step, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    // The two formulas take their arguments in different orders: destination first in the variant,
    // sample first in KestCompositePremulOpacity. All are uint32_t, so a swap would compile
    // silently.
    Bilinear<Mmx>(dst, count, upper, lower, wy, x, step, [o](uint32_t d, uint32_t v) {
        return Mmx ? VariantPremulOverOpacity<false>(d, v, o) : KestCompositePremulOpacity(v, o, d);
    });
}

// MMX references of the nearest kernels with a difference.
void Nearest0FadeClearMmx(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    Nearest(dst, count, src, x, step, [o](uint32_t d, uint32_t s) { return VariantLerp(d, s, o); });
}
void Nearest2FullClearMmx(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step)
{
    // The weight is the sample's own alpha and changes with each pixel, unlike the constant weight
    // of Nearest0FadeClearMmx.
    Nearest(dst, count, src, x, step, [](uint32_t d, uint32_t s) { return VariantLerp(d, s, AlphaOf(s)); });
}
void Nearest11FullClearMmx(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step)
{
    // The function can be passed without a lambda because its parameters are already in the order
    // destination, sample.
    Nearest(dst, count, src, x, step, VariantPremulOver<false>);
}

// Since p + q = 2 (p & q) + (p ^ q), half the sum is (p & q) plus half the differing bits. The
// mask drops the bit that the shift brings in from the next higher byte. Bytes 5 and 8 give 13 >>
// 1 = 6 plus 0, the floor of 6.5.
inline uint32_t Average(uint32_t p, uint32_t q) { return (((p ^ q) >> 1) & 0x7F7F7F7Fu) + (p & q); }

template <int Dir>
void DoubleRow(uint32_t* dst, int32_t count, const uint32_t* src)
{
    // With count 5 the row is s0, avg(s0, s1), s1, avg(s1, s2), s2; with count 4 it is s0, avg(s0,
    // s1), s1, s1, and s2 is not touched. Dir only changes the sign of the source index.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = i / 2;
        const uint32_t p = src[Dir * k];
        // An even count ends on an odd pixel that repeats its left neighbour: the pixel after the
        // last one read may lie outside the source.
        dst[i] = (i % 2 == 0 || i == count - 1) ? p : Average(p, src[Dir * (k + 1)]);
    }
}

}  // namespace

void KestDoubleRowWidth(uint32_t* dst, int32_t count, const uint32_t* src) { DoubleRow<1>(dst, count, src); }
// Here src must point at the rightmost pixel to be used: count 5 reads src[0], src[-1] and
// src[-2].
void KestDoubleRowWidthMirrored(uint32_t* dst, int32_t count, const uint32_t* src) { DoubleRow<-1>(dst, count, src); }

void KestAverageRows(uint32_t* dst, int32_t count, const uint32_t* a, const uint32_t* b)
{
    // Each pixel is read before it is written and no other index is involved, so dst may be the
    // same row as a or b.
    for (int32_t i = 0; i < count; ++i) dst[i] = Average(a[i], b[i]);
}

void KestAddStretchRowKernels(KestPixelKernelCatalog& c)
{
    c.stretchNearest0FullClear.plain = &NearestFull<0, false>;
    c.stretchNearest0FullSet.plain = &NearestFull<0, true>;
    c.stretchNearest0FadeClear.plain = &NearestFade<0, false>;
    c.stretchNearest0FadeSet.plain = &NearestFade<0, true>;
    c.stretchBilinear0Full.plain = &Bilinear0Full<false>;
    c.stretchBilinear0Fade.plain = &Bilinear0Fade<false>;
    c.stretchNearest1Full.plain = &NearestFull<1, false>;
    c.stretchNearest1Fade.plain = &Nearest1Fade;
    c.stretchNearest2FullClear.plain = &NearestFull<2, false>;
    c.stretchNearest2FullSet.plain = &NearestFull<2, true>;
    c.stretchNearest2FadeClear.plain = &NearestFade<2, false>;
    c.stretchNearest2FadeSet.plain = &NearestFade<2, true>;
    c.stretchNearest3Full.plain = &NearestFull<3, false>;
    c.stretchNearest3Fade.plain = &NearestFade<3, false>;
    c.stretchNearest11FullClear.plain = &NearestFull<11, false>;
    c.stretchNearest11FullSet.plain = &NearestFull<11, true>;
    c.stretchNearest11FadeClear.plain = &NearestFade<11, false>;
    c.stretchNearest11FadeSet.plain = &NearestFade<11, true>;
    c.stretchBilinear11Full.plain = &Bilinear11Full<false>;
    c.stretchBilinear11Fade.plain = &Bilinear11Fade<false>;
    c.stretchNearest12Full.plain = &NearestFull<12, false>;
    c.stretchNearest12Fade.plain = &NearestFade<12, false>;
    c.stretchNearest14Full.plain = &NearestFull<14, false>;
    c.stretchNearest14Fade.plain = &NearestFade<14, false>;
    // Mode 15 has a fade kernel only; the scaled dispatch sends its full-opacity case to the full
    // slot of mode 1.
    c.stretchNearest15Fade.plain = &NearestFade<15, false>;
    c.doubleRowWidth.plain = &KestDoubleRowWidth;
    c.doubleRowWidthMirrored.plain = &KestDoubleRowWidthMirrored;
    c.averageRows.plain = &KestAverageRows;

    // Several MMX references are copies of the plain entries, so these assignments have to come
    // after the plain ones.
    c.stretchNearest0FullClear.mmx = c.stretchNearest0FullClear.plain;
    c.stretchNearest0FadeClear.mmx = &Nearest0FadeClearMmx;
    c.stretchNearest2FullClear.mmx = &Nearest2FullClearMmx;
    c.stretchNearest11FullClear.mmx = &Nearest11FullClearMmx;
    c.stretchBilinear0Full.mmx = &Bilinear0Full<true>;
    c.stretchBilinear0Fade.mmx = &Bilinear0Fade<true>;
    c.stretchBilinear11Full.mmx = &Bilinear11Full<true>;
    c.stretchBilinear11Fade.mmx = &Bilinear11Fade<true>;
    c.doubleRowWidth.mmx = c.doubleRowWidth.plain;
    c.doubleRowWidthMirrored.mmx = c.doubleRowWidthMirrored.plain;
    c.averageRows.mmx = c.averageRows.plain;
}

void KestAddStretchRowFastKernels(KestPixelKernelCatalog& c)
{
    const struct {
        const KestStretchRowSet& set;
        KestSimdLevel level;
    } levels[] = {{KestStretchRowsSse2, KestSimdLevel::Sse2}, {KestStretchRowsAvx2, KestSimdLevel::Avx2}};
    for (const auto& l : levels) {
// The slot name selects the same member in the catalog and in both function tables, so one list
// keeps them in step. An entry the level lacks arrives as null. The list contains averageRows but
// neither doubling row, so those two get no fast version here.
#define KEST_STRETCH_ADD(name, Fn) KestAddFastRoles<Fn>(c.name, l.set.plain.name, l.set.variant.name, l.level);
        KEST_STRETCH_ROW_SLOTS(KEST_STRETCH_ADD)
#undef KEST_STRETCH_ADD
    }
}
