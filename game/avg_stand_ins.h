// Stand-ins of the game's pieces that are not built yet, under their final names: the toolbar
// and the fin sequence. Each records its call (game/stand_in_log.h) and does the least its callers rely on.
#pragma once
#include <cstdint>

#include "sprite/sprite_base.h"

// The toolbar: an empty sprite.
class AvgToolBar : public KestSprite {
public:
    AvgToolBar();
};

// The fin sequence: the screen is frozen and it returns.
void AvgRunFinSequence();
