// The insides of the predictive-filter row decoder shared by its reference
// (pixel/filter_row_decoder.cpp) and its SSE2 form (pixel/filter_row_decoder_sse2.cpp): the
// colour transforms, the predictor state carried from block to block, and the row walk over a
// table of block loops, one per filter type.
#pragma once
#include <cstdint>

#include "pixel/kernel_types.h"

// The colour transform of the residual's blue, green and red bytes; alpha unchanged.
template <uint32_t kTransform>
inline uint32_t KestFilterTransform(uint32_t r)
{
    const uint32_t b = r & 0xFF, g = (r >> 8) & 0xFF, rr = (r >> 16) & 0xFF;
    uint32_t tb = b, tg = g, tr = rr;
    if constexpr (kTransform == 1) { tb = b + g; tr = rr + g; }
    else if constexpr (kTransform == 2) { tg = g + b; tr = rr + b + g; }
    else if constexpr (kTransform == 3) { tb = b + rr + g; tg = g + rr; }
    else if constexpr (kTransform == 4) { tb = b + rr; tg = g + b + rr; tr = rr + b + rr + g; }
    else if constexpr (kTransform == 5) { tb = b + rr; tg = g + b + rr; }
    else if constexpr (kTransform == 6) { tb = b + g; }
    else if constexpr (kTransform == 7) { tg = g + b; }
    else if constexpr (kTransform == 8) { tr = rr + g; }
    else if constexpr (kTransform == 9) { tb = b + g + rr + b; tg = g + rr + b; tr = rr + b; }
    else if constexpr (kTransform == 10) { tb = b + rr; tg = g + rr; }
    else if constexpr (kTransform == 11) { tg = g + b; tr = rr + b; }
    else if constexpr (kTransform == 12) { tg = g + rr + b; tr = rr + b; }
    else if constexpr (kTransform == 13) { tb = b + g; tg = g + rr + b + g; tr = rr + b + g; }
    else if constexpr (kTransform == 14) { tb = b + g + rr; tg = g + rr; tr = rr + b + g + rr; }
    else if constexpr (kTransform == 15) { tg = g + 2 * b; tr = rr + 2 * b; }
    return (r & 0xFF000000) | (tr & 0xFF) << 16 | (tg & 0xFF) << 8 | (tb & 0xFF);
}

struct KestFilterPredictor {
    uint32_t left;       // p
    uint32_t upperLeft;  // u
};

// Decodes one block of w pixels (its residual words read forward or backward).
using KestFilterBlockFn = void (*)(const uint32_t* previous, uint32_t* current, int32_t w, const uint32_t* words,
                                   bool forward, KestFilterPredictor& state);

// The decoders of pixel/filter_row_decoder.h with the given block loops (32 of them, by type).
bool KestDecodeFilterRowFromWith(const KestFilterBlockFn* blockFns, const uint32_t* previous,
                                 int32_t previousLength, uint32_t* current, int32_t currentLength, int32_t width,
                                 int32_t start, int32_t limit, const uint8_t* types, int32_t typeCount,
                                 int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount,
                                 uint32_t initial, int32_t oddSkip, uint32_t direction);
bool KestDecodeFilterRowWholeBlocksWith(const KestFilterBlockFn* blockFns, const uint32_t* previous,
                                        int32_t previousLength, uint32_t* current, int32_t currentLength,
                                        int32_t blocks, const uint8_t* types, int32_t typeCount,
                                        int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount,
                                        uint32_t initial, int32_t oddSkip, uint32_t direction);
