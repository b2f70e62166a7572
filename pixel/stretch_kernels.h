// KestStretchRowKernels: one destination row of a scaled or mirrored blit. A kernel samples the
// source row at 16.16 positions x start + i x step (nearest, or bilinear between two rows) and
// combines each sample with the destination pixel by the formula of the unscaled mode
// (pixel/blend_pixel.h), first pixel to last. Nearest kernels for modes 0, 1, 2, 3, 11, 12, 14
// and 15; bilinear kernels for modes 0 and 11 onto destinations without alpha. Beside them the
// row resampling kernels KestDoubleRowWidth, KestDoubleRowWidthMirrored and KestAverageRows.
//
// The kernels test no bounds: the caller passes positions whose samples (and, for bilinear,
// their right neighbours in both rows) lie inside the source.
#pragma once
#include <cstdint>

#include "pixel/kernel_types.h"

struct KestPixelKernelCatalog;

// Pixel 2k is src[k], pixel 2k + 1 the byte-wise floor average of src[k] and src[k + 1]; with an
// even count the last pixel repeats src[count / 2 - 1], so at most (count + 1) / 2 are read.
void KestDoubleRowWidth(uint32_t* dst, int32_t count, const uint32_t* src);
// The same reading the source backwards from src: pixel 2k is src[-k].
void KestDoubleRowWidthMirrored(uint32_t* dst, int32_t count, const uint32_t* src);
// dst[i] is the byte-wise floor average of a[i] and b[i].
void KestAverageRows(uint32_t* dst, int32_t count, const uint32_t* a, const uint32_t* b);

// Stores the plain kernels and the MMX references into the 25 stretch slots and the three
// resampling slots.
void KestAddStretchRowKernels(KestPixelKernelCatalog& catalog);

// The stretch slots with fast rows, X(name, shape) each.
#define KEST_STRETCH_ROW_SLOTS(X)                                                                          \
    X(stretchNearest0FullClear, KestNearestRowFn) X(stretchNearest0FullSet, KestNearestRowFn)              \
    X(stretchNearest0FadeClear, KestNearestRowOpacityFn) X(stretchNearest0FadeSet, KestNearestRowOpacityFn) \
    X(stretchBilinear0Full, KestBilinearRowFn) X(stretchBilinear0Fade, KestBilinearRowOpacityFn)           \
    X(stretchNearest1Full, KestNearestRowFn) X(stretchNearest1Fade, KestNearestRowOpacityFn)               \
    X(stretchNearest2FullClear, KestNearestRowFn) X(stretchNearest2FullSet, KestNearestRowFn)              \
    X(stretchNearest2FadeClear, KestNearestRowOpacityFn) X(stretchNearest2FadeSet, KestNearestRowOpacityFn) \
    X(stretchNearest3Full, KestNearestRowFn) X(stretchNearest3Fade, KestNearestRowOpacityFn)               \
    X(stretchNearest11FullClear, KestNearestRowFn) X(stretchNearest11FullSet, KestNearestRowFn)            \
    X(stretchNearest11FadeClear, KestNearestRowOpacityFn)                                                  \
    X(stretchNearest11FadeSet, KestNearestRowOpacityFn)                                                    \
    X(stretchBilinear11Full, KestBilinearRowFn) X(stretchBilinear11Fade, KestBilinearRowOpacityFn)         \
    X(stretchNearest12Full, KestNearestRowFn) X(stretchNearest12Fade, KestNearestRowOpacityFn)             \
    X(stretchNearest14Full, KestNearestRowFn) X(stretchNearest14Fade, KestNearestRowOpacityFn)             \
    X(stretchNearest15Fade, KestNearestRowOpacityFn) X(averageRows, KestAverageRowsFn)

// Fast rows of one level, by slot; null where the level has none.
struct KestStretchRowFns {
#define KEST_STRETCH_MEMBER(name, Fn) Fn name = nullptr;
    KEST_STRETCH_ROW_SLOTS(KEST_STRETCH_MEMBER)
#undef KEST_STRETCH_MEMBER
};
// The plain kernels, and the MMX variants whose reference differs from the plain kernel.
struct KestStretchRowSet {
    KestStretchRowFns plain;
    KestStretchRowFns variant;
};
extern const KestStretchRowSet KestStretchRowsSse2;
extern const KestStretchRowSet KestStretchRowsAvx2;

// Adds the fast rows of both levels to the catalog (pixel/fast_roles.h).
void KestAddStretchRowFastKernels(KestPixelKernelCatalog& catalog);
