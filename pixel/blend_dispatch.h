// The blend and stretch dispatch: rectangle operations between the surfaces and the row kernels.
// They clip, compute row pointers, pick one kernel of KestPixelKernels by blend mode, opacity and
// the kind of destination, and call it once per row. A slot without a kernel draws nothing.
//
//   KestBlendSurface dst{bits, pitch, width, height}, src{...};
//   KestBlendRect(dst, x, y, src, 0, 0, src.width, src.height, 21, 255, dstHasAlpha);
//
// Whatever the arguments, nothing outside the two surfaces is read or written: rect arithmetic
// runs in 64 bits and no kernel sees a count of 0. Opacity is its low byte.
#pragma once
#include <cstdint>

#include "pixel/kernel_table.h"

// The plain description of one surface.
struct KestBlendSurface {
    uint32_t* bits = nullptr;  // first pixel of row 0
    int32_t pitch = 0;         // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
};

// Row y of a surface (no bounds check: callers clip first).
inline uint32_t* KestBlendRowOf(const KestBlendSurface& s, int64_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(s.bits) + y * s.pitch);
}

// A rectangle with 64-bit edges (right and bottom exclusive), for callers whose edges are sums
// that may not fit 32 bits.
struct KestRect64 {
    int64_t left = 0, top = 0, right = 0, bottom = 0;
};

// Stretch flags: bits 0-3 the filter (0 nearest, any other value bilinear); 0x10 makes the whole
// source surface the sampling bounds of the bilinear filter.
constexpr uint32_t KEST_STRETCH_FILTER_MASK = 0x0F;
constexpr uint32_t KEST_STRETCH_WHOLE_SOURCE = 0x10;

// Copies a source rect to (dstX, dstY): type 1 the colour alone, 2 the alpha alone, 3 all bytes
// (overlap-safe); another type does nothing. False when clipping leaves nothing.
bool KestCopyRect(const KestBlendSurface& dst, int32_t dstX, int32_t dstY, const KestBlendSurface& src,
                  int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, int32_t type);

// Draws a source rect unscaled at (dstX, dstY) with blend mode 0-31. False when the opacity is 0
// or clipping leaves nothing; true otherwise, also for modes that draw nothing (13, above 31).
bool KestBlendRect(const KestBlendSurface& dst, int32_t dstX, int32_t dstY, const KestBlendSurface& src,
                   int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t mode,
                   uint32_t opacity, bool dstAlpha);
bool KestBlendRectWide(const KestBlendSurface& dst, int64_t dstX, int64_t dstY, const KestBlendSurface& src,
                       const KestRect64& srcRect, uint32_t mode, uint32_t opacity, bool dstAlpha);

// Draws a source rect scaled or mirrored onto a destination rect (an edge pair given right to
// left mirrors that axis), limited to the clip. Equal sizes go to KestBlendRect. The scaled path
// draws modes 0-3, 11, 12, 14 and 15 (modes without a kernel draw nothing and answer true); it
// answers false for an empty rect, a source of 32768 pixels or more on a side, or nothing left.
bool KestStretchBlendRect(const KestBlendSurface& dst, int32_t clipLeft, int32_t clipTop, int32_t clipRight,
                          int32_t clipBottom, int32_t dstLeft, int32_t dstTop, int32_t dstRight, int32_t dstBottom,
                          const KestBlendSurface& src, int32_t srcLeft, int32_t srcTop, int32_t srcRight,
                          int32_t srcBottom, uint32_t mode, uint32_t opacity, bool dstAlpha, uint32_t flags);
bool KestStretchBlendRectWide(const KestBlendSurface& dst, const KestRect64& clip, const KestRect64& dstRect,
                              const KestBlendSurface& src, const KestRect64& srcRect, uint32_t mode,
                              uint32_t opacity, bool dstAlpha, uint32_t flags);

// The layer blit: like KestStretchBlendRect with filter 0, but a scaled rect also blends with the
// unscaled kernel of the mode: each destination row's nearest samples are gathered into a
// scratch row first. False when the opacity is 0 or nothing is left.
bool KestGatherBlendRect(const KestBlendSurface& dst, const KestRect64& clip, const KestRect64& dstRect,
                         const KestBlendSurface& src, const KestRect64& srcRect, uint32_t mode, uint32_t opacity,
                         bool dstAlpha);

// The slot KestBlendRect reads for a mode, opacity and kind of destination; Count when it reads
// none (mode 0 at 255 onto an opaque destination is a row copy; mode 13 and above 31 draw nothing).
KestKernelSlotId KestBlendRectSlot(uint32_t mode, uint32_t opacity, bool dstAlpha);
// The slots the scaled path reads: the nearest kernel and, where the mode has one and the filter
// asks for it, the bilinear kernel (Count where there is none).
struct KestStretchSlots {
    KestKernelSlotId nearest = KestKernelSlotId::Count;
    KestKernelSlotId bilinear = KestKernelSlotId::Count;
};
KestStretchSlots KestStretchBlendRectSlots(uint32_t mode, uint32_t opacity, bool dstAlpha, uint32_t flags);
