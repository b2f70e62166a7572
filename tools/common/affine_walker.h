// The row walker of the affine row kernels: what the engine's stretch dispatch does for the
// stretch kernels, for a destination rectangle and an inverse affine map. For each destination
// row it computes the 16.16 source position of the first pixel and the two steps, cuts the row to
// the run whose samples (and, for bilinear, their right and lower neighbours) lie inside the
// source, and calls the kernel on that run. Used by kesttool, the tests and the benchmarks.
//
//   const KestAffineMap m = KestAffineRotation(30, 1, src.width / 2.0, src.height / 2.0, cx, cy);
//   KestAffineBlend(dst, KestRect64{0, 0, dst.width, dst.height}, src, m, 0, 255, false, true);
#pragma once
#include <cstdint>
#include <functional>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"

// Source position of the destination point (X, Y): (xx X + xy Y + x0, yx X + yy Y + y0), in
// pixel units (pixel i covers [i, i + 1)).
struct KestAffineMap {
    double xx = 1, xy = 0, x0 = 0;
    double yx = 0, yy = 1, y0 = 0;
};

// The inverse of: turn the source by `degrees` (clockwise on screen) and scale it by `scale`
// about its point (srcX, srcY), which lands on (dstX, dstY).
KestAffineMap KestAffineRotation(double degrees, double scale, double srcX, double srcY, double dstX, double dstY);

// One run of a row: destination pixels [dst, dst + count) of row `row`, first column `column`,
// with the 16.16 position of the first one and the steps.
struct KestAffineRun {
    uint32_t* dst;
    int32_t row, column, count;
    int32_t x, y, xStep, yStep;
};

// Walks the destination pixels of `rect` (cut to the destination) and calls `run` once per row
// that has samples inside a source of width x height (sides below 32768). Each pixel is sampled
// at its centre; with `neighbours` the centres of the source pixels sit at i + 0.5 (the bilinear
// kernels lerp from the pixel at the position's integer part to the next one) and the right and
// lower neighbours stay inside too. Answers the number of pixels handed to `run`.
int64_t KestWalkAffineRows(const KestBlendSurface& dst, const KestRect64& rect, int32_t srcWidth, int32_t srcHeight,
                           const KestAffineMap& map, bool neighbours,
                           const std::function<void(const KestAffineRun&)>& run);

// The affine slot for a mode, opacity and kind of destination, chosen as the stretch dispatch
// chooses: the bilinear kernel for modes 0 and 11 onto a destination without alpha when asked
// for, else the nearest one; Count when the mode has none (modes 4-10, 13, above 15).
KestKernelSlotId KestAffineSlot(uint32_t mode, uint32_t opacity, bool dstAlpha, bool bilinear);
bool KestAffineSlotIsBilinear(KestKernelSlotId slot);

// Draws `src` through the map onto `rect` of `dst` with the installed kernel of KestAffineSlot
// (opacity is its low byte and reaches the kernel as it is, 0 included, as on the scaled path).
// False when no pixel was handed to a kernel.
bool KestAffineBlend(const KestBlendSurface& dst, const KestRect64& rect, const KestBlendSurface& src,
                     const KestAffineMap& map, uint32_t mode, uint32_t opacity, bool dstAlpha, bool bilinear);
