#include "sprite/font_reduce.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

}  // namespace

void KestReduceGlyphBitmap(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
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
