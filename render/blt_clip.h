// The clip record of the blit loops and the clipping that fills it.
#pragma once
#include <cstdint>
#include "platform/types.h"

// Filled by the clip functions, read by every blit loop. For an unscaled record only the two
// rects and the flag are meaningful; the scaled fields drive the nearest-neighbour walk.
struct KestBltClip {
    RECT src;
    RECT dst;
    uint8_t sameSize;
    int32_t xError, yError;
    int32_t xRemainder, yRemainder;
    int32_t xStep, yStep;
    int32_t xDenominator, yDenominator;

    // Zero with the same-size flag set (a surface's own record after construction).
    static KestBltClip Initial()
    {
        KestBltClip c{};
        c.sameSize = 1;
        return c;
    }
};

// Clips a blit of `srcSurface`'s pixels onto `dstSurface` (both {0, 0, width, height}).
// srcRect null: the whole source; dstSize null: unscaled; clip null: the destination's rect.
// The source rect is kept inside the source surface and the clip inside the destination
// surface, so the walk never leaves either. Returns true when something is left to draw.
bool KestClipBltRecord(KestBltClip& out, const RECT& dstSurface, const RECT& srcSurface, int32_t x, int32_t y,
                       const RECT* srcRect, const SIZE* dstSize, const RECT* clip);
