// The surface operations that reach the pixel kernels through the dispatch: the layer blit of
// Blt type 14 (blend mode 21, overlay) and the box blur (KestBg::Blur, in bg_layer.cpp).
#pragma once
#include <cstdint>

#include "pixel/blend_dispatch.h"
#include "platform/types.h"

class IKBg;

// The surface as the dispatch describes it (no pixels: null bits and size 0).
KestBlendSurface KestBlendSurfaceOf(IKBg* bg);

// Blt type 14: the source rect (the whole source when null) blended with mode 21 onto the
// destination rect from (x, y) of dstSize or, when null, of the destination's own size, inside
// clip (the destination's rect when null). Equal sizes blend unscaled; other sizes blend the
// nearest samples with the same kernel. Always 0.
HRESULT KestBltLayer(IKBg* dst, IKBg* src, int32_t x, int32_t y, uint32_t opacity, const RECT* srcRect,
                     const SIZE* dstSize, const RECT* clip);
