/*
 * Blends packed pixels one byte at a time in integer arithmetic. The premultiplied blends share
 * one colour formula and differ in the alpha they attach; the opacity variants first scale the
 * source, then blend it. Shifting by 8 stands for division, so a factor of 256 leaves a byte
 * unchanged while 255 turns 255 into 254.
 */
#include "pixel/composite_ops.h"

#include <algorithm>

namespace {

// R, G, B times k, shifted right 8; alpha byte 0.
uint32_t ColourTimes(uint32_t p, uint32_t k)
{
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) out |= (((p >> c) & 0xFF) * k >> 8) << c;
    return out;
}

uint32_t SaturatingAdd(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) out |= std::min<uint32_t>(((a >> c) & 0xFF) + ((b >> c) & 0xFF), 255) << c;
    return out;
}

// For 255 and 255, u is 510 - 254 = 256, and the last step brings it back to 255.
uint32_t Union(uint32_t a, uint32_t b)
{
    const uint32_t u = a + b - ((a * b) >> 8);
    return u - (u >> 8);
}

uint32_t PremulColour(uint32_t s, uint32_t d)
{
    return SaturatingAdd(s & 0x00FFFFFFu, ColourTimes(d, 255 - (s >> 24)));
}

}  // namespace

// Takes d first, unlike its neighbours.
uint32_t KestCompositePremulKeepSrcAlpha(uint32_t d, uint32_t s) { return PremulColour(s, d) | (s & 0xFF000000u); }

uint32_t KestCompositePremulKeepDstAlpha(uint32_t s, uint32_t d) { return PremulColour(s, d) | (d & 0xFF000000u); }

uint32_t KestCompositePremul(uint32_t s, uint32_t d) { return PremulColour(s, d) | Union(s >> 24, d >> 24) << 24; }

uint32_t KestCompositeScaledUnion(uint32_t f, uint32_t s, uint32_t b, uint32_t t)
{
    const uint32_t colour = SaturatingAdd(ColourTimes(s, std::min<uint32_t>(f, 256)), t & 0x00FFFFFFu);
    return colour | Union(s >> 24, b & 0xFF) << 24;
}

uint32_t KestCompositeStraightOpacity(uint32_t s, uint32_t o, uint32_t d)
{
    // Opacity is capped at 256, so products stay within a byte. Alpha 255 at opacity 128 gives
    // 127.
    const uint32_t a = ((s >> 24) * std::min<uint32_t>(o, 256)) >> 8;
    return KestCompositePremul(ColourTimes(s, a) | a << 24, d);
}

uint32_t KestCompositePremulOpacity(uint32_t s, uint32_t o, uint32_t d)
{
    const uint32_t scaled = ColourTimes(s, std::min<uint32_t>(o, 256)) | ((s >> 24) * std::min<uint32_t>(o, 256) >> 8) << 24;
    return PremulColour(scaled, d) | (scaled & 0xFF000000u);
}
