// The layer blend modes 16-31 (normal, linear dodge, linear burn, multiply, screen, overlay,
// hard light, power light, colour dodge, premultiplied colour dodge, colour burn, lighten,
// darken, difference, premultiplied difference, exclusion): four row kernels per mode (full and
// fade onto an opaque destination, alpha and alpha fade onto one with alpha), each in two roles:
//
// - plain: weight sa (fade: opacity * sa div 256) out of 256, table lookups for modes 21-26;
//   full and fade write alpha 0 (mode 30 keeps it), alpha and alpha fade keep da.
// - MMX: weight sa div 2 (fade: (sa div 2) * opacity div 256) out of 128, overlay and hard light
//   computed directly, results clamped; full and fade blend the alpha byte as a fourth channel.
//
// The functions of pixel/layer_kernels.cpp are the scalar references of both roles; the SSE2
// and AVX2 files give the same bytes faster (pixel/layer_kernels_simd.h).
#pragma once
#include <cstdint>

#include "pixel/kernel_types.h"
#include "pixel/simd.h"

struct KestPixelKernelCatalog;

// Stores the plain and MMX references of all 64 layer slots into the catalog.
void KestAddLayerBlendKernels(KestPixelKernelCatalog& catalog);

// The four rows of one mode in one role.
struct KestLayerModeRows {
    KestBlendRowFn full = nullptr;
    KestBlendRowOpacityFn fade = nullptr;
    KestBlendRowFn alpha = nullptr;
    KestBlendRowOpacityFn alphaFade = nullptr;
};
// The fast rows of one instruction-set level, [role][mode - 16], role 0 plain and 1 MMX. Constant
// data (no code of that level runs to read it); all null off x86-64.
struct KestLayerRowSet {
    KestLayerModeRows rows[2][16];
};
extern const KestLayerRowSet KestLayerRowsSse2;
extern const KestLayerRowSet KestLayerRowsAvx2;

// Adds the fast rows of both levels to the catalog.
void KestAddLayerBlendFastKernels(KestPixelKernelCatalog& catalog);
