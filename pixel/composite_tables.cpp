/*
 * Fills the global tables that the pixel kernels index instead of computing alpha, dither, low-bit
 * and reciprocal values per pixel. KestBuildCompositeTables is the entry point: it computes the
 * alpha tables itself, then calls one builder per remaining group, and the dither builder also
 * fills the reciprocals. Until it has run the tables hold zeros, and a kernel must not read them:
 * the table search for code lengths in the residual decoders would never end on an empty
 * KestLowBitTable.
 */
#include "pixel/composite_tables.h"

#include <algorithm>

#include "pixel/layer_tables.h"

uint8_t KestAlphaOverWeightTable[256 * 256];
uint8_t KestAlphaUnionTable[256 * 256];
uint8_t KestAlphaOverWeightTable65[65 * 256];
uint8_t KestAlphaUnionTable65[65 * 256];
uint8_t KestUnpremultiplyTable[256 * 256];
uint8_t KestLowBitTable[4096];
uint8_t KestDistributionTable[1024 * 4];
uint8_t KestDither565Table[2 * 16 * 512];
uint8_t KestDitherPaletteTables[3 * 4096];
uint32_t KestReciprocalTable[256];
uint16_t KestReciprocalTable16[256];

const uint8_t KestDitherMatrix4x4[4][4] = {{0, 12, 2, 14}, {8, 4, 10, 6}, {3, 15, 1, 13}, {11, 7, 9, 5}};

// The weight f / (f + d'(1 - f)) rewritten with g = f / d', rounding to single precision where
// the table was designed to (this makes a few exact integer results come out one lower).
uint8_t KestAlphaOverWeight(float f, uint32_t d)
{
    // Keeps q from being zero in the division below.
    if (d == 0) return 255;
    const float q = static_cast<float>(static_cast<double>(d) / 255.0);
    // For f = 128/255 and d = 128, g is 1, the denominator 1.498 and w 0.6675, so the entry is
    // 170.
    const float g = static_cast<float>(static_cast<double>(f) / static_cast<double>(q));
    const double denominator = static_cast<double>(g) + (1.0 - static_cast<double>(f));
    const float w = static_cast<float>(static_cast<double>(g) / denominator);
    const int32_t value = static_cast<int32_t>(static_cast<double>(w) * 255.0);
    return static_cast<uint8_t>(value >= 256 ? 255 : value);
}

namespace {

// The truncated product rounds the alpha up: 128 over 128 gives 255 - 63 = 192. An alpha of 0
// leaves the other unchanged.
uint32_t Union(uint32_t s, uint32_t d) { return 255 - (255 - d) * (255 - s) / 255; }

// Scales v to 0..n and steps up when the fraction is strictly above t: n = 31, v = 100 gives
// 12.16, so 13 for t = 2/16 and 12 for t = 12/16. At v = 255 the fraction is 0, so the result
// cannot pass n.
uint8_t Level(uint32_t n, uint32_t v, double t)
{
    const double nu = static_cast<double>(n) * (static_cast<double>(v) / 255.0);
    const double whole = static_cast<double>(static_cast<int32_t>(nu));
    return static_cast<uint8_t>(static_cast<int32_t>(whole) + (nu - whole > t ? 1 : 0));
}

}  // namespace

