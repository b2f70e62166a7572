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

struct KestPixelKernelCatalog;

// Stores the plain kernels and the six MMX references into the 25 affine slots.
void KestAddAffineRowKernels(KestPixelKernelCatalog& catalog);
