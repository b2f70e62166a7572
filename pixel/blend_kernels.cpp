// The plain row kernels of blend modes 0-12, 14 and 15, and KestFlattenRowOnColor.
#include "pixel/blend_kernels.h"

#include "pixel/blend_pixel.h"
#include "pixel/fast_roles.h"
#include "pixel/kernel_table.h"

namespace {

using kest_blend::KestBlendPixel;

// Mode and Set are template arguments, so each slot gets its own loop with the mode chosen at
// compile time; a count of 0 or less leaves the row untouched.
template <uint32_t Mode, bool Set>
void FullRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = KestBlendPixel<Mode, false, Set>(dst[i], src[i], 255);
}

template <uint32_t Mode, bool Set>
void FadeRow(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity)
{
    // Only the low byte counts: 256 acts as 0 and 0x1FF as 255.
    const uint32_t o = opacity & 0xFF;
    for (int32_t i = 0; i < count; ++i) dst[i] = KestBlendPixel<Mode, true, Set>(dst[i], src[i], o);
}

}  // namespace

void KestFlattenRowOnColor(uint32_t* row, uint32_t colour, int32_t count)
{
    // The lerp returns alpha 0, so the OR makes the result opaque. Over black, 0x80FF0000 has
    // weight 128 and red (255 * 128) >> 8 = 127, giving 0xFF7F0000; at alpha 255 red is 254, not
    // 255, because the weight is not expanded.
    for (int32_t i = 0; i < count; ++i) row[i] = KestPackedLerp(colour, row[i], row[i] >> 24) | 0xFF000000u;
}

void KestAddBlendRowKernels(KestPixelKernelCatalog& c)
{
    c.flattenRowOnColor.plain = &KestFlattenRowOnColor;
    c.blend0FadeClear.plain = &FadeRow<0, false>;
    c.blend0FadeSet.plain = &FadeRow<0, true>;
    // Modes 1, 3, 12, 14 and 15 have no Clear and Set pair of slots, so they are instantiated with
    // Set false alone.
    c.blend1Full.plain = &FullRow<1, false>;
    c.blend1Fade.plain = &FadeRow<1, false>;
    c.blend3Full.plain = &FullRow<3, false>;
    c.blend3Fade.plain = &FadeRow<3, false>;
    c.blend12Full.plain = &FullRow<12, false>;
    c.blend12Fade.plain = &FadeRow<12, false>;
    c.blend14Full.plain = &FullRow<14, false>;
    c.blend14Fade.plain = &FadeRow<14, false>;
    c.blend15Fade.plain = &FadeRow<15, false>;
// Clear or Set in the slot name must match the Set argument: m = 2 stores FullRow<2, true> in
// blend2FullSet.
#define KEST_FOUR_CASES(m)                             \
    c.blend##m##FullClear.plain = &FullRow<m, false>;  \
    c.blend##m##FullSet.plain = &FullRow<m, true>;     \
    c.blend##m##FadeClear.plain = &FadeRow<m, false>;  \
    c.blend##m##FadeSet.plain = &FadeRow<m, true>;
    KEST_FOUR_CASES(2) KEST_FOUR_CASES(4) KEST_FOUR_CASES(5) KEST_FOUR_CASES(6) KEST_FOUR_CASES(7)
    KEST_FOUR_CASES(8) KEST_FOUR_CASES(9) KEST_FOUR_CASES(10) KEST_FOUR_CASES(11)
#undef KEST_FOUR_CASES
    KestAddBlendRowVariants(c);
}

namespace {

void AddLevel(KestPixelKernelCatalog& c, const KestBlendRowSet& set, KestSimdLevel level)
{
// One name picks the catalog slot and both table entries, so a slot left out of
// KEST_BLEND_ROW_SLOTS gets no fast row here.
#define KEST_BLEND_ADD(name, Fn) KestAddFastRoles<Fn>(c.name, set.plain.name, set.variant.name, level);
    KEST_BLEND_ROW_SLOTS(KEST_BLEND_ADD)
#undef KEST_BLEND_ADD
}

}  // namespace

void KestAddBlendRowFastKernels(KestPixelKernelCatalog& c)
{
    AddLevel(c, KestBlendRowsSse2, KestSimdLevel::Sse2);
    // The table is a compile-time constant of addresses, so building it runs no AVX2 code; outside
    // x86-64 its entries are all null.
    AddLevel(c, KestBlendRowsAvx2, KestSimdLevel::Avx2);
}
