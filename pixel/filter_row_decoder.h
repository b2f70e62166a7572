// The predictive-filter row decoder: one row of 32-bit pixels from the previous row and the
// residual words of the row, in blocks of 8 pixels, each block with its filter type
// (2 x colour transform 0..15 + predictor: 0 the median edge detector, 1 the rounded-up
// average of the left and upper pixels).
//
// The decoders never read or write outside the buffers whose lengths they are given. A call
// whose blocks would need more than those lengths hold (rows and residual words of 8 pixels
// per block for the whole-block roles), a negative number of words per block or odd-block
// skip, or a start block past the row writes nothing and answers false. A filter type above
// 31 ends the row there, the blocks before it written, and answers false.
#pragma once
#include <cstdint>

#include "pixel/kernel_table.h"

// Per byte: min(a, b) when c >= max(a, b), max(a, b) when c <= min(a, b), else a + b - c.
uint32_t KestMedianPredict(uint32_t left, uint32_t above, uint32_t upperLeft);

// Blocks start .. limit - 1 of the row.
bool KestDecodeFilterRowFrom(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                             int32_t currentLength, int32_t width, int32_t start, int32_t limit, const uint8_t* types,
                             int32_t typeCount, int32_t wordsPerBlock, const uint32_t* residuals,
                             int32_t residualCount, uint32_t initial, int32_t oddSkip, uint32_t direction);
// The plain role: the kernel in the slot of KestDecodeFilterRowFrom from block 0.
bool KestDecodeFilterRow(const uint32_t* previous, int32_t previousLength, uint32_t* current, int32_t currentLength,
                         int32_t width, int32_t blocks, const uint8_t* types, int32_t typeCount,
                         int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount, uint32_t initial,
                         int32_t oddSkip, uint32_t direction);
// The reference of the MMX and SSE roles: 8 pixels in every block, whatever the width.
bool KestDecodeFilterRowWholeBlocks(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                                    int32_t currentLength, int32_t width, int32_t blocks, const uint8_t* types,
                                    int32_t typeCount, int32_t wordsPerBlock, const uint32_t* residuals,
                                    int32_t residualCount, uint32_t initial, int32_t oddSkip, uint32_t direction);

// Adds the decoder's implementations to the catalog.
void KestAddFilterRowKernels(KestPixelKernelCatalog& catalog);

// The SSE2 forms of KestDecodeFilterRowFrom and KestDecodeFilterRowWholeBlocks (null off
// x86-64): the same pixel chain, each predictor in byte instructions on one pixel.
extern const KestDecodeFilterRowFromFn KestFilterRowFromSse2;
extern const KestDecodeFilterRowFn KestFilterRowWholeBlocksSse2;
// The SSE2 median predictor alone (0 off x86-64), for its whole-domain test.
uint32_t KestMedianPredictSse2(uint32_t left, uint32_t above, uint32_t upperLeft);
// Adds the fast forms to the catalog.
void KestAddFilterRowFastKernels(KestPixelKernelCatalog& catalog);
