// The digit sprites and the number sprite: limits, digit reuse, alignment, separators,
// extents, the animated count on the virtual clock and the clip rectangle.
#include <gtest/gtest.h>

#include <string>

#include "core/factory.h"
#include "game/number_sprite.h"
#include "screens/digit_sprite.h"
#include "sprite/sprite_bg.h"
#include "tests/sprite/picture_fixture.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

using picture_test::Description;
using sprite_test::log;

// A digit that records what the number sprite asks of it.
class RecDigit : public DigitSprite {
public:
    RecDigit() { log.push_back("new"); }
    HRESULT SetValue(int32_t v) override {
        log.push_back("value " + std::to_string(v));
        return DigitSprite::SetValue(v);
    }
    HRESULT SetVisible(int32_t v) override {
        log.push_back("visible " + std::to_string(v));
        return DigitSprite::SetVisible(v);
    }
    using DigitSprite::SetVisible;
    HRESULT SetState(int32_t v, bool up, bool visible) override {
        log.push_back("state " + std::to_string(v) + (up ? " up" : " down") + (visible ? " shown" : " hidden"));
        value_ = v;
        return 0;
    }
};

class NumberTest : public sprite_test::SpriteFrameTest {
protected:
    // Cell 8 x 12 given, so no picture is loaded.
    ref_ptr<NumberSprite> Make(int32_t cellWidth = 8) {
        ref_ptr<IKFactory> factory(new KestFactory2<DigitSprite, RecDigit>());
        ref_ptr<NumberSprite> n(new NumberSprite(factory.get(), "digits", cellWidth, 12));
        log.clear();
        return n;
    }
    // "value:shown digits" of every digit sprite, units first, and the significant digits.
    static std::string Digits(NumberSprite* n) {
        std::string out;
        for (const auto& d : n->GetDigits()) out += std::to_string(d->GetValue()) + (d->IsVisibleFlag() ? "" : "h") + " ";
        return out + "s" + std::to_string(n->GetSignificantDigits());
    }
};

TEST_F(NumberTest, SimpleDigitShowsItsCellOnlyWhileTheFlagIsOne) {
    Description d;
    d.Cells(10, 10, 12);
    ref_ptr<IKBg> strip = picture_test::Described(100, 12, d);
    ref_ptr<SimpleDigitSprite> digit(new SimpleDigitSprite());
    digit->GetPictureSprite()->SetBgCell(strip.get());
    struct Step {
        const char* what;
        int32_t arg;
        bool shown;
        int32_t cellLeft;
    };
    const Step steps[] = {
        {"value", 3, false, 30},  // a new digit stays hidden after SetValue
        {"visible", 2, false, 30}, {"visible", 1, true, 30},
        {"value", 12, true, 90},  // beyond the cells: the last one
        {"visible", 0, false, 90}, {"state", 7, true, 70},
    };
    for (const Step& s : steps) {
        if (std::string(s.what) == "value") digit->SetValue(s.arg);
        if (std::string(s.what) == "visible") digit->SetVisible(s.arg);
        if (std::string(s.what) == "state") digit->SetState(s.arg, true, true);
        digit->OnFrame();
        RECT r{};
        digit->GetPictureSprite()->GetSourceRect(&r);
        EXPECT_EQ(digit->GetPictureSprite()->IsVisible(), s.shown) << s.what << " " << s.arg;
        EXPECT_EQ(r.left, s.cellLeft) << s.what << " " << s.arg;
    }
    EXPECT_EQ(digit->GetValue(), 7);
    EXPECT_EQ(digit->IsVisibleFlag(), 1);
    EXPECT_FALSE(digit->IsAnimating());
}

