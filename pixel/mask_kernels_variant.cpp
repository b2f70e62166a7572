// The scalar references of the MMX roles of the mask row kernels. They compute in 16-bit lanes
// what the plain kernels compute per channel, with the differences the variants have: all four
// lanes interpolated, the 16-bit rule table, thresholds tested on pairs of pixels, the alpha lane
// of the premultiplied paints and tints fed with 256. The MMX-extension roles differ from the MMX
// ones only by prefetching, so they share these kernels.
#include "pixel/composite_tables.h"
#include "pixel/fill_kernels.h"
#include "pixel/mask_kernels.h"
#include "pixel/mask_pixel.h"

namespace {

using namespace kest_mask;

void MixRowsMmx(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    const int32_t t = int32_t(weight > 256 ? 256 : weight);
    for (int32_t i = 0; i < count; ++i) dst[i] = Lerp4(s1[i], s2[i], t);
}

// Each lane s2 + 2 floor((s1 - s2) w / 65536), w the 16-bit entry (share of s1 in 32768ths),
// packed with unsigned saturation.
uint32_t TableMix16(uint32_t a, uint32_t b, int32_t w)
{
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const int32_t diff = Ch(a, sh) - Ch(b, sh);
        out |= Sat(Ch(b, sh) + 2 * ((diff * w) >> 16)) << sh;
    }
    return out;
}

int32_t Entry16(const void* table, uint8_t m) { return int32_t(KestRuleWeightEntry16(table, m)); }

void RuleMixRowsMmx(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                    int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = TableMix16(s1[i], s2[i], Entry16(table, mask[i]));
}

void RuleMixRowsClipMmx(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                        const void* table, int32_t count, uint32_t upper, uint32_t lower)
{
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const uint32_t m0 = mask[i], m1 = mask[i + 1];
        if (m0 >= upper && m1 >= upper) {
            dst[i] = s1[i], dst[i + 1] = s1[i + 1];
        } else if (m0 < lower && m1 < lower) {
            dst[i] = s2[i], dst[i + 1] = s2[i + 1];
        } else {
            const uint32_t a0 = TableMix16(s1[i], s2[i], Entry16(table, mask[i]));
            const uint32_t a1 = TableMix16(s1[i + 1], s2[i + 1], Entry16(table, mask[i + 1]));
            dst[i] = a0, dst[i + 1] = a1;
        }
    }
    if (i < count) dst[i] = TableMix16(s1[i], s2[i], Entry16(table, mask[i]));
}

// The premultiplied paint and tint of the MMX roles: every lane sat(floor(x w / 2^bits) + d -
// floor(w d / 2^bits)), x the colour byte and 256 for the alpha lane.
uint32_t PremulLanes(uint32_t d, uint32_t colour, int32_t w, int bits)
{
    uint32_t out = 0;
    for (int sh = 0; sh < 32; sh += 8) {
        const int32_t x = sh == 24 ? 256 : Ch(colour, sh), dc = Ch(d, sh);
        out |= Sat(((x * w) >> bits) + dc - ((w * dc) >> bits)) << sh;
    }
    return out;
}

// Every lane, alpha included (from the colour argument), d + floor((col - d) m / 64). Pairs of
// zero coverage are left alone, which is what the formula gives for them.
void MaskPaint6XrgbMmx(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = Lerp4(dst[i], colour, int32_t(Clamp64(coverage[i])), 6);
}

// Every lane sat(floor(x m / 64) + d - floor(m d / 64)), x the colour byte and 256 for alpha.
void MaskPaint6PremulMmx(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = PremulLanes(dst[i], colour, int32_t(Clamp64(coverage[i])), 6);
}

// Colour as the plain kernel; alpha from the union table.
void TintRowArgbMmx(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = dst[i], da = d >> 24;
        dst[i] = uint32_t(KestAlphaUnionTable[o * 256 + da]) << 24 |
                 Lerp3(d, colour, KestAlphaOverWeightTable[o * 256 + da]);
    }
}

// With o' = o + floor(o / 128), every lane sat(floor(x o' / 256) + d - floor(o' d / 256)), x the
// colour byte and 256 for alpha: full opacity gives alpha 255.
void TintRowPremulMmx(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    const int32_t o = int32_t((opacity & 0xFF) + ((opacity & 0xFF) >> 7));
    for (int32_t i = 0; i < count; ++i) dst[i] = PremulLanes(dst[i], colour, o, 8);
}

}  // namespace

void KestAddMaskRowVariants(KestPixelKernelCatalog& c)
{
    c.mixRows.mmx = c.mixRows.mmxExt = &MixRowsMmx;
    c.ruleMixRows.mmx = c.ruleMixRows.mmxExt = &RuleMixRowsMmx;
    c.ruleMixRowsClip.mmx = c.ruleMixRowsClip.mmxExt = &RuleMixRowsClipMmx;
    c.maskPaint6Xrgb.mmx = c.maskPaint6Xrgb.mmxExt = &MaskPaint6XrgbMmx;
    c.maskPaint6Premul.mmx = c.maskPaint6Premul.mmxExt = &MaskPaint6PremulMmx;
    c.tintRowArgb.mmx = &TintRowArgbMmx;
    c.tintRowPremul.mmx = &TintRowPremulMmx;
}
