/*
 * Holds the pixel arithmetic of the 32-bit blits and pairs each rule, as a per-pixel lambda, with
 * its fast row from KestBlitRows. The Blt functions go through KestBltLoopRows, which clips and
 * then walks; the Walk functions start from a record that is already clipped. Unscaled rows
 * normally go to the row function, while scaled and forward-overlapping rows use the lambda, so
 * both must give the same bytes. Two weight tables are shared by the whole process and read by
 * pointer during a walk, so a walk must end before they are rebuilt for other values.
 */
#include "render/blt_loops.h"

#include "pixel/blit_rows.h"
#include "render/blt_walk.h"
#include "render/pixel_ops.h"

namespace {

using kest_pixel_detail::Ch;

// Source weight W(a, k): floor(a k / 256), except W(255, k) = k.
inline uint32_t W(uint32_t a, uint32_t k) { return a == 255 ? k : (a * k) >> 8; }

// KestAlphaFadeWeights: source weight per source alpha for the opacity they were built for
// (the destination weight is 255 minus it). Process-wide, rebuilt when the opacity changes.
struct AlphaFadeWeights {
    // Needed because opacity 0 is a valid key: without the flag the zeroed tables would pass for
    // it, with destination weights of 0 instead of 255.
    bool built = false;
    uint32_t opacity = 0;
    uint8_t src[256];
    uint8_t dst[256];
} g_alphaFade;

void BuildAlphaFadeWeights(uint32_t op)
{
    if (g_alphaFade.built && g_alphaFade.opacity == op) return;
    for (uint32_t a = 0; a < 256; ++a) {
        // For op = 128, alpha 255 gives weights 128 and 127, and alpha 100 gives 50 and 205.
        g_alphaFade.src[a] = static_cast<uint8_t>(W(a, op));
        g_alphaFade.dst[a] = static_cast<uint8_t>(255 - W(a, op));
    }
    g_alphaFade.opacity = op;
    g_alphaFade.built = true;
}

// KestAddAlphaWeights: per source alpha and channel, the source weight W(a, o_i) and the
// destination weight 255 - W(a, 255 - c_i). Rebuilt when the colour or opacity word changes.
struct AddAlphaWeights {
    // Tells an unfilled table from one built for colour 0 and opacity 0, which are valid keys.
    bool built = false;
    uint32_t colour = 0;
    uint32_t opacity = 0;
    uint32_t src[256];  // channel weights packed as 0x00RRGGBB
    uint32_t dst[256];
} g_addAlpha;

void BuildAddAlphaWeights(uint32_t colour, uint32_t opacityWord)
{
    if (g_addAlpha.built && g_addAlpha.colour == colour && g_addAlpha.opacity == opacityWord) return;
    for (uint32_t a = 0; a < 256; ++a) {
        uint32_t ws = 0, wd = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            ws |= W(a, Ch(opacityWord, shift)) << shift;
            // At alpha 0 the destination weight is 255 whatever the colour; at alpha 255 it is the
            // colour channel itself. For c = 0 and a = 128 it is 255 - 127 = 128.
            wd |= (255 - W(a, 255 - Ch(colour, shift))) << shift;
        }
        g_addAlpha.src[a] = ws;
        g_addAlpha.dst[a] = wd;
    }
    g_addAlpha.colour = colour;
    g_addAlpha.opacity = opacityWord;
    g_addAlpha.built = true;
}

// d = floor(s ws / 256) + floor(d wd / 256) per colour channel, the two products truncated apart.
inline uint32_t Mix(uint32_t d, uint32_t s, uint32_t ws, uint32_t wd)
{
    // The top byte stays 0 for the caller to fill in. Callers pass weights that sum to 256 at
    // most, so a channel cannot exceed 255 and carry into the next one.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((Ch(s, shift) * ws) >> 8) + ((Ch(d, shift) * wd) >> 8)) << shift;
    return out;
}

