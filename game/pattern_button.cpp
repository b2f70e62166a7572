// The game's picture button (see pattern_button.h).
#include "game/pattern_button.h"

#include "core/object.h"

namespace {

// Builds a button whose face is one sprite over six picture cells, taken straight through from 0
// to 5, and keeps the tip text in the button itself.
const int32_t kCells[6] = {0, 1, 2, 3, 4, 5};

}  // namespace

AvgPatternSprite::AvgPatternSprite(IKBg* picture, int32_t partsIndex, bool flag)
    : KestSpritePatternEx(picture, partsIndex, kCells, flag) {}

AvgPatternSprite::~AvgPatternSprite() = default;

PatternButton::PatternButton(IKBg* picture, int32_t partsIndex, int32_t type, bool changeOnRelease)
    : KestBasicButton(ref_ptr<KestSpriteParts>(new AvgPatternSprite(picture, partsIndex, true)).get(), type,
                      changeOnRelease) {
    const KeyNavigation nav{-1, -1, -1, -1, 0};
    SetKeyNavigation(&nav);
}

PatternButton::~PatternButton() = default;

// The pointer leads into tip_, so it holds only until the next SetTipText or the button's end.
const char* PatternButton::GetTipText(int32_t) { return tip_.empty() ? nullptr : tip_.c_str(); }

HRESULT PatternButton::SetTipText(const char* text) {
    tip_ = text != nullptr ? text : "";
    return 0;
}
