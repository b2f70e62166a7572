#include "sprite/font_reduce.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// Set bits of a most-significant-first row in columns [lo, hi).
int32_t CountBits(const uint8_t* row, int64_t lo, int64_t hi) {
    int32_t n = 0;
    while (lo < hi) {
        const int32_t first = static_cast<int32_t>(lo & 7);
        const int32_t take = static_cast<int32_t>(std::min<int64_t>(8 - first, hi - lo));
        const uint32_t bits = (uint32_t{row[lo >> 3]} << first) & 0xFF;
        n += std::popcount(bits >> (8 - take));
        lo += take;
    }
    return n;
}

// Byte j of entry b is bit 7 - j of b: one byte of a bitmap row spread over its eight columns.
struct SpreadTable {
    uint64_t entry[256];
    constexpr SpreadTable() : entry() {
        for (uint32_t b = 0; b < 256; ++b)
            for (uint32_t j = 0; j < 8; ++j) entry[b] |= uint64_t((b >> (7 - j)) & 1) << (8 * j);
    }
};
constexpr SpreadTable kSpread;

// 64 bits of a most-significant-first row from column `start` on, the first in the top bit;
// columns outside [0, width) read as 0 (so do the row's padding bits).
uint64_t Window64(const uint8_t* row, int64_t width, int64_t start) {
    if (start >= width || start + 64 <= 0) return 0;
    const int64_t usedBytes = (width + 7) / 8;
    const int64_t first = start >> 3;  // floor for negative starts too
    const int32_t shift = static_cast<int32_t>(start & 7);
    uint64_t hi = 0;
    for (int64_t b = first; b < first + 8; ++b) hi = (hi << 8) | (b >= 0 && b < usedBytes ? row[b] : 0u);
    const int64_t next = first + 8;
    const uint64_t lo = next >= 0 && next < usedBytes ? row[next] : 0u;
    uint64_t v = shift ? (hi << shift) | (lo >> (8 - shift)) : hi;
    if (start < 0) v &= ~uint64_t{0} >> -start;
    if (start + 64 > width) v &= ~(~uint64_t{0} >> (width - start));
    return v;
}

// Set bits of each nibble of a 64-bit window, the even and the odd nibbles' counts added to
// the bytes of `high` and `low`.
inline void AddNibbleCounts(uint64_t v, uint64_t& high, uint64_t& low) {
    constexpr uint64_t k55 = 0x5555555555555555u, k33 = 0x3333333333333333u, k0F = 0x0F0F0F0F0F0F0F0Fu;
    v -= (v >> 1) & k55;
    v = (v & k33) + ((v >> 2) & k33);
    high += (v >> 4) & k0F;
    low += v & k0F;
}

