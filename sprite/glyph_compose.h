// Composing a styled glyph by table: with a style whose parts have one colour from top to
// bottom, no second shadow, no own colours, and a shadow that cannot show on an empty picture
// (its colours fully transparent), every pixel of the result depends only on two bytes, the
// edge coverage and the glyph coverage at that pixel. The table holds the result of each pair
// as the gradient kernels paint it (edge, then fill, onto a clear pixel), filled the first
// time the pair is met, so the composed picture is the same as painting part by part.
#pragma once
#include <cstdint>
#include <vector>

#include "sprite/font.h"

class KestGlyphComposeTable {
public:
    // Whether a style composes by table.
    static bool Applies(const KestFontStyle& style);
    // The table of a style that Applies.
    explicit KestGlyphComposeTable(const KestFontStyle& style);
    // Whether this table serves the style (same parts, same colours).
    bool Serves(const KestFontStyle& style) const;

    // The result pixel for edge coverage `edge` and glyph coverage `fill`.
    uint32_t At(uint8_t edge, uint8_t fill) {
        // By glyph coverage first: most pixels have 0 or 255 there, so the edge coverages
        // they meet lie side by side.
        const uint32_t i = (uint32_t{fill} << 8) | edge;
        if (!known_[i]) Learn(i);
        return value_[i];
    }

    // Whether the edge and the fill are painted at all.
    bool Edge() const { return edge_; }
    bool Fill() const { return fill_; }

private:
    void Learn(uint32_t i);

    bool edge_ = false;
    bool fill_ = false;
    uint32_t edgeColour_ = 0;
    uint32_t fillColour_ = 0;
    std::vector<uint32_t> value_;
    std::vector<uint8_t> known_;
};

// Packs a style colour as the kernels take it (0xAARRGGBB).
uint32_t KestFontColorWord(const KestFontColor& c);
