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