// The 4 x 4 reduction: each output pixel's four bitmap columns form one nibble of a window
// taken at the pixel's first column, so a row's counts are nibble sums: sixteen pixels per
// 64-bit word, the even and the odd nibbles summed in separate bytes (up to 16 each). Each
// bitmap row is first laid into a line with clear bytes before and after it (its bits past
// the width cleared too), so that every window is one 8-byte read and a shift; a glyph wider
// than the line allows takes its windows one byte at a time instead.
void Reduce4(const uint8_t* bits, int64_t rowBytes, const kp::GLYPHMETRICS& gm, int32_t ascent, int32_t advance,
             int32_t height, uint8_t* mask) {
    const int64_t boxW = gm.gmBlackBoxX;
    const int64_t boxH = gm.gmBlackBoxY;
    const int64_t usedBytes = (boxW + 7) / 8;
    const int64_t originX = gm.gmptGlyphOrigin.x;
    const int32_t groups = (advance + 15) / 16;
    // Window g starts at column 64 g - originX and reads 9 bytes from its first byte; the
    // clear bytes in front keep the first window's first byte inside the line.
    const int64_t front = originX > 0 ? (originX + 7) / 8 + 1 : 0;
    const int64_t lastStart = int64_t{64} * (groups - 1) - originX;
    const int64_t lineBytes = front + std::max(usedBytes, (lastStart >> 3) + 9) + 1;
    constexpr int32_t kMaxGroups = 16;
    constexpr int64_t kMaxLine = 512;
    const bool lined = groups <= kMaxGroups && lineBytes <= kMaxLine;
    uint8_t line[kMaxLine];
    if (lined) std::memset(line, 0, size_t(lineBytes));
    for (int32_t y = 0; y < height; ++y) {
        const int64_t by0 = int64_t{4} * y + gm.gmptGlyphOrigin.y - ascent;
        const int64_t rowLo = std::max<int64_t>(by0, 0);
        const int64_t rowHi = std::min<int64_t>(by0 + 4, boxH);
        if (rowLo >= rowHi) continue;
        uint8_t* out = mask + int64_t{y} * advance;
        uint64_t high[kMaxGroups], low[kMaxGroups];  // counts of the pixels on high and low nibbles
        for (int32_t g = 0; g < groups && g < kMaxGroups; ++g) high[g] = low[g] = 0;  // not the whole array
        for (int64_t by = rowLo; by < rowHi; ++by) {
            const uint8_t* row = bits + by * rowBytes;
            if (!lined) continue;
            std::memcpy(line + front, row, size_t(usedBytes));
            if (boxW % 8) line[front + usedBytes - 1] &= static_cast<uint8_t>(0xFF00 >> (boxW % 8));
            for (int32_t g = 0; g < groups; ++g) {
                const int64_t start = int64_t{64} * g - originX;
                const uint8_t* at = line + (start >> 3) + front;
                const int32_t shift = static_cast<int32_t>(start & 7);
                uint64_t v;
                std::memcpy(&v, at, 8);
                v = __builtin_bswap64(v);
                if (shift) v = (v << shift) | (at[8] >> (8 - shift));
                AddNibbleCounts(v, high[g], low[g]);
            }
        }
        for (int32_t x0 = 0, g = 0; x0 < advance; x0 += 16, ++g) {
            uint64_t hi = lined ? high[g] : 0, lo = lined ? low[g] : 0;
            if (!lined) {
                for (int64_t by = rowLo; by < rowHi; ++by)
                    AddNibbleCounts(Window64(bits + by * rowBytes, boxW, int64_t{4} * x0 - originX), hi, lo);
            }
            if ((hi | lo) == 0) continue;
            const int32_t n = std::min(16, advance - x0);
            for (int32_t k = 0; k < n; ++k) {
                const int32_t shift = 56 - 8 * (k / 2);
                const int32_t count = static_cast<int32_t>(((k % 2 ? lo : hi) >> shift) & 0xFF);
                out[x0 + k] = static_cast<uint8_t>(std::min(count * 16, 255));
            }
        }
    }
}

}  // namespace

void KestReduceGlyphBitmapReference(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
                                    int32_t ascent, int32_t advance, int32_t height, uint8_t* mask) {
    std::memset(mask, 0, size_t(advance) * size_t(height));
    const int64_t boxW = gm.gmBlackBoxX;
    const int64_t boxH = gm.gmBlackBoxY;
    const int64_t rowBytes = ((boxW + 31) / 32) * 4;
    if (!bits || rowBytes * boxH > int64_t{bitsSize}) return;
    const int32_t weight = 256 / (s * s);
    for (int32_t y = 0; y < height; ++y) {
        // Sub-pixel rows of this output row that fall inside the black box.
        const int64_t by0 = int64_t{s} * y + gm.gmptGlyphOrigin.y - ascent;
        const int64_t rowLo = std::max<int64_t>(by0, 0);
        const int64_t rowHi = std::min<int64_t>(by0 + s, boxH);
        if (rowLo >= rowHi) continue;
        for (int32_t x = 0; x < advance; ++x) {
            const int64_t bx0 = int64_t{s} * x - gm.gmptGlyphOrigin.x;
            const int64_t colLo = std::max<int64_t>(bx0, 0);
            const int64_t colHi = std::min<int64_t>(bx0 + s, boxW);
            if (colLo >= colHi) continue;
            int32_t count = 0;
            for (int64_t by = rowLo; by < rowHi; ++by) count += CountBits(bits + by * rowBytes, colLo, colHi);
            mask[int64_t{y} * advance + x] = static_cast<uint8_t>(std::min(count * weight, 255));
        }
    }
}

