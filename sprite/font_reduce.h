// Reduction of an oversampled 1-bit glyph bitmap to 8-bit coverage.
#pragma once
#include <cstdint>

#include "platform/font.h"

// Fills mask (advance x height bytes, row by row) from the bitmap that GetGlyphOutline wrote
// for gm: rows of ((gmBlackBoxX + 31) / 32) * 4 bytes, most significant bit first. Output pixel
// (x, y) sums its s x s sub-pixels (i, j): bitmap column s*x + i - origin.x, row
// s*y + j + origin.y - ascent; each set sub-pixel inside the black box adds 256 / (s * s), and
// the sum is held to 255. A bitmap smaller than gm states (bitsSize) contributes nothing.
void KestReduceGlyphBitmap(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
                           int32_t ascent, int32_t advance, int32_t height, uint8_t* mask);
// The same reduction, one output pixel at a time: the reference the fast form is tested against.
void KestReduceGlyphBitmapReference(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
                                    int32_t ascent, int32_t advance, int32_t height, uint8_t* mask);

// A length at s times the size to the nearest whole pixel: (x + s / 2) / s.
inline int32_t KestOversampleRound(int32_t x, int32_t s) { return (x + s / 2) / s; }
