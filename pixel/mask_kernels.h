// The mask row kernels: mix two rows (by a constant weight, or pixel by pixel through an 8-bit
// rule mask and the rule-weight table of pixel/fill_kernels.h), paint one colour into a row
// through an 8-bit (0..255) or 65-level (0..64) coverage row, tint a row with a constant colour,
// or erase alpha. Each member owns one slot of the pixel-kernel table (mixRows ...
// maskEraseAlpha6Opa); the functions here are the scalar references of their roles.
//
// Destinations are Xrgb (alpha written 0), Keep (alpha kept), Argb (straight alpha through the
// alpha-union and alpha-over-weight tables) or Premul (premultiplied, saturating sums). The
// destination of a mix may be one of its sources.
//
// Arguments are held to what each member defines, so nothing outside the rows and tables is
// read: 65-level coverage above 64 counts as 64; opacities, tint opacities and erase amounts are
// their low byte; constant-mix weights are held to 0..256 (0..255 for KestMixRowsAlpha); rule
// table entries to their format's maximum.
#pragma once
#include <cstdint>

#include "pixel/kernel_table.h"

// Every member and MMX role into the catalog.
void KestAddMaskRowKernels(KestPixelKernelCatalog& catalog);

// The mask slots with fast rows, X(name, shape) each.
#define KEST_MASK_ROW_SLOTS(X)                                                                              \
    X(mixRows, KestMixRowsFn) X(mixRows4, KestMixRowsFn)                                                    \
    X(ruleMixRows, KestRuleMixRowsFn) X(ruleMixRowsClip, KestRuleMixRowsClipFn)                             \
    X(ruleMixRows4, KestRuleMixRowsFn) X(ruleMixRows4Clip, KestRuleMixRowsClipFn)                           \
    X(mixRowsAlpha, KestMixRowsFn) X(ruleMixRowsAlpha, KestRuleMixRowsFn)                                   \
    X(ruleMixRowsAlphaClip, KestRuleMixRowsClipFn)                                                          \
    X(maskPaint8Xrgb, KestMaskPaintFn) X(maskPaint8OpaXrgb, KestMaskPaintOpacityFn)                         \
    X(maskPaint6Xrgb, KestMaskPaintFn) X(maskPaint6OpaXrgb, KestMaskPaintOpacityFn)                         \
    X(maskPaint8Keep, KestMaskPaintFn) X(maskPaint8OpaKeep, KestMaskPaintOpacityFn)                         \
    X(maskPaint6Keep, KestMaskPaintFn) X(maskPaint6OpaKeep, KestMaskPaintOpacityFn)                         \
    X(maskPaint8Argb, KestMaskPaintFn) X(maskPaint8OpaArgb, KestMaskPaintOpacityFn)                         \
    X(maskPaint6Argb, KestMaskPaintFn) X(maskPaint6OpaArgb, KestMaskPaintOpacityFn)                         \
    X(maskPaint8Premul, KestMaskPaintFn) X(maskPaint8OpaPremul, KestMaskPaintOpacityFn)                     \
    X(maskPaint6Premul, KestMaskPaintFn) X(maskPaint6OpaPremul, KestMaskPaintOpacityFn)                     \
    X(tintRowKeep, KestTintRowFn) X(tintRowArgb, KestTintRowFn) X(tintRowPremul, KestTintRowFn)             \
    X(eraseAlpha, KestEraseAlphaFn) X(maskEraseAlpha8, KestMaskEraseFn)                                     \
    X(maskEraseAlpha8Opa, KestMaskEraseOpacityFn) X(maskEraseAlpha6, KestMaskEraseFn)                       \
    X(maskEraseAlpha6Opa, KestMaskEraseOpacityFn)

// Fast rows of one level, by slot; null where the level has none.
struct KestMaskRowFns {
#define KEST_MASK_MEMBER(name, Fn) Fn name = nullptr;
    KEST_MASK_ROW_SLOTS(KEST_MASK_MEMBER)
#undef KEST_MASK_MEMBER
};
// The plain kernels, and the MMX variants whose reference differs from the plain kernel.
struct KestMaskRowSet {
    KestMaskRowFns plain;
    KestMaskRowFns variant;
};
extern const KestMaskRowSet KestMaskRowsSse2;
extern const KestMaskRowSet KestMaskRowsAvx2;

// Adds the fast rows of both levels to the catalog (pixel/fast_roles.h).
void KestAddMaskRowFastKernels(KestPixelKernelCatalog& catalog);
