// The row conversion kernels: swaps and reversals, grey, gamma, expansions of 1-, 4- and
// 8-bit rows, conversions between 15-, 24- and 32-bit forms, dithering and delta planes.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "pixel/composite_tables.h"
#include "pixel/convert_kernels.h"

namespace {

// Pixels are 32-bit words with alpha in the top byte, then red, green and blue in the lowest.
inline uint32_t Blue(uint32_t p) { return p & 0xFF; }
inline uint32_t Green(uint32_t p) { return (p >> 8) & 0xFF; }
inline uint32_t Red(uint32_t p) { return (p >> 16) & 0xFF; }
inline uint32_t Alpha(uint32_t p) { return p >> 24; }

// The weights sum to 256, so a pixel with three equal channels keeps its value and white stays
// 255. Pure red gives 54 * 255 >> 8 = 53.
inline uint32_t Grey(uint32_t r, uint32_t g, uint32_t b) { return (54 * r + 183 * g + 19 * b) >> 8; }

// One gamma table: L + (H - L) * x^(1/G) + 0.5 in double precision. The value is clamped to
// 0..255 before the conversion to an integer, so no gamma, low or high end can make the
// conversion undefined (a not-a-number gives 0); inside that range the result is the
// truncation the table asks for.
void BuildGammaTable(uint8_t* table, float gamma, int32_t low, int32_t high)
{
    const double lo = low;
    // Subtracting as doubles avoids integer overflow for extreme ends; a high end below the low
    // one gives a falling table.
    const double span = double(high) - double(low);
    const double exponent = 1.0 / double(gamma);
    for (int32_t i = 0; i < 256; ++i) {
        const double x = double(i) / 255.0;
        // The 0.5 makes the later truncation round to nearest. With gamma 2 and ends 0 and 255,
        // entry 64 is 127.75 + 0.5, stored as 128.
        double value = lo + span * std::pow(x, exponent) + 0.5;
        if (!(value >= 0.0)) value = 0.0;  // also a not-a-number
        if (value > 255.0) value = 255.0;
        table[i] = uint8_t(static_cast<int32_t>(value));
    }
}

// The 1-bit and 4-bit rows: pixel i of a packed row, most significant first.
inline uint32_t Bit(const uint8_t* src, int32_t i) { return (src[i >> 3] >> (7 - (i & 7))) & 1; }
// Even pixels sit in the high half of the byte: for src[2] = 0xA7, pixel 4 is 0xA and pixel 5 is
// 7.
inline uint32_t Nibble(const uint8_t* src, int32_t i) { return (i & 1) ? src[i >> 1] & 0x0F : src[i >> 1] >> 4; }

// The dither cell of pixel p: row y phase, column x phase + p, both modulo 4.
inline const uint8_t* DitherCell(int32_t xPhase, int32_t yPhase, int32_t p)
{
    // Unsigned wrap-around keeps the phase right for negative values: xPhase -1 at pixel 0 gives
    // column 3.
    const uint32_t x = (uint32_t(xPhase) + uint32_t(p)) & 3;
    const uint32_t y = uint32_t(yPhase) & 3;
    return KestDither565Table + (4 * y + x) * 512;
}

}  // namespace

// Works through a 256-byte buffer, so 600 bytes go as 256, 256 and 88. The two ranges must not
// overlap, since memcpy moves the pieces; they need no alignment. A count of zero or less does
// nothing.
void KestSwapBytes(void* a, void* b, int32_t bytes)
{
    auto* pa = static_cast<uint8_t*>(a);
    auto* pb = static_cast<uint8_t*>(b);
    uint8_t piece[256];
    while (bytes > 0) {
        const int32_t n = std::min<int32_t>(bytes, sizeof piece);
        std::memcpy(piece, pa, size_t(n));
        std::memcpy(pa, pb, size_t(n));
        std::memcpy(pb, piece, size_t(n));
        pa += n;
        pb += n;
        bytes -= n;
    }
}

void KestSwapRows(uint32_t* a, uint32_t* b, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) std::swap(a[i], b[i]);
}

void KestReverseBytes(uint8_t* row, int32_t count)
{
    // The test also keeps a negative count from forming an end pointer before the row.
    if (count > 1) std::reverse(row, row + count);
}

void KestReverseRow(uint32_t* row, int32_t count)
{
    if (count > 1) std::reverse(row, row + count);
}

void KestGreyRow(uint32_t* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = row[i];
        const uint32_t y = Grey(Red(p), Green(p), Blue(p));
        // Multiplying by 0x010101 repeats the grey in all three colour bytes without a carry, as
        // it is at most 255; alpha is kept.
        row[i] = (p & 0xFF000000) | y * 0x010101;
    }
}

