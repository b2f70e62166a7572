// The plain mask row kernels: two-row mixes, rule mixes, coverage paints, tints, alpha erases.
#include "pixel/mask_kernels.h"

#include "pixel/composite_tables.h"
#include "pixel/fast_roles.h"
#include "pixel/fill_kernels.h"
#include "pixel/mask_pixel.h"

namespace {

using namespace kest_mask;

// Row s is the alpha laid over, column d the one beneath. Both must be at most 255, or the index
// leaves its row.
uint32_t OverWeight(uint32_t s, uint32_t d) { return KestAlphaOverWeightTable[s * 256 + d]; }
uint32_t Union(uint32_t s, uint32_t d) { return KestAlphaUnionTable[s * 256 + d]; }

// --- Mixes of two rows.

void MixRows(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    // The limit is applied while the weight is still unsigned; a huge value cast first could turn
    // negative and slip under it.
    const int32_t t = int32_t(weight > 256 ? 256 : weight);
    for (int32_t i = 0; i < count; ++i) dst[i] = Lerp3(s1[i], s2[i], t);
}

void MixRows4(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    const int32_t t = int32_t(weight > 256 ? 256 : weight);
    for (int32_t i = 0; i < count; ++i) dst[i] = Lerp4(s1[i], s2[i], t);
}

// Straight-alpha mix at weight w (0..256 of the second row).
uint32_t AlphaMix(uint32_t a, uint32_t b, int32_t w)
{
    const int32_t aa = Ch(a, 24), ba = Ch(b, 24);
    const uint32_t alpha = uint32_t(aa + (((ba - aa) * w) >> 8));
    // The colour weight depends on each pixel's share of alpha, not on w alone. With a opaque, b
    // clear and w 128, the shares are 0 for b and 127 for a. Keeping w within 0..256 keeps both
    // shares within a byte, as the table index needs.
    const uint32_t cw = OverWeight(uint32_t(ba * w) >> 8, uint32_t(aa * (256 - w)) >> 8);
    return alpha << 24 | Lerp3(a, b, int32_t(cw));
}

void MixRowsAlpha(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight)
{
    // Here the weight runs 0..255, unlike in MixRows. Adding 1 from 128 upwards stretches it to
    // 256, so 255 gives the second row its full weight while 127 and below stay as they are.
    const uint32_t t = weight > 255 ? 255 : weight;
    const int32_t w = int32_t(t > 127 ? t + 1 : t);
    for (int32_t i = 0; i < count; ++i) dst[i] = AlphaMix(s1[i], s2[i], w);
}

template <uint32_t (*Mix)(uint32_t, uint32_t, int32_t)>
void RuleMix(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
             int32_t count)
{
    // The table entry reaches Mix unchecked, so it has to lie in 0..256: in AlphaMix a larger one
    // makes 256 - w negative and the lookup index leaves the table.
    for (int32_t i = 0; i < count; ++i) dst[i] = Mix(s1[i], s2[i], int32_t(KestRuleWeightEntry32(table, mask[i])));
}

template <uint32_t (*Mix)(uint32_t, uint32_t, int32_t)>
void RuleMixClip(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask, const void* table,
                 int32_t count, uint32_t upper, uint32_t lower)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t m = mask[i];
        // Outside the thresholds the pixel is copied whole, alpha included, and the weight table
        // is not read. With upper 100 and lower 50, mask 120 copies s1, 30 copies s2 and 70 mixes.
        // The upper test comes first, so it wins if the thresholds cross.
        dst[i] = m >= upper ? s1[i] : m < lower ? s2[i] : Mix(s1[i], s2[i], int32_t(KestRuleWeightEntry32(table, m)));
    }
}

// These wrappers give Lerp3 and Lerp4 the exact three-argument signature the Mix template
// parameter asks for; Lerp3 is also called with a bit count.
uint32_t Mix3(uint32_t a, uint32_t b, int32_t w) { return Lerp3(a, b, w); }
uint32_t Mix4(uint32_t a, uint32_t b, int32_t w) { return Lerp4(a, b, w); }

