// KestPixelCompositeOps: single-pixel compositing on packed 0xAARRGGBB values, shared by the
// scaled row loops and several kernel families. "Colour times k" multiplies R, G and B by k and
// shifts right 8 (the alpha byte dropped); the saturating add clamps each byte at 255.
#pragma once
#include <cstdint>

// Colour: s + d * (255 - sa); alpha sa. s is premultiplied.
uint32_t KestCompositePremulKeepSrcAlpha(uint32_t d, uint32_t s);
// Colour: s + d * (255 - sa); alpha da.
uint32_t KestCompositePremulKeepDstAlpha(uint32_t s, uint32_t d);
// Colour: s + d * (255 - sa); alpha da + sa - (sa * da >> 8), 256 becoming 255.
uint32_t KestCompositePremul(uint32_t s, uint32_t d);
// Colour: s * f + t (t's alpha byte 0); alpha sa + b - (sa * b >> 8), 256 becoming 255.
uint32_t KestCompositeScaledUnion(uint32_t f, uint32_t s, uint32_t b, uint32_t t);
// Straight s at opacity o: sa' = sa * o >> 8, colour times sa', then KestCompositePremul onto d.
uint32_t KestCompositeStraightOpacity(uint32_t s, uint32_t o, uint32_t d);
// Premultiplied s at opacity o: all four bytes times o >> 8 give s'; colour s' + d * (255 - s'a),
// alpha s'a.
uint32_t KestCompositePremulOpacity(uint32_t s, uint32_t o, uint32_t d);