void KestBuildGammaTables(uint8_t* tables, const KestGammaParams* params)
{
    BuildGammaTable(tables + 512, params->redGamma, params->redLow, params->redHigh);
    BuildGammaTable(tables + 256, params->greenGamma, params->greenLow, params->greenHigh);
    BuildGammaTable(tables, params->blueGamma, params->blueLow, params->blueHigh);
}

void KestApplyGamma(uint32_t* row, int32_t count, const uint8_t* tables)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = row[i];
        // Fully transparent pixels keep their colour bits as they are.
        if (Alpha(p) == 0) continue;
        row[i] = (p & 0xFF000000) | uint32_t(tables[512 + Red(p)]) << 16 | uint32_t(tables[256 + Green(p)]) << 8 |
                 tables[Blue(p)];
    }
}

// The tables apply to straight colour, so each channel is divided by alpha through the reciprocal
// table, looked up, and multiplied by alpha again. Opaque pixels skip both scalings.
void KestApplyGammaPremul(uint32_t* row, int32_t count, const uint8_t* tables)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = row[i];
        const uint32_t a = Alpha(p);
        if (a == 255) {
            row[i] = 0xFF000000 | uint32_t(tables[512 + Red(p)]) << 16 | uint32_t(tables[256 + Green(p)]) << 8 |
                     tables[Blue(p)];
            continue;
        }
        if (p == 0) continue;
        // Adds 1 from alpha 128 up, to make up for dividing by 256 instead of 255 below.
        const uint32_t scaledAlpha = a + a / 128;
        const uint32_t reciprocal = KestReciprocalTable16[a];
        auto channel = [&](uint32_t c, const uint8_t* table) -> uint32_t {
            // Colour above the alpha (not a valid premultiplied value): keep the excess and
            // add the table's top scaled to the alpha.
            if (c > a) return (c - a) + table[255] * scaledAlpha / 256;
            // The clamp keeps the index inside the table: c = a = 128 gives 512 * 128 / 256 = 256.
            // For c = 64 at that alpha the index is 128, and an unchanged table value returns as
            // 128 * 129 / 256 = 64.
            const uint32_t straight = std::min<uint32_t>(255, reciprocal * c / 256);
            return table[straight] * scaledAlpha / 256;
        };
        // Every channel fits its byte, so the parts can be joined without spilling: the scaled
        // table value is at most a, and the excess at most 255 - a.
        row[i] = a << 24 | channel(Red(p), tables + 512) << 16 | channel(Green(p), tables + 256) << 8 |
                 channel(Blue(p), tables);
    }
}

// Only the low byte of a palette entry is stored, so the palette has to carry the 8-bit result
// there. Two entries are read at most.
void KestExpand1To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(palette[Bit(src, i)]);
}

void KestExpand1To8(uint8_t* dst, const uint8_t* src, int32_t count)
{
    // Writes the raw index 0 or 1, not black and white levels.
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(Bit(src, i));
}

void KestExpand1To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = palette[Bit(src, i)];
}

// Nibbles are not checked against the palette, which therefore needs 16 entries unless the row
// uses fewer.
void KestExpand4To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(palette[Nibble(src, i)]);
}

void KestExpand4To8(uint8_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(Nibble(src, i));
}

void KestExpand4To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = palette[Nibble(src, i)];
}

void KestExpand8To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(palette[src[i]]);
}

// Any byte can be an index, so a palette shorter than 256 entries is only valid for rows that stay
// below its length. Alpha comes from the palette entry.
void KestExpand8To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = palette[src[i]];
}

void KestGrey8To32(uint32_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = 0xFF000000 + src[i] * 0x010101u;
}

void Kest555ToGrey8(uint8_t* dst, const uint16_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t w = src[i];
        // The weights sum to 264 because the channels stop at 31: white gives 31 * 264 >> 5 = 255,
        // where a sum of 256 would give 248.
        dst[i] = uint8_t((56 * ((w >> 10) & 31) + 187 * ((w >> 5) & 31) + 21 * (w & 31)) >> 5);
    }
}

void Kest555To32(uint32_t* dst, const uint16_t* src, int32_t count)
{
    // Repeats the top three bits below the five, so the full range is reached: 31 becomes 248 + 7
    // = 255 and 16 becomes 132.
    auto widen = [](uint32_t x) { return (x << 3) + (x >> 2); };
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t w = src[i];
        dst[i] = 0xFF000000 | widen((w >> 10) & 31) << 16 | widen((w >> 5) & 31) << 8 | widen(w & 31);
    }
}