// Between the thresholds the clipped alpha mix takes its alpha from the union table.
uint32_t AlphaMixUnion(uint32_t a, uint32_t b, int32_t w)
{
    // These are the same two alpha shares AlphaMix looks up, so colour weight and alpha come from
    // one pair. The mask then drops the linear alpha that AlphaMix computed.
    const uint32_t ua = uint32_t(Ch(b, 24) * w) >> 8, va = uint32_t(Ch(a, 24) * (256 - w)) >> 8;
    return Union(ua, va) << 24 | (AlphaMix(a, b, w) & 0x00FFFFFFu);
}

// --- Painting a colour through coverage. Depth 8 or 6 (65 levels); Opa scales the coverage.

template <int Depth>
uint32_t Coverage(uint8_t m)
{
    return Depth == 8 ? m : Clamp64(m);
}

// How Paint treats the destination: Xrgb takes the colour mix alone, Keep puts the old alpha byte
// back, Argb looks up both alpha and colour weight, and Premul adds the scaled colour to a dimmed
// destination.
enum class Dest { Xrgb, Keep, Argb, Premul };

template <int Depth, Dest D>
uint32_t Paint(uint32_t d, uint32_t col, uint32_t s)
{
    const int bits = Depth == 8 ? 8 : 6;
    if constexpr (D == Dest::Xrgb) return Lerp3(d, col, int32_t(s), bits);
    if constexpr (D == Dest::Keep) return (d & 0xFF000000u) | Lerp3(d, col, int32_t(s), bits);
    const uint32_t da = d >> 24;
    if constexpr (D == Dest::Argb) {
        // At depth 6 the rows are indexed by s up to 64, so coverage has to be clamped before it
        // gets here. The looked-up weight goes to Lerp3 without a bit count at either depth.
        const uint8_t* unionT = Depth == 8 ? KestAlphaUnionTable : KestAlphaUnionTable65;
        const uint8_t* over = Depth == 8 ? KestAlphaOverWeightTable : KestAlphaOverWeightTable65;
        return uint32_t(unionT[s * 256 + da]) << 24 | Lerp3(d, col, over[s * 256 + da]);
    }
    // Stretches 0..64 to 0..255: 32 becomes 128, and 64 becomes 256 - 1 = 255. Without the s / 64
    // term, full coverage would make 255 - k negative.
    const int32_t k = Depth == 8 ? int32_t(s) : int32_t(4 * s - s / 64);
    uint32_t out = 0;
    for (int sh = 0; sh < 24; sh += 8)
        out |= Sat(((Ch(col, sh) * int32_t(s)) >> bits) + ((Ch(d, sh) * (255 - k)) >> 8)) << sh;
    // The sum can reach 256: da 255 and k 255 give 510 - 254. Subtracting v >> 8 folds that to
    // 255; otherwise the shift by 24 would drop the bit and leave alpha 0.
    const int32_t v = int32_t(da) + k - ((int32_t(da) * k) >> 8);
    return out | uint32_t(v - (v >> 8)) << 24;
}

template <int Depth, Dest D>
void PaintRow(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = Paint<Depth, D>(dst[i], colour, Coverage<Depth>(coverage[i]));
}

template <int Depth, Dest D>
void PaintRowOpa(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour, uint32_t opacity)
{
    // Only the low byte counts, so opacity 256 acts as 0, whereas the row mixes limit large
    // weights. Full coverage at opacity 255 comes to 254 at depth 8 and 63 at depth 6, which stays
    // inside the tables.
    const uint32_t o = opacity & 0xFF;
    for (int32_t i = 0; i < count; ++i)
        dst[i] = Paint<Depth, D>(dst[i], colour, (o * Coverage<Depth>(coverage[i])) >> 8);
}

// --- Tints.

