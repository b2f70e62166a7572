// Stand-ins of the game's pieces that are not built yet, under their final names: the fin
// sequence. Each records its call (game/stand_in_log.h) and does the least its callers rely on.
#pragma once
#include <cstdint>

// The fin sequence: the screen is frozen and it returns.
void AvgRunFinSequence();
