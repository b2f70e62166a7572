// Gradient blends: paint a colour into a rectangle of a 32-bit picture (0xAARRGGBB, straight
// alpha) through a coverage, the colour changing linearly from the top colour on the first row
// to the bottom colour on the last. The glyph renderer draws shadows, edges and fills with them,
// the image effector its decorations.
//
//   KestBlendGradientA8    coverage from an 8-bit mask, width bytes per row, rows back to back
//   KestBlendGradientA32   coverage from the alpha byte of 32-bit pixels, rows back to back
//   KestBlendGradientFill  full coverage
//
// Colours step in 8.8 fixed point per row; each product of two 8-bit values is
// (inc(a) * b) >> 8 with inc(a) = a + 1 for a > 0, so 255 acts as 256 and 0 stays 0. The
// destination row pitch is in bytes. A width or a row count below 1 paints nothing. Always 0.
#pragma once
#include <cstdint>

int32_t KestBlendGradientA8(uint32_t* dst, int32_t pitch, const uint8_t* mask, int32_t width, int32_t rows,
                            uint32_t top, uint32_t bottom);
int32_t KestBlendGradientA32(uint32_t* dst, int32_t pitch, const uint32_t* src, int32_t width, int32_t rows,
                             uint32_t top, uint32_t bottom);
int32_t KestBlendGradientFill(uint32_t* dst, int32_t pitch, int32_t width, int32_t rows, uint32_t top,
                              uint32_t bottom);
