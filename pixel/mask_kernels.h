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
