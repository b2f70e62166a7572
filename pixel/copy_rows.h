// The two masked row copies of KestCopyRect: the colour alone (the destination keeps its alpha)
// and the alpha alone (the destination keeps its colour). Both give the result of reading the
// whole source row before writing, so overlapping rows of one surface may be passed.
#pragma once
#include <cstdint>

struct KestPixelKernelCatalog;

// d = (d & 0xFF000000) | (s & 0x00FFFFFF) per pixel.
void KestCopyColorRow(uint32_t* dst, const uint32_t* src, int32_t count);
// d = (s & 0xFF000000) | (d & 0x00FFFFFF) per pixel.
void KestCopyAlphaRow(uint32_t* dst, const uint32_t* src, int32_t count);

// Stores both into their slots (plain role; they have no variants).
void KestAddCopyRowKernels(KestPixelKernelCatalog& catalog);
