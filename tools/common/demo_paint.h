// Painting tools for the demo's scene pictures: gradients, soft discs and glows, filled
// polygons for silhouettes, thick strokes, hatching and snow, each laid over a KestDemoPicture.
// Edges are anti-aliased by the pixel centre's distance; everything is computed in double
// precision without fused operations, so every build draws the same bytes. Random strokes
// (stars, flakes, grass) come from the program's generator started at a given state.
//
//   KestDemoPicture p(800, 600, 0xFF000000);
//   KestPaintGradient(p, {0, 0, 800, 380}, 0xFF2B1E4A, 0xFFF08A4B);
//   KestPaintGlow(p, 560, 330, 160, 0xFFFFC36A, 200);
//   KestPaintPolygon(p, {{0, 600}, {200, 420}, {400, 600}}, 0xFF101418);
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/common/demo_picture.h"
#include "tools/common/demo_textwin.h"

// The colour at t (0 to 1) of the way from a to b (alpha from a).
uint32_t KestPaintMix(uint32_t a, uint32_t b, double t);

// A vertical gradient from `top` at the rectangle's first row to `bottom` at its last, opaque.
void KestPaintGradient(KestDemoPicture& p, const KestDemoRect& r, uint32_t top, uint32_t bottom);
// A filled ellipse (a disc when rx == ry) with a soft one-pixel edge, laid over the picture.
void KestPaintEllipse(KestDemoPicture& p, double cx, double cy, double rx, double ry, uint32_t colour);
// A glow: the colour laid over at `strength` (0 to 255) in the middle, fading to nothing at r.
void KestPaintGlow(KestDemoPicture& p, double cx, double cy, double r, uint32_t colour, uint32_t strength);
// A filled polygon (pixel centres inside by the even-odd rule), laid over the picture.
void KestPaintPolygon(KestDemoPicture& p, const std::vector<std::pair<double, double>>& points, uint32_t colour);
// A stroke from (x0, y0) to (x1, y1), `width` wide with round ends and a soft edge.
void KestPaintStroke(KestDemoPicture& p, double x0, double y0, double x1, double y1, double width, uint32_t colour);
// Diagonal hatching over the rectangle's opaque pixels: a line every `spacing` pixels,
// `coverage` (0 to 255) strong; `rising` lines go up to the right.
void KestPaintHatch(KestDemoPicture& p, const KestDemoRect& r, int32_t spacing, uint32_t colour, uint32_t coverage, bool rising);
// `count` snow flakes in the rectangle, each a soft disc of radius 1.5 to 4, from the
// program's generator started at `seed`.
void KestPaintSnow(KestDemoPicture& p, const KestDemoRect& r, int32_t count, uint32_t seed, uint32_t colour);
// A standing figure's silhouette in a coat, its feet at (x, ground), `height` tall; `hair`
// adds long hair over the shoulders.
void KestPaintFigure(KestDemoPicture& p, double x, double ground, double height, uint32_t colour, bool hair);
