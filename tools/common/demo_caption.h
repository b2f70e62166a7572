// Captions drawn into the demo game's pictures: capital letters and a few signs in a 5 x 7
// pixel font, scaled up by whole pixels, so that buttons can be told apart in a capture and
// read by a player without any font file.
//
//   KestDemoCaption(picture, "OK", x, y, 2, 0xFFFFFFFF);
#pragma once
#include <cstdint>
#include <string>

#include "tools/common/demo_picture.h"

// The caption's width and height at the scale (letters 5 wide, 1 apart; 7 high).
inline int32_t KestDemoCaptionWidth(const std::string& text, int32_t scale) {
    return text.empty() ? 0 : static_cast<int32_t>(text.size()) * 6 * scale - scale;
}
inline int32_t KestDemoCaptionHeight(int32_t scale) { return 7 * scale; }

// Draws the text with its top-left corner at (x, y); characters without a glyph stay blank.
void KestDemoCaption(KestDemoPicture& picture, const std::string& text, int32_t x, int32_t y, int32_t scale, uint32_t colour);
// The same, centred in the rectangle.
void KestDemoCaptionCentred(KestDemoPicture& picture, const std::string& text, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, int32_t scale, uint32_t colour);
