// KestGlyphComposeTable: the per-pixel results of a style's parts, learnt from the kernels.
#include "sprite/glyph_compose.h"

#include "pixel/gradient.h"

namespace {

// A part's top and bottom colours are the same: every row gets the top colour.
bool OneColour(const KestFontStyle& s, uint32_t secondBit, const KestFontColor& first, const KestFontColor& second) {
    // Without its bit the second colour is ignored, so a differing value there still counts as one
    // colour.
    return !(s.flags & secondBit) || KestFontColorWord(first) == KestFontColorWord(second);
}

}  // namespace

uint32_t KestFontColorWord(const KestFontColor& c) {
    // Alpha 255, red 16, green 32, blue 48 give 0xFF102030.
    return (uint32_t{c.a} << 24) | (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

bool KestGlyphComposeTable::Applies(const KestFontStyle& s) {
    // An entry depends only on the edge and glyph coverage at one pixel; a second shadow needs
    // coverage from an offset pixel, and own colours need the glyph's colour.
    if (s.flags & (KEST_FONTSTYLE_SECOND_SHADOW | KEST_FONTSTYLE_OWN_COLOURS)) return false;
    // A shadow painted with alpha 0 onto the clear picture leaves every pixel clear.
    if ((s.flags & KEST_FONTSTYLE_SHADOW) &&
        (s.shadow.a != 0 || ((s.flags & KEST_FONTSTYLE_SHADOW2) && s.shadow2.a != 0)))
        return false;
    if ((s.flags & KEST_FONTSTYLE_EDGE) && !OneColour(s, KEST_FONTSTYLE_EDGE2, s.edge, s.edge2)) return false;
    if ((s.flags & KEST_FONTSTYLE_FILL) && !OneColour(s, KEST_FONTSTYLE_FILL2, s.fill, s.fill2)) return false;
    return true;
}

// One entry for each pair of 8-bit coverages, 256 * 256; known_ is separate because 0 is also a
// valid result.
KestGlyphComposeTable::KestGlyphComposeTable(const KestFontStyle& s)
    : edge_((s.flags & KEST_FONTSTYLE_EDGE) != 0),
      fill_((s.flags & KEST_FONTSTYLE_FILL) != 0),
      edgeColour_(edge_ ? KestFontColorWord(s.edge) : 0),
      fillColour_(fill_ ? KestFontColorWord(s.fill) : 0),
      value_(65536, 0),
      known_(65536, 0) {}

// Compares only the drawn parts and their first colours, so the style must have passed Applies
// first.
bool KestGlyphComposeTable::Serves(const KestFontStyle& s) const {
    const bool edge = (s.flags & KEST_FONTSTYLE_EDGE) != 0;
    const bool fill = (s.flags & KEST_FONTSTYLE_FILL) != 0;
    return edge == edge_ && fill == fill_ && (!edge || KestFontColorWord(s.edge) == edgeColour_) &&
           (!fill || KestFontColorWord(s.fill) == fillColour_);
}

// The low byte of i is the edge coverage, the next the glyph's: 0x80FF means edge 255, glyph 128.
// Both kernels run on one clear pixel, edge before fill as in PaintParts, since blending depends
// on order.
void KestGlyphComposeTable::Learn(uint32_t i) {
    const uint8_t edge = static_cast<uint8_t>(i & 0xFF);
    const uint32_t glyph = (i >> 8) << 24;
    uint32_t pixel = 0;
    if (edge_) KestBlendGradientA8(&pixel, 4, &edge, 1, 1, edgeColour_, edgeColour_);
    if (fill_) KestBlendGradientA32(&pixel, 4, &glyph, 1, 1, fillColour_, fillColour_);
    value_[i] = pixel;
    known_[i] = 1;
}