// d = min(255, floor(s ws / 256) + floor(d wd / 256)) per colour channel, with the weights the
// channel bytes of ws and wd; the destination's alpha byte is kept.
inline uint32_t AddSaturated(uint32_t d, uint32_t s, uint32_t ws, uint32_t wd)
{
    uint32_t out = d & 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        // A weight of 255 is not quite one: 255 * 255 >> 8 is 254. Two full terms make 508, so the
        // sum is capped before the shift, or it would spill into the neighbouring channel.
        const uint32_t v = ((Ch(s, shift) * Ch(ws, shift)) >> 8) + ((Ch(d, shift) * Ch(wd, shift)) >> 8);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

}  // namespace

// Moves all four bytes, the top one included, towards the source in even steps of 2 * floor(diff *
// op / 512).
void KestBltOpaqueFadePixel(uint32_t& d, uint32_t s, uint32_t op)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int32_t diff = int32_t(Ch(s, shift)) - int32_t(Ch(d, shift));
        const int32_t prod = diff * int32_t(op);
        // Division in C++ truncates towards zero, so negative products are rounded down by hand.
        // From 0 to 255 at op 255, t is 127 and the result 254; from 255 to 0, t is -128 and the
        // sum -1, which the clamp below turns into 0.
        const int32_t t = prod >= 0 ? prod / 512 : -((-prod + 511) / 512);  // floor
        int32_t v = int32_t(Ch(d, shift)) + 2 * t;
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        out |= uint32_t(v) << shift;
    }
    d = out;
}

void KestBltAlphaPixel(uint32_t& d, uint32_t s)
{
    const uint32_t a = s >> 24;
    if (a == 0) return;
    // The copy changes the result, not just the speed: weights 255 and 1 would turn a source
    // channel of 255 over 0 into 254.
    if (a == 255) {
        d = s;
        return;
    }
    // The source's alpha byte replaces the destination's top byte. With a = 128, source 200 over
    // 100 gives 100 + 50 = 150.
    d = Mix(d, s, a, 256 - a) | (s & 0xFF000000u);
}

// The unnamed opacity has no effect here; the parameter list is the same as in the fade version.
int32_t KestBltAlphaOver(const Surface<PixelARGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                         uint32_t, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    return KestBltLoopRows(dst, src, [](uint32_t& d, uint32_t s) { KestOverPixelAlpha(d, s); },
                           KestBlitRows.overAlpha.fn, x, y, srcRect, dstSize, clip);
}

int32_t KestBltAlphaOverFade(const Surface<PixelARGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                             uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    // Only the low byte counts, so 0x1FF acts as 255 and 256 as 0. The lambda and the row function
    // must get the same reduced value.
    const uint32_t op = opacity & 0xFF;
    return KestBltLoopRows(dst, src, [op](uint32_t& d, uint32_t s) { KestOverPixelAlphaFade(d, s, op); },
                           KestBlitRows.overAlphaFade.fn, x, y, srcRect, dstSize, clip, op);
}

int32_t KestBltOpaqueOver(const Surface<PixelARGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    return KestBltLoopRows(dst, src, [](uint32_t& d, uint32_t s) { KestOverPixelOpaque(d, s); },
                           KestBlitRows.overOpaque.fn, x, y, srcRect, dstSize, clip);
}

int32_t KestBltOpaqueOverFade(const Surface<PixelARGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                              uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    const uint32_t op = opacity & 0xFF;
    return KestBltLoopRows(dst, src, [op](uint32_t& d, uint32_t s) { KestOverPixelOpaqueFade(d, s, op); },
                           KestBlitRows.overOpaqueFade.fn, x, y, srcRect, dstSize, clip, op);
}

int32_t KestBltOpaqueCopy(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    // All four bytes are copied. Within one surface, a row moved one pixel to the right goes
    // through the lambda in ascending order, so its first pixel is repeated along the row.
    return KestBltLoopRows(dst, src, [](uint32_t& d, uint32_t s) { d = s; }, KestBlitRows.opaqueCopy.fn, x, y,
                           srcRect, dstSize, clip);
}

