// NumberSprite: a 64-bit integer shown as a row of digit sprites (made by a factory of
// DigitSprite) from a ten-cell digit picture: right-aligned, left-aligned or centred in the
// sprite's own rectangle, with optional thousands separators, limits, a clip to the
// rectangle and an animated count towards a new value (one decimal place per step, a step
// every 41 ms or more).
//
//   ref_ptr<IKFactory> digits(new KestFactory2<DigitSprite, SimpleDigitSprite>());
//   ref_ptr<NumberSprite> n(new NumberSprite(digits.get(), "pic/parts/save/dig_s.pgx", 0, 0));
//   n->SetPitch(9, 0);
//   n->SetSize(120, 16);
//   n->SetValue(1234, false);
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/counter.h"
#include "core/object.h"
#include "platform/types.h"
#include "screens/digit_sprite.h"

class IKBg;
class IKFactory;
class KestSpriteBg;

class NumberSprite : public KestSprite {
public:
    static constexpr int32_t kMaxDigits = 18;
    enum : int32_t { kAlignRight = 0, kAlignLeft = 1, kAlignCentre = 2 };

    // Holds the factory; cell sizes of 0 take the picture's width / 10 and its height.
    NumberSprite(IKFactory* digitFactory, const char* picture, int32_t cellWidth, int32_t cellHeight);
    ~NumberSprite() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    HRESULT SetPositionVector(float x, float y, float z) override;
    HRESULT SetSize(int32_t w, int32_t h) override;

    // The number sprite's own operations, in slot order.
    // n above 17 becomes 18, below 0 acts as 0; the maximum becomes n nines.
    virtual HRESULT SetDigitCount(int32_t n);
    virtual HRESULT SetMinValue(int64_t m);
    virtual HRESULT SetMaxValue(int64_t m);
    virtual HRESULT SetPicture(const char* name, int32_t cellWidth, int32_t cellHeight);
    // Five thousands separators showing the picture (null removes them), placed at (x, y)
    // from the digit they follow.
    virtual HRESULT SetSeparators(IKBg* picture, int32_t x, int32_t y);
    virtual HRESULT SetAlignment(int32_t mode);
    virtual HRESULT SetPitch(int32_t pitch, int32_t gap);
    virtual HRESULT GetPitch(int32_t* pitch, int32_t* gap);
    // The value limited to [minimum, maximum] (the minimum wins when they cross).
    virtual HRESULT SetValue(int64_t value, bool animate);
    // Animated: the delta is counted in, one decimal place at a time.
    virtual HRESULT AddValue(int64_t delta, bool animate);
    virtual int64_t GetValue();
    // {width, height} of a row of that many digits.
    virtual SIZE* GetExtent(SIZE* out, int32_t digits);
    virtual HRESULT SetClip(bool clip);
    // Whether any digit sprite animates (a pending count is not asked).
    virtual bool IsAnimating();
    virtual HRESULT SetPositionXYZ(float x, float y, float z);

    int32_t GetDigitCount() const { return digitCount_; }
    int64_t GetMinValue() const { return minimum_; }
    int64_t GetMaxValue() const { return maximum_; }
    int32_t GetSignificantDigits() const { return significant_; }
    int64_t GetPendingDelta() const { return pending_; }
    const std::vector<ref_ptr<DigitSprite>>& GetDigits() const { return digits_; }
    KestSpriteBg* GetSeparator(int32_t j) { return separators_[j].get(); }
    // The x of the units digit for the current size, alignment and value.
    int32_t BaseX();

private:
    void UpdateClip();
    void CountStep();

    int32_t alignment_ = kAlignRight;
    int32_t pitch_ = 0;
    int32_t gap_ = 0;
    int32_t separatorX_ = 0;
    int32_t separatorY_ = 0;
    int32_t digitCount_ = kMaxDigits;
    ref_ptr<IKFactory> factory_;
    std::string picture_;
    int32_t cellWidth_ = 0;
    int32_t cellHeight_ = 0;
    int64_t value_ = 0;
    int64_t maximum_ = 999999999999999999LL;
    int64_t minimum_ = 0;
    int32_t significant_ = 1;
    std::vector<ref_ptr<DigitSprite>> digits_;
    ref_ptr<KestSpriteBg> separators_[5];
    bool clip_ = true;
    KestTimeCounter counter_;
    int64_t pending_ = 0;
};