void TintRowKeep(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    const int32_t o = int32_t(opacity & 0xFF);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = dst[i];
        uint32_t out = d & 0xFF000000u;
        // The weights add up to 255 and the products are summed before the one shift, so the
        // result is at most 65025 >> 8 = 254 and cannot spill into the next channel.
        for (int sh = 0; sh < 24; sh += 8)
            out |= uint32_t((Ch(colour, sh) * o + Ch(d, sh) * (255 - o)) >> 8) << sh;
        dst[i] = out;
    }
}

void TintRowArgb(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = dst[i], da = d >> 24;
        // Alpha is found by multiplying what both layers let through: da 128 and o 128 give 255 -
        // (16129 >> 8) = 192. It cannot exceed 255, so it needs no folding.
        dst[i] = (255 - (((255 - da) * (255 - o)) >> 8)) << 24 | Lerp3(d, colour, int32_t(OverWeight(o, da)));
    }
}

void TintRowPremul(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity)
{
    const int32_t o = int32_t(opacity & 0xFF);
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t d = dst[i];
        uint32_t out = 0;
        // Each product is floored on its own, unlike in TintRowKeep: two channels of 255 at o 128
        // give 127 + 126 = 253 here, but 254 there. The colour is multiplied by o in this step, so
        // it is passed in unscaled.
        for (int sh = 0; sh < 24; sh += 8)
            out |= Sat(((Ch(colour, sh) * o) >> 8) + ((Ch(d, sh) * (255 - o)) >> 8)) << sh;
        // The same union and fold from 256 to 255 as in Paint.
        const int32_t da = Ch(d, 24), v = da + o - ((o * da) >> 8);
        dst[i] = out | uint32_t(v - (v >> 8)) << 24;
    }
}

// --- Erasing alpha; colour bytes stay.

uint32_t WithAlpha(uint32_t p, uint32_t a) { return (p & 0x00FFFFFFu) | a << 24; }
uint32_t OpaPlus(uint32_t opacity)
{
    const uint32_t o = opacity & 0xFF;
    // Maps 0..255 onto 0..256 so that full opacity is a whole factor: 127 stays, 128 becomes 129
    // and 255 becomes 256.
    return o >= 128 ? o + 1 : o;
}

void EraseAlpha(uint32_t* dst, int32_t count, uint32_t amount)
{
    const uint32_t k = amount & 0xFF;
    // Amount 255 clears the alpha; amount 0 still scales by 255 / 256, so 255 becomes 254.
    for (int32_t i = 0; i < count; ++i) dst[i] = WithAlpha(dst[i], ((dst[i] >> 24) * (255 - k)) >> 8);
}

void MaskEraseAlpha8(uint32_t* dst, const uint8_t* m, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = WithAlpha(dst[i], ((dst[i] >> 24) * (255u - m[i])) >> 8);
}

void MaskEraseAlpha8Opa(uint32_t* dst, const uint8_t* m, int32_t count, uint32_t opacity)
{
    const uint32_t o = OpaPlus(opacity);
    // The product o * m is at most 256 * 255 = 65280, so the unsigned subtraction cannot wrap. At
    // that maximum the factor left is 255, which the shift by 16 turns into alpha 0.
    for (int32_t i = 0; i < count; ++i) dst[i] = WithAlpha(dst[i], ((dst[i] >> 24) * (65535u - o * m[i])) >> 16);
}

void MaskEraseAlpha6(uint32_t* dst, const uint8_t* m, int32_t count)
{
    // Clamp64 has to come before the subtraction, or a mask byte above 64 would wrap it. Mask 0
    // keeps alpha exactly, 32 turns 200 into 100, and 64 clears it.
    for (int32_t i = 0; i < count; ++i) dst[i] = WithAlpha(dst[i], ((dst[i] >> 24) * (64u - Clamp64(m[i]))) >> 6);
}

