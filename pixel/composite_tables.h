// Lookup tables the kernels read, built once by the kernel set-up. Tables of rows of 256 are
// indexed [row * 256 + column].
#pragma once
#include <cstdint>

// Row s (source alpha), column d (destination alpha): weight of the source colour in source
// over destination; 255 where d = 0.
extern uint8_t KestAlphaOverWeightTable[256 * 256];
// Row s, column d: alpha of source over destination.
extern uint8_t KestAlphaUnionTable[256 * 256];
// The same for 65-level source coverage (row j = coverage j / 64).
extern uint8_t KestAlphaOverWeightTable65[65 * 256];
extern uint8_t KestAlphaUnionTable65[65 * 256];
// Row a (alpha), column v (premultiplied value): the straight value.
extern uint8_t KestUnpremultiplyTable[256 * 256];
// 1 + position of the lowest set bit; [0] = 0.
extern uint8_t KestLowBitTable[4096];
// Class index 0..8 per 10-bit value k, one column per row of counts: entry 4k + r.
extern uint8_t KestDistributionTable[1024 * 4];
// 4x4 ordered dither: 16 cells of 512 bytes (5-bit levels at 0..255, 6-bit at 256..511),
// stored twice back to back.
extern uint8_t KestDither565Table[2 * 16 * 512];
// Three tables of 4096 bytes: entry 1024 x + 256 y + v.
extern uint8_t KestDitherPaletteTables[3 * 4096];
// trunc(65536 / i), [0] = 65536; the 16-bit one clamped to 32767.
extern uint32_t KestReciprocalTable[256];
extern uint16_t KestReciprocalTable16[256];
// The 4x4 dither matrix in sixteenths, rows y, columns x.
extern const uint8_t KestDitherMatrix4x4[4][4];

// Builds the alpha tables and the unpremultiply table, then the dither, low-bit, distribution
// and layer-mode tables, in that order.
void KestBuildCompositeTables();
void KestBuildDitherTable();
void KestBuildLowBitTable();
void KestBuildDistributionTable();

// One entry of the alpha-over weight table for a source alpha f (already a single-precision
// fraction) over destination alpha d: the single-precision steps of the table.
uint8_t KestAlphaOverWeight(float f, uint32_t d);
