// Function shapes of the row kernels reached through the pixel-kernel table. Every kernel
// works on rows of 32-bit pixels 0xAARRGGBB; counts are pixels (bytes for byte rows), and a
// count of 0 or less does nothing.
#pragma once
#include <cstdint>

// Blend modes (unscaled): destination row, source row, count [, opacity].
using KestBlendRowFn = void (*)(uint32_t* dst, const uint32_t* src, int32_t count);
using KestBlendRowOpacityFn = void (*)(uint32_t* dst, const uint32_t* src, int32_t count, uint32_t opacity);
// Flatten onto a colour: row, colour, count.
using KestFlattenRowFn = void (*)(uint32_t* row, uint32_t colour, int32_t count);

// Stretch (16.16 positions and steps).
using KestNearestRowFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step);
using KestNearestRowOpacityFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t step,
                                         uint32_t opacity);
using KestBilinearRowFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower,
                                   uint32_t wy, int32_t x, int32_t step);
using KestBilinearRowOpacityFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* upper, const uint32_t* lower,
                                          uint32_t wy, int32_t x, int32_t step, uint32_t opacity);
using KestDoubleRowFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src);
using KestAverageRowsFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* a, const uint32_t* b);

// Affine: destination row, count, source pixel (0, 0), x, y, x step, y step (16.16), source pitch.
using KestAffineRowFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y,
                                 int32_t xStep, int32_t yStep, int32_t pitch);
using KestAffineRowOpacityFn = void (*)(uint32_t* dst, int32_t count, const uint32_t* src, int32_t x, int32_t y,
                                        int32_t xStep, int32_t yStep, int32_t pitch, uint32_t opacity);

// Box blur: column sums of four channels (blue, green, red, alpha), 16-bit or 32-bit.
using KestBlurColumn16Fn = void (*)(uint16_t* sums, const uint32_t* entering, const uint32_t* leaving, int32_t count);
using KestBlurSlide16Fn = void (*)(uint32_t* dst, uint16_t* running, const uint16_t* entering, const uint16_t* leaving,
                                   uint32_t area, int32_t count);
using KestBlurColumn32Fn = void (*)(uint32_t* sums, const uint32_t* entering, const uint32_t* leaving, int32_t count);
using KestBlurSlide32Fn = void (*)(uint32_t* dst, uint32_t* running, const uint32_t* entering, const uint32_t* leaving,
                                   uint32_t area, int32_t count);

// Fills.
using KestFillRowFn = void (*)(uint32_t* row, int32_t count, uint32_t value);
using KestAlphaFromBytesFn = void (*)(uint32_t* row, const uint8_t* alpha, int32_t count);
using KestRowInPlaceFn = void (*)(uint32_t* row, int32_t count);
using KestRuleWeightTableFn = void (*)(void* table, int32_t end, int32_t width);

// Masks.
using KestMixRowsFn = void (*)(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, int32_t count, uint32_t weight);
using KestRuleMixRowsFn = void (*)(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                                   const void* table, int32_t count);
using KestRuleMixRowsClipFn = void (*)(uint32_t* dst, const uint32_t* s1, const uint32_t* s2, const uint8_t* mask,
                                       const void* table, int32_t count, uint32_t upper, uint32_t lower);
using KestMaskPaintFn = void (*)(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour);
using KestMaskPaintOpacityFn = void (*)(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t colour,
                                        uint32_t opacity);
using KestTintRowFn = void (*)(uint32_t* dst, int32_t count, uint32_t colour, uint32_t opacity);
using KestEraseAlphaFn = void (*)(uint32_t* dst, int32_t count, uint32_t amount);
using KestMaskEraseFn = void (*)(uint32_t* dst, const uint8_t* coverage, int32_t count);
using KestMaskEraseOpacityFn = void (*)(uint32_t* dst, const uint8_t* coverage, int32_t count, uint32_t opacity);

