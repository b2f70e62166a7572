// The affine row kernels and the scalar references of their six MMX variants. The plain bilinear
// kernels expand both fractions (gx = 255 reaches the right neighbour); the variants leave gx
// unexpanded, compute every lerp byte by byte, blend the flag-clear alpha of nearest mode 0 like
// the colours and compute mode 11 with min(255, dB - ((dB sA) >> 8) + sB).
#include "pixel/affine_kernels.h"

#include <cstddef>

#include "pixel/blend_pixel.h"
#include "pixel/fast_roles.h"
#include "pixel/kernel_table.h"

namespace {

using namespace kest_blend;

// The pixel at 16.16 position (x, y): byte offset pitch (y >> 16) + 4 (x >> 16), arithmetic.
inline const uint32_t* At(const uint32_t* src, uint32_t x, uint32_t y, int32_t pitch)
{
    // The casts to int32_t make the shift keep the sign, so 0xFFFF0000 is row -1, not row 65535.
    // Widening to ptrdiff_t comes before the product so that it cannot overflow 32 bits. With
    // pitch 64, x = 0x00028000 and y = 0x00010000 give byte 64 + 8 = 72.
    const auto* base = reinterpret_cast<const uint8_t*>(src);
    return reinterpret_cast<const uint32_t*>(base + ptrdiff_t(pitch) * (int32_t(y) >> 16) +
                                             ptrdiff_t(4) * (int32_t(x) >> 16));
}

// Combine takes the destination pixel first and the source pixel second, and returns the pixel to
// store.
template <class Combine>
inline void Nearest(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                    int32_t yStep, int32_t pitch, Combine f)
{
    // Unsigned positions let a negative step, or the step after the last pixel, wrap in 32 bits;
    // signed overflow would be undefined. A count of zero or less writes nothing.
    uint32_t px = uint32_t(x), py = uint32_t(y);
    for (int32_t i = 0; i < count; ++i, px += uint32_t(xStep), py += uint32_t(yStep))
        dst[i] = f(dst[i], *At(src, px, py, pitch));
}

// Set picks between the flag-clear and flag-set slots of modes 0, 2 and 11; modes with a single
// slot are registered with false.
template <uint32_t Mode, bool Set>
void NearestFull(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep, int32_t yStep,
                 int32_t pitch)
{
    Nearest(dst, count, src, x, y, xStep, yStep, pitch,
            [](uint32_t d, uint32_t s) { return KestBlendPixel<Mode, false, Set>(d, s, 255); });
}

template <uint32_t Mode, bool Set>
void NearestFade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep, int32_t yStep,
                 int32_t pitch, uint32_t opacity)
{
    // Only the low byte of the opacity counts, so 256 acts as 0.
    const uint32_t o = opacity & 0xFF;
    Nearest(dst, count, src, x, y, xStep, yStep, pitch,
            [o](uint32_t d, uint32_t s) { return KestBlendPixel<Mode, true, Set>(d, s, o); });
}

// The one nearest kernel with an MMX reference of its own: the full flag-clear slot of mode 0
// reuses the plain kernel.
void Nearest0FadeClearMmx(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                          int32_t yStep, int32_t pitch, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    Nearest(dst, count, src, x, y, xStep, yStep, pitch, [o](uint32_t d, uint32_t s) { return VariantLerp(d, s, o); });
}

// The bilinear sample of the four pixels around the position. Plain: packed lerps by e(gx) and
// e(gy). MMX: byte lerps by gx and e(gy).
template <bool Mmx>
inline uint32_t Sample(const uint32_t* src, uint32_t x, uint32_t y, int32_t pitch)
{
    // All four pixels are read even when a fraction is 0, so a position on the last column or row
    // still needs its right and lower neighbours to be readable.
    const uint32_t* p = At(src, x, y, pitch);
    const uint32_t* q = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(p) + pitch);
    // The top eight of the sixteen fraction bits become the weight: x = 0x00018000 lies in column
    // 1 with gx = 128. The lower eight bits are dropped.
    const uint32_t gx = (x >> 8) & 255, gy = (y >> 8) & 255;
    const auto lerp = Mmx ? &KestByteLerp4 : &KestPackedLerp4;
    // Expansion adds the weight's top bit, g + (g >> 7): 127 stays 127, 128 becomes 129 and 255
    // becomes 256. The variant's right neighbour therefore weighs at most 255 of 256.
    const uint32_t wx = Mmx ? gx : KestExpandWeight(gx);
    // Columns are lerped first, then the two results by rows. Each lerp rounds, so another order
    // could change low bits and part from the fast rows, which use this order.
    return lerp(lerp(p[0], p[1], wx), lerp(q[0], q[1], wx), KestExpandWeight(gy));
}

template <bool Mmx, class Combine>
inline void Bilinear(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                     int32_t yStep, int32_t pitch, Combine f)
{
    uint32_t px = uint32_t(x), py = uint32_t(y);
    for (int32_t i = 0; i < count; ++i, px += uint32_t(xStep), py += uint32_t(yStep))
        dst[i] = f(dst[i], Sample<Mmx>(src, px, py, pitch));
}

template <bool Mmx>
void Bilinear0Full(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                   int32_t yStep, int32_t pitch)
{
    // The old destination pixel is ignored, so the sample replaces all four bytes, alpha included.
    Bilinear<Mmx>(dst, count, src, x, y, xStep, yStep, pitch, [](uint32_t, uint32_t v) { return v; });
}