TEST_F(NumberTest, LimitsAndDigitReuse) {
    ref_ptr<NumberSprite> n = Make();
    EXPECT_EQ(Digits(n.get()), "0 s1");  // a single digit 0 from the start
    EXPECT_EQ(n->GetMaxValue(), 999999999999999999LL);

    n->SetValue(1234, false);
    EXPECT_EQ(Digits(n.get()), "4 3 2 1 s4");
    EXPECT_EQ(log.size(), 3u * 3 + 2);  // three new digits (new, value, visible) and the units
    log.clear();
    n->SetValue(1234, false);
    EXPECT_TRUE(log.empty());  // the same value changes nothing
    n->SetValue(7, false);     // the upper digits are hidden and kept
    EXPECT_EQ(Digits(n.get()), "7 0h 0h 0h s1");

    struct Case {
        const char* what;
        int64_t arg;
        int64_t value;
        int64_t maximum;
    };
    const Case cases[] = {
        {"count", 25, 7, 999999999999999999LL}, {"set", 123456, 123456, 999999999999999999LL},
        {"count", 3, 999, 999},                 {"set", 5000, 999, 999},
        {"min", 100, 999, 999},                 {"set", 5, 100, 999},
        {"min", 2000, 2000, 999},  // crossing limits: the minimum wins
        {"count", -2, 2000, 0},    {"min", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = c.what;
        if (what == "count") n->SetDigitCount(static_cast<int32_t>(c.arg));
        if (what == "set") n->SetValue(c.arg, false);
        if (what == "min") n->SetMinValue(c.arg);
        EXPECT_EQ(n->GetValue(), c.value) << what << " " << c.arg;
        EXPECT_EQ(n->GetMaxValue(), c.maximum) << what << " " << c.arg;
    }
    EXPECT_EQ(n->GetDigitCount(), 0);
    n->SetDigitCount(25);
    EXPECT_EQ(n->GetDigitCount(), 18);
}

TEST_F(NumberTest, NegativeValuesShowTheDigitsOfTheirMagnitude) {
    ref_ptr<NumberSprite> n = Make();
    n->SetMinValue(-250);
    n->SetValue(-9000, false);
    EXPECT_EQ(n->GetValue(), -250);
    EXPECT_EQ(Digits(n.get()), "0 5 2 s3");
    n->AddValue(INT64_MIN, true);  // the pending delta saturates at the minimum
    EXPECT_EQ(n->GetPendingDelta(), 0);
    n->AddValue(INT64_MAX, false);
    EXPECT_EQ(n->GetValue(), 999999999999999999LL);
}

TEST_F(NumberTest, AlignmentSeparatorsAndExtent) {
    ref_ptr<NumberSprite> n = Make();
    n->SetSize(200, 12);
    n->SetPitch(9, 4);
    Description d;
    ref_ptr<IKBg> comma = picture_test::Described(3, 3, d);
    n->SetSeparators(comma.get(), -5, 10);
    struct Case {
        int32_t align;
        int64_t value;
        int32_t base;      // the units digit's x
        int32_t thousand;  // the x of digit 3 (the fourth), -1 when hidden
        int32_t shownSeparators;
    };
    const Case cases[] = {
        {NumberSprite::kAlignRight, 1234, 192, 192 - 4 - 27, 1},
        {NumberSprite::kAlignLeft, 1234, 27 + 4, 0, 1},
        {NumberSprite::kAlignCentre, 1234, 100 + (4 + 36) / 2 - 9, 100 + 20 - 9 - 31, 1},
        {NumberSprite::kAlignRight, 123, 192, -1, 0},
        {NumberSprite::kAlignRight, 999999999999999LL, 192, 192 - 4 - 27, 4},  // 15 digits
        {NumberSprite::kAlignRight, 1000000000000000LL, 192, 192 - 4 - 27, 5},  // 16 digits
        {7, 1234, 0, -31, 1},  // an unknown mode: base 0
    };
    for (const Case& c : cases) {
        n->SetAlignment(c.align);
        n->SetValue(c.value, false);
        n->OnFrame();
        const auto& digits = n->GetDigits();
        EXPECT_EQ(static_cast<int32_t>(digits[0]->GetPosition()[0]), c.base) << c.align << " " << c.value;
        if (c.thousand >= 0 || c.align == 7) {
            EXPECT_EQ(static_cast<int32_t>(digits[3]->GetPosition()[0]), c.thousand) << c.align << " " << c.value;
            EXPECT_TRUE(digits[3]->IsVisible());
        } else {
            EXPECT_FALSE(digits[3]->IsVisible());
        }
        int32_t shown = 0;
        for (int32_t j = 0; j < 5; ++j) shown += n->GetSeparator(j)->IsVisible() ? 1 : 0;
        EXPECT_EQ(shown, c.shownSeparators) << c.align << " " << c.value;
    }
    // Hidden separators keep their last place (from the 16-digit row).
    EXPECT_EQ(static_cast<int32_t>(n->GetSeparator(1)->GetPosition()[0]), -5 + 192 - 31);
    EXPECT_EQ(static_cast<int32_t>(n->GetSeparator(1)->GetPosition()[1]), 10);
    n->SetSeparators(nullptr, 0, 0);
    EXPECT_EQ(n->GetSeparator(0), nullptr);

    SIZE e{};
    n->SetPitch(9, 0);
    EXPECT_EQ(n->GetExtent(&e, 3)->cx, 27);  // cell 8 narrower than the pitch
    EXPECT_EQ(e.cy, 12);
    n->SetPitch(9, 5);
    EXPECT_EQ(n->GetExtent(&e, 7)->cx, 63 + 2 * 5);  // the gap once per full three beyond the first
    EXPECT_EQ(n->GetExtent(&e, 4)->cx, 36 + 5);
    ref_ptr<NumberSprite> wide = Make(12);
    wide->SetPitch(9, 0);
    EXPECT_EQ(wide->GetExtent(&e, 3)->cx, 30);
}

TEST_F(NumberTest, AnimatedCountStepsOnePlaceAtATime) {
    ref_ptr<NumberSprite> n = Make();
    root->AddChild(n.get(), 1);
    n->SetValue(5, false);
    n->AddValue(1230, true);
    EXPECT_FALSE(n->IsAnimating());  // the pending delta is not asked
    std::string steps;
    int64_t last = n->GetValue();
    int32_t lastStepAt = -1000;
    for (int32_t t = 0; t < 800 && (n->GetPendingDelta() != 0 || t < 100); t += 10) {
        Frame(10);
        if (n->GetValue() != last) {
            steps += std::to_string(n->GetValue() - last) + " ";
            EXPECT_GT(counter->GetTime() - lastStepAt, 40) << steps;
            lastStepAt = counter->GetTime();
            last = n->GetValue();
        }
    }
    EXPECT_EQ(steps, "10 10 10 100 100 1000 ");
    EXPECT_EQ(n->GetValue(), 1235);
    EXPECT_NE(std::find(log.begin(), log.end(), "state 3 up shown"), log.end());

    // A SetValue during a count moves the value at once; the rest is still counted in.
    n->AddValue(-300, true);
    Frame(10);
    EXPECT_EQ(n->GetValue(), 1135);
    n->SetValue(2000, false);
    for (int32_t i = 0; i < 40; ++i) Frame(10);
    EXPECT_EQ(n->GetValue(), 1800);
    // The pending delta is held within the limits.
    n->SetMaxValue(1850);
    n->AddValue(500, true);
    EXPECT_EQ(n->GetPendingDelta(), 50);
    root->RemoveAllChildren();
}

TEST_F(NumberTest, ClipFollowsMovesAndResizes) {
    ref_ptr<NumberSprite> n = Make();
    n->SetPositionXYZ(10.7f, 20.2f, 0.0f);
    n->SetSize(50, 12);
    ASSERT_NE(n->GetClipRect(), nullptr);
    EXPECT_EQ(sprite_test::RectText(*n->GetClipRect()), "10,20,60,32");
    n->SetPosition(30, 5, 0);
    EXPECT_EQ(sprite_test::RectText(*n->GetClipRect()), "30,5,80,17");
    n->SetClip(false);
    EXPECT_NE(n->GetClipRect(), nullptr);  // until the next size or position change
    n->SetSize(60, 12);
    EXPECT_EQ(n->GetClipRect(), nullptr);
}

}  // namespace
