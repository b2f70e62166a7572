#include "sprite/font_reduce.h"

#include <algorithm>

void KestReduceGlyphBitmap(const uint8_t* bits, uint32_t bitsSize, const kp::GLYPHMETRICS& gm, int32_t s,
                           int32_t ascent, int32_t advance, int32_t height, uint8_t* mask) {
    const int64_t boxW = gm.gmBlackBoxX;
    const int64_t boxH = gm.gmBlackBoxY;
    const int64_t rowBytes = ((boxW + 31) / 32) * 4;
    const bool usable = bits && rowBytes * boxH <= int64_t{bitsSize};
    const int32_t weight = 256 / (s * s);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < advance; ++x) {
            int32_t sum = 0;
            if (usable) {
                for (int32_t j = 0; j < s; ++j) {
                    const int64_t by = int64_t{s} * y + j + gm.gmptGlyphOrigin.y - ascent;
                    if (by < 0 || by >= boxH) continue;
                    const uint8_t* row = bits + by * rowBytes;
                    for (int32_t i = 0; i < s; ++i) {
                        const int64_t bx = int64_t{s} * x + i - gm.gmptGlyphOrigin.x;
                        if (bx < 0 || bx >= boxW) continue;
                        if (row[bx >> 3] & (0x80 >> (bx & 7))) sum += weight;
                    }
                }
            }
            mask[int64_t{y} * advance + x] = static_cast<uint8_t>(std::min(sum, 255));
        }
    }
}