template <bool Mmx>
void Bilinear0Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                   int32_t yStep, int32_t pitch, uint32_t opacity)
{
    // Unlike gx, the opacity is expanded for the variant too, so 255 becomes 256 and yields the
    // sample itself, while 0 leaves the destination as it was.
    const uint32_t e = KestExpandWeight(opacity & 0xFF);
    const auto lerp = Mmx ? &KestByteLerp4 : &KestPackedLerp4;
    Bilinear<Mmx>(dst, count, src, x, y, xStep, yStep, pitch,
                  [e, lerp](uint32_t d, uint32_t v) { return lerp(d, v, e); });
}

template <bool Mmx>
void Bilinear11Full(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                    int32_t yStep, int32_t pitch)
{
    Bilinear<Mmx>(dst, count, src, x, y, xStep, yStep, pitch, [](uint32_t d, uint32_t v) {
        return Mmx ? VariantPremulOver<false>(d, v) : KestCompositePremulKeepSrcAlpha(d, v);
    });
}

// Below 255 the plain kernel expands the opacity before it scales V; the variant scales by
// o + (o >> 7) as well, within (6).
template <bool Mmx>
void Bilinear11Fade(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y, int32_t xStep,
                    int32_t yStep, int32_t pitch, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    Bilinear<Mmx>(dst, count, src, x, y, xStep, yStep, pitch, [o](uint32_t d, uint32_t v) {
        // The variant gets the raw opacity because it expands it itself; expanding here as well
        // would turn 128 into 129 and then 130. The plain call takes the sample first and the
        // destination last, the reverse of the variant's order.
        return Mmx ? VariantPremulOverOpacity<false>(d, v, o) : KestCompositePremulOpacity(v, KestExpandWeight(o), d);
    });
}

}  // namespace

// Fills every affine slot's plain kernel but only six mmx entries; the other mmx entries are left
// as they were.
void KestAddAffineRowKernels(KestPixelKernelCatalog& c)
{
    c.affineNearest0FullClear.plain = &NearestFull<0, false>;
    c.affineNearest0FullSet.plain = &NearestFull<0, true>;
    c.affineNearest0FadeClear.plain = &NearestFade<0, false>;
    c.affineNearest0FadeSet.plain = &NearestFade<0, true>;
    c.affineBilinear0Full.plain = &Bilinear0Full<false>;
    c.affineBilinear0Fade.plain = &Bilinear0Fade<false>;
    c.affineNearest1Full.plain = &NearestFull<1, false>;
    c.affineNearest1Fade.plain = &NearestFade<1, false>;
    c.affineNearest2FullClear.plain = &NearestFull<2, false>;
    c.affineNearest2FullSet.plain = &NearestFull<2, true>;
    c.affineNearest2FadeClear.plain = &NearestFade<2, false>;
    c.affineNearest2FadeSet.plain = &NearestFade<2, true>;
    c.affineNearest3Full.plain = &NearestFull<3, false>;
    c.affineNearest3Fade.plain = &NearestFade<3, false>;
    c.affineNearest11FullClear.plain = &NearestFull<11, false>;
    c.affineNearest11FullSet.plain = &NearestFull<11, true>;
    c.affineNearest11FadeClear.plain = &NearestFade<11, false>;
    c.affineNearest11FadeSet.plain = &NearestFade<11, true>;
    c.affineBilinear11Full.plain = &Bilinear11Full<false>;
    c.affineBilinear11Fade.plain = &Bilinear11Fade<false>;
    c.affineNearest12Full.plain = &NearestFull<12, false>;
    c.affineNearest12Fade.plain = &NearestFade<12, false>;
    c.affineNearest14Full.plain = &NearestFull<14, false>;
    c.affineNearest14Fade.plain = &NearestFade<14, false>;
    // Mode 15 has only a fading slot, so no full kernel is stored for it.
    c.affineNearest15Fade.plain = &NearestFade<15, false>;

    // This copies the entry stored above, so it must stay after the plain assignments.
    c.affineNearest0FullClear.mmx = c.affineNearest0FullClear.plain;
    c.affineNearest0FadeClear.mmx = &Nearest0FadeClearMmx;
    c.affineBilinear0Full.mmx = &Bilinear0Full<true>;
    c.affineBilinear0Fade.mmx = &Bilinear0Fade<true>;
    c.affineBilinear11Full.mmx = &Bilinear11Full<true>;
    c.affineBilinear11Fade.mmx = &Bilinear11Fade<true>;
}

// Offers each slot's SSE2 and AVX2 rows to the catalog. The plain and variant rows go in together,
// and a variant is null where the level has none, as for affineNearest0FullClear.
void KestAddAffineRowFastKernels(KestPixelKernelCatalog& c)
{
    const struct {
        const KestAffineRowSet& set;
        KestSimdLevel level;
    } levels[] = {{KestAffineRowsSse2, KestSimdLevel::Sse2}, {KestAffineRowsAvx2, KestSimdLevel::Avx2}};
    for (const auto& l : levels) {
// One name selects the slot in the catalog and in both row tables, so the three must spell it
// alike. A slot added to KEST_AFFINE_ROW_SLOTS is picked up here by itself, but its plain
// reference must be assigned by hand in KestAddAffineRowKernels.
#define KEST_AFFINE_ADD(name, Fn) KestAddFastRoles<Fn>(c.name, l.set.plain.name, l.set.variant.name, l.level);
        KEST_AFFINE_ROW_SLOTS(KEST_AFFINE_ADD)
#undef KEST_AFFINE_ADD
    }
}
