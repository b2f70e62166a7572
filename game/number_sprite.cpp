/*
 * Splits a 64-bit value into decimal digits, units first, and shows each one through a sprite the
 * factory makes when that place is first needed. SetValue limits the value and updates the digit
 * sprites, while OnFrame lays them out leftwards from the units digit, so changes to pitch, gap or
 * alignment show on the next frame. An animated AddValue only gathers a pending amount; CountStep,
 * run at the end of OnFrame, feeds it to SetValue step by step, so the count advances only while
 * frames run.
 */
#include "game/number_sprite.h"

#include <algorithm>

#include "core/factory.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "sprite/sprite_bg.h"

namespace {

constexpr int32_t kStepWaitMs = 40;

// Counter states of the animated count.
enum : int32_t { kIdle = 0, kStepDue = 1, kWaiting = 2 };

// Sums are formed in 128 bits, where two 64-bit values cannot overflow, and are cut back to the
// 64-bit range here.
int64_t Saturate(__int128 v) {
    if (v > INT64_MAX) return INT64_MAX;
    if (v < INT64_MIN) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// Negating after the cast to unsigned keeps INT64_MIN defined: its magnitude 2^63 does not fit
// int64_t.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }

// Zero counts as one digit and the sign is not counted: 0 gives 1, -1234 gives 4.
int32_t DecimalDigits(int64_t v) {
    uint64_t m = Magnitude(v);
    int32_t n = 1;
    while (m >= 10) {
        m /= 10;
        ++n;
    }
    return n;
}

// The place value of the lowest non-zero decimal digit, with the sign of v (v != 0).
int64_t LowestStep(int64_t v) {
    // 1230 gives 10 and -500 gives -100. Zero would never leave the loop, so CountStep tests for
    // it before calling.
    uint64_t m = Magnitude(v);
    uint64_t place = 1;
    while (m % 10 == 0) {
        m /= 10;
        place *= 10;
    }
    return v < 0 ? -static_cast<int64_t>(place) : static_cast<int64_t>(place);
}

}  // namespace

NumberSprite::NumberSprite(IKFactory* digitFactory, const char* picture, int32_t cellWidth, int32_t cellHeight)
    : factory_(digitFactory) {
    // No digit exists yet, so this only settles the picture name and the cell size that the first
    // digit takes below.
    SetPicture(picture, cellWidth, cellHeight);
    // The value 0, shown as one digit.
    digits_.resize(1);
    // Made here because SetValue returns early when the value does not change: setting 0 on a new
    // sprite would create no digit.
    digits_[0] = ref_ptr<DigitSprite>(static_cast<DigitSprite*>(factory_ ? factory_->CreateObject() : nullptr));
    if (digits_[0]) {
        digits_[0]->SetPicture(picture_.c_str(), cellWidth_, cellHeight_);
        AddChild(digits_[0].get(), 0);
        digits_[0]->SetValue(0);
        digits_[0]->SetVisible(1);
    }
}

NumberSprite::~NumberSprite() = default;

HRESULT NumberSprite::SetDigitCount(int32_t n) {
    n = std::clamp(n, 0, kMaxDigits);
    digitCount_ = n;
    // n = 3 gives 1000 - 1 = 999, and n = 0 leaves 0 as the maximum. The largest power, 10^18,
    // still fits int64_t.
    int64_t maximum = 1;
    for (int32_t i = 0; i < n; ++i) maximum *= 10;
    return SetMaxValue(maximum - 1);
}

HRESULT NumberSprite::SetMinValue(int64_t m) {
    minimum_ = m;
    return SetValue(std::max(value_, m), false);
}

HRESULT NumberSprite::SetMaxValue(int64_t m) {
    maximum_ = m;
    return SetValue(std::min(value_, m), false);
}

HRESULT NumberSprite::SetPicture(const char* name, int32_t cellWidth, int32_t cellHeight) {
    picture_ = name != nullptr ? name : "";
    if (cellWidth != 0 && cellHeight != 0) {
        cellWidth_ = cellWidth;
        cellHeight_ = cellHeight;
    } else {
        // One zero size is enough to have both measured: a picture 120 wide gives cells 12 wide.
        // If it does not load, both become 0.
        ref_ptr<IKBg> bg = KestLoadBg(picture_.c_str(), 0);
        const SIZE* size = bg ? bg->GetSize() : nullptr;
        cellWidth_ = size != nullptr ? size->cx / 10 : 0;
        cellHeight_ = size != nullptr ? size->cy : 0;
    }
    for (auto& digit : digits_) {
        if (digit) digit->SetPicture(picture_.c_str(), cellWidth_, cellHeight_);
    }
    return 0;
}

HRESULT NumberSprite::SetSeparators(IKBg* picture, int32_t x, int32_t y) {
    if (picture != nullptr) {
        for (auto& separator : separators_) {
            if (!separator) separator = KestCreateSpriteBg();
            separator->SetBgCell(picture);
            if (!HasParent() && !separator->HasParent()) AddChild(separator.get(), 0);
        }
    } else {
        for (auto& separator : separators_) {
            if (!separator) continue;
            // Detached first, so the sprite is no longer a child when its reference is dropped.
            separator->RemoveFromParent();
            separator = ref_ptr<KestSpriteBg>();
        }
    }
    separatorX_ = x;
    separatorY_ = y;
    return 0;
}

HRESULT NumberSprite::SetAlignment(int32_t mode) {
    alignment_ = mode;
    return 0;
}

HRESULT NumberSprite::SetPitch(int32_t pitch, int32_t gap) {
    pitch_ = pitch;
    gap_ = gap;
    return 0;
}

HRESULT NumberSprite::GetPitch(int32_t* pitch, int32_t* gap) {
    if (pitch != nullptr) *pitch = pitch_;
    if (gap != nullptr) *gap = gap_;
    return 0;
}

HRESULT NumberSprite::SetValue(int64_t value, bool animate) {
    const int64_t n = std::max(minimum_, std::min(value, maximum_));
    const int64_t old = value_;
    const bool up = n > old;
    value_ = n;
    if (n == old) return 0;
    significant_ = DecimalDigits(n);
    // Covers the old digits too, so places that fall away are updated: from 1000 to 999 the fourth
    // digit is visited and turned invisible.
    const int32_t shown = std::max(significant_, DecimalDigits(old));
    uint64_t rest = Magnitude(n);
    for (int32_t i = 0; i < shown; ++i) {
        const int32_t d = static_cast<int32_t>(rest % 10);
        rest /= 10;
        // Places beyond the digit count get no sprite.
        if (i >= digitCount_) continue;
        if (static_cast<int32_t>(digits_.size()) < i + 1) digits_.resize(i + 1);
        ref_ptr<DigitSprite>& digit = digits_[i];
        if (!digit) {
            digit = ref_ptr<DigitSprite>(static_cast<DigitSprite*>(factory_ ? factory_->CreateObject() : nullptr));
            if (!digit) continue;
            digit->SetPicture(picture_.c_str(), cellWidth_, cellHeight_);
            AddChild(digit.get(), 0);
        }
        const bool visible = i < significant_;
        if (!animate) {
            digit->SetValue(d);
            digit->SetVisible(visible ? 1 : 0);
        } else {
            digit->SetVisible(visible ? 1 : 0);
            digit->SetState(d, up, visible);
        }
    }
    return 0;
}

HRESULT NumberSprite::AddValue(int64_t delta, bool animate) {
    // An immediate add leaves a pending count as it is, and that count goes on from the new value.
    if (!animate) return SetValue(Saturate(static_cast<__int128>(value_) + delta), false);
    // The next frame takes a step at once, even if the count was waiting between two steps.
    counter_.Reset(0, kStepDue);
    pending_ = Saturate(static_cast<__int128>(pending_) + delta);
    // The value plus what is pending stays within the limits.
    if (pending_ > 0) {
        // With value 950, maximum 999 and a delta of 100, only 49 stays pending.
        pending_ = Saturate(std::min<__int128>(pending_, static_cast<__int128>(maximum_) - value_));
    } else {
        pending_ = Saturate(std::max<__int128>(pending_, static_cast<__int128>(minimum_) - value_));
    }
    return 0;
}

int64_t NumberSprite::GetValue() { return value_; }

SIZE* NumberSprite::GetExtent(SIZE* out, int32_t digits) {
    // The last digit takes a full cell when cells are at least as wide as the pitch: 4 digits,
    // cell 12, pitch 9 give 12 + 27 = 39, plus one gap.
    const int32_t width = cellWidth_ < pitch_ ? digits * pitch_ : cellWidth_ + pitch_ * (digits - 1);
    out->cx = width + ((digits - 1) / 3) * gap_;
    out->cy = cellHeight_;
    return out;
}

HRESULT NumberSprite::SetClip(bool clip) {
    // Takes effect at the next move or resize, when UpdateClip runs.
    clip_ = clip;
    return 0;
}

bool NumberSprite::IsAnimating() {
    for (auto& digit : digits_) {
        if (digit && digit->IsAnimating()) return true;
    }
    return false;
}

HRESULT NumberSprite::SetPositionXYZ(float x, float y, float z) {
    // Coordinates lose their fraction towards zero. The base call must stay qualified: this
    // class's SetPositionVector forwards here and would recurse without end.
    KestSprite::SetPositionVector(static_cast<float>(static_cast<int32_t>(x)), static_cast<float>(static_cast<int32_t>(y)),
                                  static_cast<float>(static_cast<int32_t>(z)));
    UpdateClip();
    return 0;
}

HRESULT NumberSprite::SetPositionVector(float x, float y, float z) { return SetPositionXYZ(x, y, z); }

HRESULT NumberSprite::SetSize(int32_t w, int32_t h) {
    const HRESULT hr = KestSprite::SetSize(w, h);
    UpdateClip();
    return hr;
}

void NumberSprite::UpdateClip() {
    if (!clip_) {
        SetClipRect(nullptr);
        return;
    }
    const float* p = GetPosition();
    const int32_t x = static_cast<int32_t>(p[0]);
    const int32_t y = static_cast<int32_t>(p[1]);
    const int32_t* size = GetSize();
    // Built from position and size, so a change of either must rebuild it: position (10, 20) and
    // size 120 x 16 give {10, 20, 130, 36}.
    const RECT rect{x, y, x + size[0], y + size[1]};
    SetClipRect(&rect);
}

void NumberSprite::OnAttachedToRoot() {
    KestSprite::OnAttachedToRoot();
    // Adds the separators that SetSeparators left unattached because this sprite already had a
    // parent.
    for (auto& separator : separators_) {
        if (separator && !separator->HasParent()) AddChild(separator.get(), 0);
    }
}

int32_t NumberSprite::BaseX() {
    const int32_t w = GetSize()[0];
    const int32_t s = significant_;
    switch (alignment_) {
    case kAlignRight:
        return w - cellWidth_;
    case kAlignLeft:
        // Puts the leading digit at x = 0: 4 digits at pitch 9 without a gap give 27, and OnFrame
        // subtracts the same 27 for digit 3.
        return (s - 1) * pitch_ + ((s - 1) / 3) * gap_;
    case kAlignCentre:
        // Width 120, 4 digits, pitch 9, no gap: 60 + 18 - 9 = 69, so the row runs from 42 to 78,
        // around 60.
        return w / 2 + (((s - 1) / 3) * gap_ + s * pitch_) / 2 - pitch_;
    default:
        return 0;
    }
}

void NumberSprite::OnFrame() {
    KestSprite::OnFrame();
    const int32_t b = BaseX();
    const int32_t s = significant_;
    for (int32_t i = 0; i < static_cast<int32_t>(digits_.size()); ++i) {
        DigitSprite* digit = digits_[i].get();
        if (digit == nullptr) continue;
        if (i >= s) {
            digit->KestSprite::SetVisible(false);
            continue;
        }
        digit->SetPosition(b - gap_ * (i / 3) - pitch_ * i, 0, 0);
        digit->KestSprite::SetVisible(true);
    }
    for (int32_t j = 0; j < 5; ++j) {
        KestSpriteBg* separator = separators_[j].get();
        if (separator == nullptr) continue;
        // A separator needs a digit to its left: 3 digits show none, 4 show one, 7 show two. Five
        // are enough for 18 digits.
        if (3 * (j + 1) < s) {
            separator->SetPosition(separatorX_ + b - j * (3 * pitch_ + gap_), separatorY_, 0);
            separator->SetVisible(true);
        } else {
            separator->SetVisible(false);
        }
    }
    // Last, so a digit created by this step gets its position in the next frame's layout.
    CountStep();
}

void NumberSprite::CountStep() {
    const int32_t state = counter_.GetUserValue();
    if (state == kStepDue) {
        if (pending_ == 0) {
            counter_.SetUserValue(kIdle);
            return;
        }
        // Low places go first: 49 pending takes nine steps of 1, then four of 10.
        const int64_t step = LowestStep(pending_);
        SetValue(Saturate(static_cast<__int128>(value_) + step), true);
        pending_ -= step;
        counter_.Reset(0, kWaiting);
    } else if (state == kWaiting && counter_.GetTime() > kStepWaitMs) {
        // Only marks the step as due; the next frame's call takes it.
        counter_.SetUserValue(kStepDue);
    }
}
