// The blit loops of the surfaces: the four composites onto a destination whose alpha is used,
// the four type-0 loops onto an opaque destination, and the walks of the colour blits
// (additive blits and the alpha-mask fill). Every loop clips first and returns 0.
#pragma once
#include <cstdint>
#include "render/blt_clip.h"
#include "render/surface_view.h"

// Destination with alpha (pixel operations KestOverPixel*).
int32_t KestBltAlphaOver(const Surface<PixelARGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                         uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltAlphaOverFade(const Surface<PixelARGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                             uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltOpaqueOver(const Surface<PixelARGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltOpaqueOverFade(const Surface<PixelARGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                              uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);

// Opaque destination, type 0.
int32_t KestBltOpaqueCopy(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltOpaqueFade(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltAlpha(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                     uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
int32_t KestBltAlphaFade(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                         uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip);

// Walks of the colour blits over a record already clipped by the destination surface.
// colour and opacityWord are 0x00RRGGBB words; only their colour bytes count.
void KestBltAddWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, uint32_t colour,
                    uint32_t opacityWord);
void KestBltAddAlphaWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, uint32_t colour,
                         uint32_t opacityWord);
void KestFillAlphaWalk(const SurfaceBase& dst, const SurfaceBase& mask, const KestBltClip& rec, uint32_t colour,
                       uint32_t opacity);

// The per-pixel rules, exposed for tests and for other loops that share them.
void KestBltOpaqueFadePixel(uint32_t& d, uint32_t s, uint32_t op);
void KestBltAlphaPixel(uint32_t& d, uint32_t s);