void Kest24ToGrey8(uint8_t* dst, const uint8_t* src, int32_t count)
{
    // Source pixels are three packed bytes in the order blue, green, red.
    for (int32_t i = 0; i < count; ++i, src += 3) dst[i] = uint8_t(Grey(src[2], src[1], src[0]));
}

void Kest24To32(uint32_t* dst, const uint8_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i, src += 3)
        dst[i] = 0xFF000000 | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
}

void Kest32ToGrey8(uint8_t* dst, const uint32_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = uint8_t(Grey(Red(src[i]), Green(src[i]), Blue(src[i])));
}

void KestCopyOpaque(uint32_t* dst, const uint32_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) dst[i] = src[i] | 0xFF000000;
}

void KestCopyRow(uint32_t* dst, const uint32_t* src, int32_t count)
{
    // memmove permits overlapping rows, and the test stops a negative count from turning into a
    // huge size.
    if (count > 0) std::memmove(dst, src, size_t(count) * 4);
}

void KestUnpremultiply(uint32_t* dst, const uint32_t* src, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = src[i];
        // The alpha picks a row of 256 straight values. Row 0 is all zeros, so transparent pixels
        // lose their colour; row 255 returns each value unchanged.
        const uint8_t* row = KestUnpremultiplyTable + Alpha(p) * 256;
        dst[i] = (p & 0xFF000000) | uint32_t(row[Red(p)]) << 16 | uint32_t(row[Green(p)]) << 8 | row[Blue(p)];
    }
}

void Kest32To565Dither(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* cell = DitherCell(xPhase, yPhase, i);
        const uint32_t p = src[i];
        // Green reads the 6-bit half of the cell at 256, red and blue the 5-bit half. White gives
        // 31, 63 and 31, packed as 0xFFFF.
        dst[i] = uint16_t(cell[Red(p)] << 11 | cell[256 + Green(p)] << 5 | cell[Blue(p)]);
    }
}

void Kest32To555Dither(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* cell = DitherCell(xPhase, yPhase, i);
        const uint32_t p = src[i];
        // Green uses the 5-bit levels here and bit 15 stays clear, so white becomes 0x7FFF.
        dst[i] = uint16_t(cell[Red(p)] << 10 | cell[Green(p)] << 5 | cell[Blue(p)]);
    }
}

void Kest32To8Dither(uint8_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase)
{
    // Entry 1024 (row phase) + 256 (pixel phase) + value of each of the three tables.
    const uint32_t row = (uint32_t(yPhase) & 3) * 1024;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t at = row + ((uint32_t(xPhase) + uint32_t(i)) & 3) * 256;
        const uint32_t p = src[i];
        // The tables already hold the multiplied levels, so adding them gives the palette index:
        // white is 5 + 36 + 210 = 251, black 0.
        dst[i] = uint8_t(KestDitherPaletteTables[at + Red(p)] + KestDitherPaletteTables[4096 + at + Green(p)] +
                         KestDitherPaletteTables[8192 + at + Blue(p)]);
    }
}

// Each plane holds differences between neighbouring pixels of the change from the previous row, so
// running sums rebuild that change. Blue and red are stored relative to green, hence its delta is
// added to them too. Alpha is forced to 255.
void KestComposePlanes3(uint32_t* row, const uint32_t* previous, const uint8_t* const* planes, int32_t count)
{
    // The sums may grow past a byte or wrap, since only their low eight bits count: green deltas 2
    // and 255 sum to 257, which over a previous value of 0 gives 1.
    uint32_t sb = 0, sg = 0, sr = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t dg = planes[1][i];
        sb += planes[0][i] + dg;
        sg += dg;
        sr += planes[2][i] + dg;
        // Read before row[i] is written, so row and previous may be the same buffer.
        const uint32_t p = previous[i];
        row[i] = 0xFF000000 | ((Red(p) + sr) & 0xFF) << 16 | ((Green(p) + sg) & 0xFF) << 8 | ((Blue(p) + sb) & 0xFF);
    }
}

void KestComposePlanes4(uint32_t* row, const uint32_t* previous, const uint8_t* const* planes, int32_t count)
{
    uint32_t sb = 0, sg = 0, sr = 0, sa = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t dg = planes[1][i];
        sb += planes[0][i] + dg;
        sg += dg;
        sr += planes[2][i] + dg;
        // Alpha has a sum of its own, without the green delta, and builds on the alpha of the
        // previous row.
        sa += planes[3][i];
        const uint32_t p = previous[i];
        row[i] = ((Alpha(p) + sa) & 0xFF) << 24 | ((Red(p) + sr) & 0xFF) << 16 | ((Green(p) + sg) & 0xFF) << 8 |
                 ((Blue(p) + sb) & 0xFF);
    }
}
