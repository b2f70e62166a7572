// Reference encoder of the predictive-filter row format: per block of 8 pixels a filter type
// (2 x colour transform + predictor), the residual words that the row decoder turns back into
// the row. Written from the format, apart from the decoder, so the two check each other.
#pragma once
#include <cstdint>
#include <vector>

namespace kest_tools {

struct FilterRowLayout {
    int32_t wordsPerBlock = 8;  // residual words from one block's base to the next
    int32_t oddSkip = 0;        // odd blocks start a further oddSkip x (block width) words on
    uint32_t direction = 1;     // bit 0 set: words in pixel order; clear: reversed
    uint32_t initial = 0;       // left and upper-left pixel before block 0
};

// Residual words a row of `width` pixels takes in `layout`; 0 for a layout whose blocks would
// share words (wordsPerBlock below 8 x (1 + oddSkip)), which no encoder can fill.
int32_t FilterRowResidualCount(int32_t width, const FilterRowLayout& layout);

// Per byte prediction of the two predictors.
uint32_t MedianEdgePredict(uint32_t left, uint32_t above, uint32_t upperLeft);
uint32_t AverageUpPredict(uint32_t left, uint32_t above);

// The residual word whose transform `transform` gives the byte differences `delta`, and the
// transform itself (forward, as the decoder applies it).
uint32_t InverseColourTransform(uint32_t transform, uint32_t delta);
uint32_t ColourTransform(uint32_t transform, uint32_t residual);

// For each block the filter type whose residuals are smallest.
std::vector<uint8_t> ChooseFilterTypes(const uint32_t* previous, const uint32_t* current, int32_t width,
                                       uint32_t initial);

// The residual words (FilterRowResidualCount of them; words no block reads are 0) that decode
// to `current` over `previous` with the filter types given per block (each 0..31).
std::vector<uint32_t> EncodeFilterRow(const uint32_t* previous, const uint32_t* current, int32_t width,
                                      const uint8_t* types, const FilterRowLayout& layout);

}  // namespace kest_tools
