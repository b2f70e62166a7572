// Blit type 2 onto a destination without alpha: bilinear stretching of a source rect over a
// 16.16 walk, one loop per source format and opacity. A stretch that turns out 1:1 is handed
// to the type-0 loop of the same source format and opacity, with the same arguments.
//
//   KestBltBilinearOpaque(dst, src, x, y, 255, &srcRect, &size, clip);   // always 0
#pragma once
#include <cstdint>

#include "platform/types.h"
#include "render/blt_clip.h"
#include "render/surface_view.h"

// Which destination axes of a stretch run backwards: an axis where exactly one of the
// destination and source extents is negative draws the unmirrored stretch reflected within
// the destination rect. The record's destination rect is then still the pixels written; the
// walk starts at its right (bottom) edge instead of its left (top) edge.
struct KestStretchMirror {
    bool x = false;
    bool y = false;
};

int32_t KestBltBilinearAlpha(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                             uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltBilinearAlphaFade(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x,
                                 int32_t y, uint32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                                 const RECT* clip);
int32_t KestBltBilinearOpaque(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                              uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltBilinearOpaqueFade(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x,
                                  int32_t y, uint32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                                  const RECT* clip);
