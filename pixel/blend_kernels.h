// KestBlendRowKernels: the row kernels of blend modes 0-12, 14 and 15 (mode 13 has none; mode 0 at
// opacity 255 is the dispatch's row copy and KestCopyColorRow), and KestFlattenRowOnColor of the
// fill family. Each mode kernel combines a source row into a destination row of the same length,
// first pixel to last, reading each source pixel before writing its destination pixel, so the
// two rows may be the same row (no other overlap).
//
// Two roles per slot where the installer gives one: the plain kernel, and the two-pixel (MMX)
// variant, whose scalar reference here also serves the MMX-extension role (that variant only
// adds prefetching). The variants differ from the plain kernels only as listed in
// pixel/blend_kernels_variant.cpp; a few of their results depend on the destination address
// (pairs start at the first pixel on an 8-byte boundary), and the references look at it.
#pragma once
#include <cstdint>

#include "pixel/kernel_types.h"

struct KestPixelKernelCatalog;

// Each pixel p becomes L(c, p, pA) | 0xFF000000: p over the solid colour c by its own alpha.
void KestFlattenRowOnColor(uint32_t* row, uint32_t colour, int32_t count);

// Stores the plain kernels and the variant references into the blend slots and the flatten slot.
void KestAddBlendRowKernels(KestPixelKernelCatalog& catalog);
// The variant references alone (pixel/blend_kernels_variant.cpp).
void KestAddBlendRowVariants(KestPixelKernelCatalog& catalog);

// The blend slots and the two masked copies of mode 0, X(name, shape) each.
#define KEST_BLEND_ROW_SLOTS(X)                                                                             \
    X(copyColorRow, KestBlendRowFn) X(copyAlphaRow, KestBlendRowFn)                                         \
    X(blend0FadeClear, KestBlendRowOpacityFn) X(blend0FadeSet, KestBlendRowOpacityFn)                       \
    X(blend1Full, KestBlendRowFn) X(blend1Fade, KestBlendRowOpacityFn)                                      \
    X(blend2FullClear, KestBlendRowFn) X(blend2FullSet, KestBlendRowFn)                                     \
    X(blend2FadeClear, KestBlendRowOpacityFn) X(blend2FadeSet, KestBlendRowOpacityFn)                       \
    X(blend3Full, KestBlendRowFn) X(blend3Fade, KestBlendRowOpacityFn)                                      \
    X(blend4FullClear, KestBlendRowFn) X(blend4FullSet, KestBlendRowFn)                                     \
    X(blend4FadeClear, KestBlendRowOpacityFn) X(blend4FadeSet, KestBlendRowOpacityFn)                       \
    X(blend5FullClear, KestBlendRowFn) X(blend5FullSet, KestBlendRowFn)                                     \
    X(blend5FadeClear, KestBlendRowOpacityFn) X(blend5FadeSet, KestBlendRowOpacityFn)                       \
    X(blend6FullClear, KestBlendRowFn) X(blend6FullSet, KestBlendRowFn)                                     \
    X(blend6FadeClear, KestBlendRowOpacityFn) X(blend6FadeSet, KestBlendRowOpacityFn)                       \
    X(blend7FullClear, KestBlendRowFn) X(blend7FullSet, KestBlendRowFn)                                     \
    X(blend7FadeClear, KestBlendRowOpacityFn) X(blend7FadeSet, KestBlendRowOpacityFn)                       \
    X(blend8FullClear, KestBlendRowFn) X(blend8FullSet, KestBlendRowFn)                                     \
    X(blend8FadeClear, KestBlendRowOpacityFn) X(blend8FadeSet, KestBlendRowOpacityFn)                       \
    X(blend9FullClear, KestBlendRowFn) X(blend9FullSet, KestBlendRowFn)                                     \
    X(blend9FadeClear, KestBlendRowOpacityFn) X(blend9FadeSet, KestBlendRowOpacityFn)                       \
    X(blend10FullClear, KestBlendRowFn) X(blend10FullSet, KestBlendRowFn)                                   \
    X(blend10FadeClear, KestBlendRowOpacityFn) X(blend10FadeSet, KestBlendRowOpacityFn)                     \
    X(blend11FullClear, KestBlendRowFn) X(blend11FullSet, KestBlendRowFn)                                   \
    X(blend11FadeClear, KestBlendRowOpacityFn) X(blend11FadeSet, KestBlendRowOpacityFn)                     \
    X(blend12Full, KestBlendRowFn) X(blend12Fade, KestBlendRowOpacityFn)                                    \
    X(blend14Full, KestBlendRowFn) X(blend14Fade, KestBlendRowOpacityFn) X(blend15Fade, KestBlendRowOpacityFn)

// Fast rows of one level, by slot; null where the level has none.
struct KestBlendRowFns {
#define KEST_BLEND_MEMBER(name, Fn) Fn name = nullptr;
    KEST_BLEND_ROW_SLOTS(KEST_BLEND_MEMBER)
#undef KEST_BLEND_MEMBER
};
// The plain kernels, and the two-pixel variants whose reference differs from the plain kernel.
struct KestBlendRowSet {
    KestBlendRowFns plain;
    KestBlendRowFns variant;
};
extern const KestBlendRowSet KestBlendRowsSse2;
extern const KestBlendRowSet KestBlendRowsAvx2;

// Adds the fast rows of both levels to the catalog: the plain rows behind the plain role and
// behind every variant role whose reference is the plain kernel, the variant rows behind the
// roles whose reference is the variant.
void KestAddBlendRowFastKernels(KestPixelKernelCatalog& catalog);
