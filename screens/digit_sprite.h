// DigitSprite: one digit of a NumberSprite (game/number_sprite.h), made by a factory so that
// screens can choose how digits look. This base only stores its value and its visible flag;
// SimpleDigitSprite shows the value's cell of a ten-cell digit picture (0 to 9, left to
// right). Neither animates.
//
//   ref_ptr<IKFactory> digits(new KestFactory2<DigitSprite, SimpleDigitSprite>());
//   ref_ptr<NumberSprite> n(new NumberSprite(digits.get(), "pic/parts/save/dig_s.pgx", 0, 0));
//
// The base class is declared here for the game layer's number sprite to see.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "sprite/sprite_base.h"

class KestSpriteBg;

class DigitSprite : public KestSprite {
public:
    DigitSprite() = default;
    ~DigitSprite() override = default;

    // The digit's own operations, after those of the sprite. The visible flag is the digit's,
    // not the sprite's: a digit is drawn only while the flag is 1. (The sprite's own bool
    // visibility keeps its name; the flag is read back with IsVisibleFlag.)
    using KestSprite::SetVisible;
    virtual HRESULT SetPicture(const char*, int32_t, int32_t) { return 0; }
    virtual HRESULT SetVisible(int32_t visible) {
        visibleFlag_ = visible;
        return 0;
    }
    virtual int32_t IsVisibleFlag() { return visibleFlag_; }
    virtual HRESULT SetValue(int32_t value) {
        value_ = value;
        return 0;
    }
    virtual int32_t GetValue() { return value_; }
    // What a number sprite calls when it animates a change; direction is true while the
    // number grows. The base does nothing.
    virtual HRESULT SetState(int32_t, bool, bool) { return 0; }
    virtual bool IsAnimating() { return false; }

protected:
    int32_t visibleFlag_ = 0;
    int32_t value_ = 0;
};

// The picture-cell digit: a picture sprite child showing the value's cell.
class SimpleDigitSprite : public DigitSprite {
public:
    SimpleDigitSprite();
    ~SimpleDigitSprite() override;

    void OnFrame() override;
    // Loads the picture (cell 0 selected); the cell sizes are not used.
    HRESULT SetPicture(const char* name, int32_t cellWidth, int32_t cellHeight) override;
    // A value beyond the picture's cells shows the last cell.
    HRESULT SetValue(int32_t value) override;
    // The value, the visible flag and the cell at once; no animation.
    HRESULT SetState(int32_t value, bool up, bool visible) override;

    KestSpriteBg* GetPictureSprite() { return picture_.get(); }

private:
    ref_ptr<KestSpriteBg> picture_;
};
