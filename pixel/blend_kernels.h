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

struct KestPixelKernelCatalog;

// Each pixel p becomes L(c, p, pA) | 0xFF000000: p over the solid colour c by its own alpha.
void KestFlattenRowOnColor(uint32_t* row, uint32_t colour, int32_t count);

// Stores the plain kernels and the variant references into the blend slots and the flatten slot.
void KestAddBlendRowKernels(KestPixelKernelCatalog& catalog);
// The variant references alone (pixel/blend_kernels_variant.cpp).
void KestAddBlendRowVariants(KestPixelKernelCatalog& catalog);
