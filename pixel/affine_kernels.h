// KestAffineRowKernels: one destination row whose source positions move along a straight line
// through the source surface, x and y each advancing by a 16.16 step per pixel, so a caller
// walking the rows of a rotated, sheared or scaled quadrilateral fills each row with one call.
// Nearest kernels for modes 0, 1, 2, 3, 11, 12, 14 and 15 (each pixel combined by the unscaled
// mode's formula, pixel/blend_pixel.h), bilinear kernels for modes 0 and 11 onto destinations
// without alpha.
//
// The engine has no affine dispatch; a caller (tools/common/affine_walker.h) clips, picks the
// kernel and passes only positions whose samples, and for bilinear their right and lower
// neighbours, lie inside the source: the kernels test no bounds.
#pragma once
#include "pixel/kernel_types.h"

struct KestPixelKernelCatalog;

// Stores the plain kernels and the six MMX references into the 25 affine slots.
void KestAddAffineRowKernels(KestPixelKernelCatalog& catalog);

// The affine slots, X(name, shape) each.
#define KEST_AFFINE_ROW_SLOTS(X)                                                                           \
    X(affineNearest0FullClear, KestAffineRowFn) X(affineNearest0FullSet, KestAffineRowFn)                  \
    X(affineNearest0FadeClear, KestAffineRowOpacityFn) X(affineNearest0FadeSet, KestAffineRowOpacityFn)    \
    X(affineBilinear0Full, KestAffineRowFn) X(affineBilinear0Fade, KestAffineRowOpacityFn)                 \
    X(affineNearest1Full, KestAffineRowFn) X(affineNearest1Fade, KestAffineRowOpacityFn)                   \
    X(affineNearest2FullClear, KestAffineRowFn) X(affineNearest2FullSet, KestAffineRowFn)                  \
    X(affineNearest2FadeClear, KestAffineRowOpacityFn) X(affineNearest2FadeSet, KestAffineRowOpacityFn)    \
    X(affineNearest3Full, KestAffineRowFn) X(affineNearest3Fade, KestAffineRowOpacityFn)                   \
    X(affineNearest11FullClear, KestAffineRowFn) X(affineNearest11FullSet, KestAffineRowFn)                \
    X(affineNearest11FadeClear, KestAffineRowOpacityFn) X(affineNearest11FadeSet, KestAffineRowOpacityFn)  \
    X(affineBilinear11Full, KestAffineRowFn) X(affineBilinear11Fade, KestAffineRowOpacityFn)               \
    X(affineNearest12Full, KestAffineRowFn) X(affineNearest12Fade, KestAffineRowOpacityFn)                 \
    X(affineNearest14Full, KestAffineRowFn) X(affineNearest14Fade, KestAffineRowOpacityFn)                 \
    X(affineNearest15Fade, KestAffineRowOpacityFn)

// Fast rows of one level, by slot; null where the level has none.
struct KestAffineRowFns {
#define KEST_AFFINE_MEMBER(name, Fn) Fn name = nullptr;
    KEST_AFFINE_ROW_SLOTS(KEST_AFFINE_MEMBER)
#undef KEST_AFFINE_MEMBER
};
// The plain kernels, and the MMX variants whose reference differs from the plain kernel.
struct KestAffineRowSet {
    KestAffineRowFns plain;
    KestAffineRowFns variant;
};
extern const KestAffineRowSet KestAffineRowsSse2;
extern const KestAffineRowSet KestAffineRowsAvx2;

// Adds the fast rows of both levels to the catalog (pixel/fast_roles.h).
void KestAddAffineRowFastKernels(KestPixelKernelCatalog& catalog);