int32_t KestBltOpaqueFade(const Surface<PixelXRGB>& dst, const Surface<PixelXRGB>& src, int32_t x, int32_t y,
                          uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    const uint32_t op = opacity & 0xFF;
    return KestBltLoopRows(dst, src, [op](uint32_t& d, uint32_t s) { KestBltOpaqueFadePixel(d, s, op); },
                           KestBlitRows.opaqueFade.fn, x, y, srcRect, dstSize, clip, op);
}

int32_t KestBltAlpha(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y, uint32_t,
                     const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    return KestBltLoopRows(dst, src, [](uint32_t& d, uint32_t s) { KestBltAlphaPixel(d, s); }, KestBlitRows.alpha.fn,
                           x, y, srcRect, dstSize, clip);
}

int32_t KestBltAlphaFade(const Surface<PixelXRGB>& dst, const Surface<PixelARGB>& src, int32_t x, int32_t y,
                         uint32_t opacity, const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    // Must run before the walk, since the lambda reads the tables through the pointers taken
    // below.
    BuildAlphaFadeWeights(opacity & 0xFF);
    const uint8_t* ws = g_alphaFade.src;
    const uint8_t* wd = g_alphaFade.dst;
    return KestBltLoopRows(
        dst, src,
        [ws, wd](uint32_t& d, uint32_t s) {
            const uint32_t a = s >> 24;
            // Alpha 0 has to be skipped: its weights are 0 and 255, and Mix would darken a
            // destination channel of 200 to 199.
            if (a != 0) d = Mix(d, s, ws[a], wd[a]) | (s & 0xFF000000u);
        },
        KestBlitRows.alphaFade.fn, x, y, srcRect, dstSize, clip, opacity & 0xFF);
}

// The opacity word weighs the source and the colour word weighs the destination, channel by
// channel. Note the two argument orders: AddSaturated takes the source weight first, the row
// function takes colour first.
void KestBltAddWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, uint32_t colour,
                    uint32_t opacityWord)
{
    KestBltWalkRows(
        dst, src, rec, [colour, opacityWord](uint32_t& d, uint32_t s) { d = AddSaturated(d, s, opacityWord, colour); },
        KestBlitRows.addOpaque.fn, colour, opacityWord);
}

void KestBltAddAlphaWalk(const SurfaceBase& dst, const SurfaceBase& src, const KestBltClip& rec, uint32_t colour,
                         uint32_t opacityWord)
{
    // Masking off the top bytes keeps words that differ only there from forcing a rebuild.
    BuildAddAlphaWeights(colour & 0x00FFFFFFu, opacityWord & 0x00FFFFFFu);
    const uint32_t* wsTable = g_addAlpha.src;
    const uint32_t* wdTable = g_addAlpha.dst;
    KestBltWalkRows(
        dst, src, rec,
        [wsTable, wdTable](uint32_t& d, uint32_t s) {
            const uint32_t a = s >> 24;
            // With alpha 0 the destination weight would be 255, not 256, so the pixel is left
            // alone rather than darkened by the truncation.
            if (a != 0) d = AddSaturated(d, s, wsTable[a], wdTable[a]);
        },
        KestBlitRows.addAlpha.fn, colour & 0x00FFFFFFu, opacityWord & 0x00FFFFFFu);
}

// Only the mask's alpha is used; the painted colour is the same for every pixel.
void KestFillAlphaWalk(const SurfaceBase& dst, const SurfaceBase& mask, const KestBltClip& rec, uint32_t colour,
                       uint32_t opacity)
{
    const uint32_t op = opacity & 0xFF;
    KestBltWalkRows(
        dst, mask, rec,
        [colour, op](uint32_t& d, uint32_t m) {
            const uint32_t a = m >> 24;
            // Full opacity on full alpha would give 65025 >> 8 = 254, so 256 is set by hand to
            // yield the exact colour. A weight of 0 needs no test, as d * 256 >> 8 is d.
            const uint32_t w = (op == 255 && a == 255) ? 256 : (op * a) >> 8;
            d = Mix(d, colour, w, 256 - w) | (d & 0xFF000000u);
        },
        KestBlitRows.fillAlphaMask.fn, colour, op);
}