// The same sums as the reference, counted another way: per output row, the set sub-pixels of
// each bitmap column over the row's sub-rows (eight columns at a time, a byte each: at most 16
// sub-rows), then running sums along the columns, so that each output pixel is one difference.
void KestReduceGlyphBitmap(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
                           int32_t ascent, int32_t advance, int32_t height, uint8_t* mask) {
    if (s < 1 || s > 16)
        return KestReduceGlyphBitmapReference(bits, bitsSize, gm, s, ascent, advance, height, mask);
    std::memset(mask, 0, size_t(advance) * size_t(height));
    const int64_t boxW = gm.gmBlackBoxX;
    const int64_t boxH = gm.gmBlackBoxY;
    const int64_t rowBytes = ((boxW + 31) / 32) * 4;
    if (!bits || rowBytes * boxH > int64_t{bitsSize} || boxW < 1 || advance < 1) return;
    if (s == 4) return Reduce4(bits, rowBytes, gm, ascent, advance, height, mask);
    const int32_t weight = 256 / (s * s);
    // Each output column's bitmap columns [lo, hi), clipped to the black box (empty: lo = hi).
    std::vector<int32_t> lo(static_cast<size_t>(advance)), hi(static_cast<size_t>(advance));
    for (int32_t x = 0; x < advance; ++x) {
        const int64_t bx0 = int64_t{s} * x - gm.gmptGlyphOrigin.x;
        const int64_t l = std::clamp<int64_t>(bx0, 0, boxW), h = std::clamp<int64_t>(bx0 + s, 0, boxW);
        lo[size_t(x)] = static_cast<int32_t>(l);
        hi[size_t(x)] = static_cast<int32_t>(std::max(l, h));
    }
    const int64_t usedBytes = (boxW + 7) / 8;
    std::vector<uint8_t> columns(size_t(usedBytes) * 8);
    std::vector<int32_t> before(size_t(boxW) + 1);
    for (int32_t y = 0; y < height; ++y) {
        const int64_t by0 = int64_t{s} * y + gm.gmptGlyphOrigin.y - ascent;
        const int64_t rowLo = std::max<int64_t>(by0, 0);
        const int64_t rowHi = std::min<int64_t>(by0 + s, boxH);
        if (rowLo >= rowHi) continue;
        std::fill(columns.begin(), columns.end(), uint8_t{0});
        for (int64_t by = rowLo; by < rowHi; ++by) {
            const uint8_t* row = bits + by * rowBytes;
            for (int64_t i = 0; i < usedBytes; ++i) {
                if (row[i] == 0) continue;
                uint64_t sum;
                std::memcpy(&sum, columns.data() + 8 * i, 8);
                sum += kSpread.entry[row[i]];
                std::memcpy(columns.data() + 8 * i, &sum, 8);
            }
        }
        for (int64_t k = 0; k < boxW; ++k) before[size_t(k) + 1] = before[size_t(k)] + columns[size_t(k)];
        uint8_t* out = mask + int64_t{y} * advance;
        for (int32_t x = 0; x < advance; ++x) {
            const int32_t count = before[size_t(hi[size_t(x)])] - before[size_t(lo[size_t(x)])];
            out[x] = static_cast<uint8_t>(std::min(count * weight, 255));
        }
    }
}
