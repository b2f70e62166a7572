/*
 * Fills four global tables in one pass over every pair of bytes; they hold zeros until
 * KestBuildLayerModeTables has run, so rows that look them up have to run after it.
 */
#include "pixel/layer_tables.h"

#include <cmath>

uint8_t KestOverlayTable[256 * 256];
uint8_t KestPowerLightTable[256 * 256];
uint8_t KestColorDodgeTable[256 * 256];
uint8_t KestColorBurnTable[256 * 256];

void KestBuildLayerModeTables()
{
    for (int32_t i = 0; i < 256; ++i) {
        // The exponent falls from 2 at i = 0 (darker) to 1 at 128 and about 0.5 at 255 (lighter);
        // i = 0 never reaches the division.
        const double e = i <= 127 ? (1.0 - i / 255.0) * 2.0 : 128.0 / i;
        for (int32_t k = 0; k < 256; ++k) {
            const int32_t at = i * 256 + k;
            KestPowerLightTable[at] = static_cast<uint8_t>(static_cast<int32_t>(std::pow(k / 255.0, e) * 255.0));
            // The test also guards the divisor: i = 255 always takes the constant. Burn likewise
            // divides only when i is at least 1.
            KestColorDodgeTable[at] = static_cast<uint8_t>(255 - i > k ? (255 * k) / (255 - i) : 255);
            KestColorBurnTable[at] = static_cast<uint8_t>(i > 255 - k ? 255 - (255 * (255 - k)) / i : 0);
            KestOverlayTable[at] =
                static_cast<uint8_t>(k < 128 ? (2 * i * k) / 255 : 2 * i + 2 * k - (2 * i * k) / 255 - 255);
        }
    }
}