// Conversions.
struct KestGammaParams {
    // Three values per channel, in the order red, green, blue. No member has a default, so a plain
    // local variable starts with indeterminate values and all nine must be set before the struct
    // is passed on. Only the table builder, KestBuildGammaTablesFn, takes this struct;
    // KestApplyGammaFn takes just the byte tables. Changed settings therefore need the tables
    // built again before they can show in a row.
    float redGamma;
    // Low comes before high, and both have the same type, so swapping them in a brace list
    // compiles without complaint. The order within a channel is gamma, low, high: in {1.0f, 0,
    // 255, 1.0f, 0, 255, 1.0f, 0, 255} the second and third values land here.
    int32_t redLow, redHigh;
    // Each channel has its own gamma, so a uniform setting has to be written three times; setting
    // red alone does not carry over to green or blue. In a brace list this is the fourth value,
    // and being a float it rejects a non-constant integer as a narrowing conversion.
    float greenGamma;
    // The type admits negative values and values above 255, although the tables built from them
    // hold bytes. The struct itself enforces neither a range nor that low lies below high.
    int32_t greenLow, greenHigh;
    // Blue is the last channel here, whereas the box blur sums in this header list blue first. A
    // channel index used for those sums does not select the matching group in this struct.
    float blueGamma;
    // These close the layout, which code filling the struct by position relies on. A member
    // inserted further up would shift the later values of an existing nine-value brace list into
    // the wrong fields, while one appended after these would be zero-initialised by such a list.
    // The builder receives a pointer to the whole struct, so its code and its callers must be
    // compiled against the same layout.
    int32_t blueLow, blueHigh;
};
using KestSwapBytesFn = void (*)(void* a, void* b, int32_t bytes);
using KestSwapRowsFn = void (*)(uint32_t* a, uint32_t* b, int32_t count);
using KestBytesInPlaceFn = void (*)(uint8_t* row, int32_t count);
using KestBuildGammaTablesFn = void (*)(uint8_t* tables, const KestGammaParams* params);
using KestApplyGammaFn = void (*)(uint32_t* row, int32_t count, const uint8_t* tables);
using KestCoverageScaleFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale);
using KestCoverageBlurFn = void (*)(uint8_t* dst, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight,
                                    const uint8_t* src, int32_t srcPitch, int32_t srcWidth, int32_t srcHeight,
                                    int32_t radius, int32_t level);
using KestExpandTo8PalFn = void (*)(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
using KestExpandTo8Fn = void (*)(uint8_t* dst, const uint8_t* src, int32_t count);
using KestExpandTo32PalFn = void (*)(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
using KestBytesTo32Fn = void (*)(uint32_t* dst, const uint8_t* src, int32_t count);
using KestWordsTo8Fn = void (*)(uint8_t* dst, const uint16_t* src, int32_t count);
using KestWordsTo32Fn = void (*)(uint32_t* dst, const uint16_t* src, int32_t count);
using KestBytesTo8Fn = void (*)(uint8_t* dst, const uint8_t* src, int32_t count);
using KestPixelsTo8Fn = void (*)(uint8_t* dst, const uint32_t* src, int32_t count);
using KestCopyPixelsFn = void (*)(uint32_t* dst, const uint32_t* src, int32_t count);
using KestDitherTo16Fn = void (*)(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase);
using KestDitherTo8Fn = void (*)(uint8_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase);
using KestComposePlanesFn = void (*)(uint32_t* row, const uint32_t* previous, const uint8_t* const* planes,
                                     int32_t count);
// The decoders of compressed data take the sizes of what they read and write and answer
// false on damaged input (see pixel/convert_kernels.h).
using KestWindowDecompressFn = int32_t (*)(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize,
                                           uint8_t* window, int32_t position, int32_t* written);
using KestDecodeResidualsFn = bool (*)(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize);

// Predictive-filter row decoder: rows, filter types and residual words with their lengths
// (pixels, bytes, words).
using KestDecodeFilterRowFn = bool (*)(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                                       int32_t currentLength, int32_t width, int32_t blocks, const uint8_t* types,
                                       int32_t typeCount, int32_t wordsPerBlock, const uint32_t* residuals,
                                       int32_t residualCount, uint32_t initial, int32_t oddSkip, uint32_t direction);
using KestDecodeFilterRowFromFn = bool (*)(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                                           int32_t currentLength, int32_t width, int32_t start, int32_t limit,
                                           const uint8_t* types, int32_t typeCount, int32_t wordsPerBlock,
                                           const uint32_t* residuals, int32_t residualCount, uint32_t initial,
                                           int32_t oddSkip, uint32_t direction);

// The kernel that does nothing.
using KestEmptyKernelFn = void (*)();