void MaskEraseAlpha6Opa(uint32_t* dst, const uint8_t* m, int32_t count, uint32_t opacity)
{
    const uint32_t o = OpaPlus(opacity);
    // 16384 is 256 * 64, the largest product possible here, so full opacity and coverage leave
    // exactly 0 and coverage 0 leaves alpha unchanged.
    for (int32_t i = 0; i < count; ++i)
        dst[i] = WithAlpha(dst[i], ((dst[i] >> 24) * (16384u - o * Clamp64(m[i]))) >> 14);
}

}  // namespace

void KestAddMaskRowVariants(KestPixelKernelCatalog& c);

void KestAddMaskRowKernels(KestPixelKernelCatalog& c)
{
    c.mixRows.plain = &MixRows;
    c.mixRows4.plain = &MixRows4;
    c.mixRowsAlpha.plain = &MixRowsAlpha;
    c.ruleMixRows.plain = &RuleMix<Mix3>;
    c.ruleMixRowsClip.plain = &RuleMixClip<Mix3>;
    c.ruleMixRowsAlpha.plain = &RuleMix<AlphaMix>;
    // The clipped alpha mix differs from the unclipped one above: its alpha comes from the union
    // table, not from the linear mix.
    c.ruleMixRowsAlphaClip.plain = &RuleMixClip<AlphaMixUnion>;
    c.ruleMixRows4.plain = &RuleMix<Mix4>;
    c.ruleMixRows4Clip.plain = &RuleMixClip<Mix4>;
// Depth and destination are pasted into the slot names, so 8 and Keep fill maskPaint8Keep and
// maskPaint8OpaKeep.
#define KEST_PAINT(depth, dest)                                                    \
    c.maskPaint##depth##dest.plain = &PaintRow<depth, Dest::dest>;                 \
    c.maskPaint##depth##Opa##dest.plain = &PaintRowOpa<depth, Dest::dest>;
    KEST_PAINT(8, Xrgb) KEST_PAINT(6, Xrgb) KEST_PAINT(8, Keep) KEST_PAINT(6, Keep)
    KEST_PAINT(8, Argb) KEST_PAINT(6, Argb) KEST_PAINT(8, Premul) KEST_PAINT(6, Premul)
#undef KEST_PAINT
    c.tintRowKeep.plain = &TintRowKeep;
    c.tintRowArgb.plain = &TintRowArgb;
    c.tintRowPremul.plain = &TintRowPremul;
    c.eraseAlpha.plain = &EraseAlpha;
    c.maskEraseAlpha8.plain = &MaskEraseAlpha8;
    c.maskEraseAlpha8Opa.plain = &MaskEraseAlpha8Opa;
    c.maskEraseAlpha6.plain = &MaskEraseAlpha6;
    c.maskEraseAlpha6Opa.plain = &MaskEraseAlpha6Opa;
    // The MMX roles whose results equal the plain ones share the plain kernel.
    c.maskPaint6Argb.mmx = c.maskPaint6Argb.mmxExt = c.maskPaint6Argb.plain;
    // This copies the pointer as it stands now, so it has to follow the assignment of the plain
    // slot.
    c.tintRowKeep.mmx = c.tintRowKeep.plain;
    KestAddMaskRowVariants(c);
}

void KestAddMaskRowFastKernels(KestPixelKernelCatalog& c)
{
    // The set is held by reference, so building this list does not copy the tables of row
    // pointers.
    const struct {
        const KestMaskRowSet& set;
        KestSimdLevel level;
    } levels[] = {{KestMaskRowsSse2, KestSimdLevel::Sse2}, {KestMaskRowsAvx2, KestSimdLevel::Avx2}};
    for (const auto& l : levels) {
// KEST_MASK_ROW_SLOTS expands this for its slots. The slot name has to match in the catalog and in
// both halves of the row set, and Fn is the slot's function type.
#define KEST_MASK_ADD(name, Fn) KestAddFastRoles<Fn>(c.name, l.set.plain.name, l.set.variant.name, l.level);
        KEST_MASK_ROW_SLOTS(KEST_MASK_ADD)
#undef KEST_MASK_ADD
    }
}