void KestBuildDitherTable()
{
    const auto& m = KestDitherMatrix4x4;
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const double t1 = m[y][x] / 16.0;
            const double t2 = m[(y + 1) % 2][(x + 1) % 2] / 16.0;
            const double t3 = m[y][(x + 1) % 2] / 16.0;
            uint8_t* cell = KestDither565Table + (4 * y + x) * 512;
            for (uint32_t v = 0; v < 256; ++v) {
                cell[v] = Level(31, v, t1);
                cell[256 + v] = Level(63, v, t2);
                const uint32_t at = 1024 * x + 256 * y + v;
                KestDitherPaletteTables[at] = Level(5, v, t2);
                // The factors 1, 6 and 42 give each triple of levels (0..5, 0..6, 0..5) its own
                // sum, so one byte can index a 252-colour palette.
                KestDitherPaletteTables[4096 + at] = static_cast<uint8_t>(6 * Level(6, v, t3));
                KestDitherPaletteTables[8192 + at] = static_cast<uint8_t>(42 * Level(5, v, t1));
            }
        }
    }
    std::copy(KestDither565Table, KestDither565Table + 16 * 512, KestDither565Table + 16 * 512);
    KestReciprocalTable[0] = 65536;
    KestReciprocalTable16[0] = 32767;
    for (uint32_t i = 1; i < 256; ++i) {
        KestReciprocalTable[i] = 65536 / i;
        // Only i = 1 and i = 2 reach the clamp; without it 65536 would wrap to 0 in 16 bits.
        KestReciprocalTable16[i] = static_cast<uint16_t>(std::min<uint32_t>(65536 / i, 32767));
    }
}

void KestBuildLowBitTable()
{
    KestLowBitTable[0] = 0;
    for (uint32_t i = 1; i < 4096; ++i) {
        uint32_t bit = 0;
        while (!(i & (1u << bit))) ++bit;
        KestLowBitTable[i] = static_cast<uint8_t>(bit + 1);
    }
}

void KestBuildDistributionTable()
{
    // Each row sums to 1024, which fills its column completely; changed counts must keep that sum.
    // In row 0, k = 0..2 is class 0 and k = 3..9 class 1.
    static const uint16_t kCounts[4][9] = {
        {3, 7, 15, 27, 63, 108, 223, 448, 130},
        {3, 5, 13, 24, 51, 95, 192, 384, 257},
        {2, 5, 12, 21, 39, 86, 155, 320, 384},
        {2, 3, 9, 18, 33, 61, 129, 258, 511},
    };
    for (uint32_t r = 0; r < 4; ++r) {
        uint32_t k = 0;
        for (uint32_t cls = 0; cls < 9; ++cls)
            for (uint32_t n = 0; n < kCounts[r][cls] && k < 1024; ++n, ++k) KestDistributionTable[4 * k + r] = uint8_t(cls);
    }
}

void KestBuildCompositeTables()
{
    for (uint32_t s = 0; s < 256; ++s) {
        const float f = static_cast<float>(static_cast<double>(s) / 255.0);
        for (uint32_t d = 0; d < 256; ++d) {
            KestAlphaOverWeightTable[s * 256 + d] = KestAlphaOverWeight(f, d);
            KestAlphaUnionTable[s * 256 + d] = static_cast<uint8_t>(Union(s, d));
        }
    }
    for (uint32_t j = 0; j <= 64; ++j) {
        const float f = static_cast<float>(static_cast<double>(j) / 64.0);
        // Coverage 62 gives alpha 248, while 63 and 64 both give 255.
        const uint32_t a = j <= 62 ? 4 * j : 255;
        for (uint32_t d = 0; d < 256; ++d) {
            KestAlphaOverWeightTable65[j * 256 + d] = KestAlphaOverWeight(f, d);
            KestAlphaUnionTable65[j * 256 + d] = static_cast<uint8_t>(Union(a, d));
        }
    }
    for (uint32_t v = 0; v < 256; ++v) KestUnpremultiplyTable[v] = 0;
    // Values above their alpha are clamped: v = 200 at a = 100 would give 510.
    for (uint32_t a = 1; a < 256; ++a)
        for (uint32_t v = 0; v < 256; ++v)
            KestUnpremultiplyTable[a * 256 + v] = static_cast<uint8_t>(std::min<uint32_t>(255, v * 255 / a));
    KestBuildDitherTable();
    KestBuildLowBitTable();
    KestBuildDistributionTable();
    KestBuildLayerModeTables();
}
