/*
 * Fills three byte tables in one double loop, so that pixel operations can look up quotients.
 */
#include "render/blend_tables.h"

uint8_t KestBlendMulTable[256 * 256];
uint8_t KestBlendInvMulTable[256 * 256];
uint8_t KestBlendOverWeightTable[256 * 256];

void KestBuildBlendTables()
{
    for (uint32_t a = 0; a < 256; ++a) {
        for (uint32_t i = 0; i < 256; ++i) {
            KestBlendMulTable[i * 256 + a] = static_cast<uint8_t>(a * i / 255);
            KestBlendInvMulTable[i * 256 + a] = static_cast<uint8_t>(a * (255 - i) / 255);
            const uint32_t sum = i + a;
            // The zero test prevents a division by zero; 64 against 64 stores 64 * 255 / 128 =
            // 127.
            KestBlendOverWeightTable[i * 256 + a] =
                static_cast<uint8_t>(sum == 0 || sum > 255 ? 0 : i * 255 / sum);
        }
    }
}
