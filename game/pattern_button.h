// The game's picture button: a face of six pattern cells on a parts picture (normal, on, focus,
// on with focus, disabled, disabled and on, in the order of the picture's cells) inside a
// basic button, with a tip text of its own.
//
//   ref_ptr<PatternButton> b(new PatternButton(buttons.get(), 5, KestUIButton::kMomentary, true));
//   b->SetTipText("OK");
#pragma once
#include <cstdint>
#include <string>

#include "sprite/sprite_pattern.h"
#include "sprite/ui_button.h"

class AvgPatternSprite : public KestSpritePatternEx {
public:
    // The flag goes through to the pattern look unchanged.
    AvgPatternSprite(IKBg* picture, int32_t partsIndex, bool flag);
    ~AvgPatternSprite() override;
};

class PatternButton : public KestBasicButton {
public:
    PatternButton(IKBg* picture, int32_t partsIndex, int32_t type, bool changeOnRelease);
    ~PatternButton() override;

    // The tip text; null when it is empty. The level is not used.
    const char* GetTipText(int32_t level) override;
    // Null empties the tip. 0.
    HRESULT SetTipText(const char* text) override;

private:
    std::string tip_;
};
