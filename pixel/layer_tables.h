// The four layer-mode tables: per pair of 8-bit channel values [row][column] at row * 256 +
// column, the result of the layer modes whose formula needs a branch, a division or a power.
#pragma once
#include <cstdint>

// Row: the value laid over; column: the base, which picks the branch.
extern uint8_t KestOverlayTable[256 * 256];
// Row: source channel (sets the curve); column: destination channel.
extern uint8_t KestPowerLightTable[256 * 256];
extern uint8_t KestColorDodgeTable[256 * 256];
extern uint8_t KestColorBurnTable[256 * 256];

void KestBuildLayerModeTables();
