// Helpers shared by the unscaled and the scaled half of the blend dispatch.
#pragma once
#include <cstdint>
#include <vector>

#include "pixel/blend_dispatch.h"

// A clipped unscaled rect: both positions inside their surfaces.
struct KestClippedRect {
    int32_t dstX = 0, dstY = 0, srcX = 0, srcY = 0, width = 0, height = 0;
};

// Bits present, positive size, pitch holding a row.
bool KestSurfaceUsable(const KestBlendSurface& s);
// The shared clip of KestCopyRect and KestBlendRect: a source rect partly outside the source
// moves the destination position with it.
bool KestClipBlendRect(const KestBlendSurface& dst, int64_t dstX, int64_t dstY, const KestBlendSurface& src,
                       KestRect64 srcRect, KestClippedRect& out);
// True when the memory of two width x height pixel rects overlaps.
bool KestRowSpansOverlap(const KestBlendSurface& a, int32_t ax, int32_t ay, const KestBlendSurface& b, int32_t bx,
                         int32_t by, int32_t width, int32_t height);
// Copies a rect of src into out and describes the copy; false when it cannot be allocated.
bool KestCopySourceRect(const KestBlendSurface& src, int32_t x, int32_t y, int32_t width, int32_t height,
                        std::vector<uint32_t>& out, KestBlendSurface& copy);
