// KestBasicSlider (sprite/slider.h).
#include "sprite/slider.h"

#include <cmath>

#include "core/input.h"
#include "core/mouse.h"
#include "core/root_job.h"

// Runs a slider over one or two axes, moved by mouse, by keys or from code. The position is kept
// as a ratio per axis, and values are computed from it and the range. OnInput starts, follows and
// ends a grab and collects flags; UpdateThumb then clamps and snaps the ratios and works out the
// thumb's rectangle, and only after that are the hooks called. OnFrame passes the rectangle and
// the states on to the sprites. A grab saves the ratios at its start, so that a cancel or a detach
// can put them back.
KestBasicSlider::KestBasicSlider(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode) {
    SetParts(track, thumb, pageMode);
}

KestBasicSlider::~KestBasicSlider() = default;

// Old parts are removed only while they are still children of this slider; one that has since
// moved to another parent stays there. The track rectangle goes back to the whole size, so a
// custom one has to be set again after this call.
HRESULT KestBasicSlider::SetParts(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode) {
    if (track_.get() != nullptr && track_->GetParent() == this) track_->RemoveFromParent();
    if (thumb_.get() != nullptr && thumb_->GetParent() == this) thumb_->RemoveFromParent();
    track_ = ref_ptr<KestSpriteParts>(track);
    if (track != nullptr) AddChild(track, 0);
    if (thumb == nullptr) {
        thumb_ = ref_ptr<KestSpriteParts>(new KestSpriteParts());
        thumb_->SetSize(1, 1);
    } else {
        thumb_ = ref_ptr<KestSpriteParts>(thumb);
    }
    AddChild(thumb_.get(), 1);
    thumb_->GetSizeTo(&thumbSize_[0], &thumbSize_[1]);
    thumbSizeCopy_[0] = thumbSize_[0];
    thumbSizeCopy_[1] = thumbSize_[1];
    // The base method is called directly because the slider's own SetSize ignores any size once a
    // track is set.
    if (track != nullptr) KestUISprite::SetSize(track->GetSize()[0], track->GetSize()[1]);
    pageMode_ = pageMode;
    trackRect_ = RECT{0, 0, GetSize()[0], GetSize()[1]};
    return S_OK;
}

HRESULT KestBasicSlider::SetSize(int32_t w, int32_t h) {
    // With a track the size is the track's; the request is ignored, yet reported as success.
    if (track_.get() != nullptr) return S_OK;
    KestUISprite::SetSize(w, h);
    trackRect_ = RECT{0, 0, w, h};
    return S_OK;
}

HRESULT KestBasicSlider::SetTrackRect(const RECT* rect) {
    trackRect_ = rect != nullptr ? *rect : RECT{0, 0, GetSize()[0], GetSize()[1]};
    return S_OK;
}

// `axis` has to be 0 or 1, as it is not checked. `min` may be greater than `max`, which reverses
// the axis. The ratio is kept, so the value moves with the range: ratio 0.5 is 5 on 0 to 10 and 50
// on 0 to 100.
HRESULT KestBasicSlider::SetRange(int axis, float min, float max, float step) {
    axis_[axis].min = min;
    axis_[axis].max = max;
    axis_[axis].step = step;
    return S_OK;
}

HRESULT KestBasicSlider::SetRangeX(float min, float max, float step) { return SetRange(0, min, max, step); }
HRESULT KestBasicSlider::SetRangeY(float min, float max, float step) { return SetRange(1, min, max, step); }

HRESULT KestBasicSlider::SetRangeXInt(int32_t min, int32_t max, int32_t step) {
    // Step 0 would mean no snapping at all, so whole-number sliders get 1 instead.
    return SetRangeX(static_cast<float>(min), static_cast<float>(max), static_cast<float>(step == 0 ? 1 : step));
}

// Steps count from the smaller end; half a step rounds up. A negative step snaps as its
// magnitude (fmod by a negative step would flip the comparison).
float KestBasicSlider::Snap(float v, int axis) const {
    const Axis& a = axis_[axis];
    const float step = std::fabs(a.step);
    if (step == 0.0f) return v;
    const float lo = std::fmin(a.min, a.max);
    const float hi = std::fmax(a.min, a.max);
    // Both ends can be reached even off the step grid: on 0 to 10 with step 4, 9.9 snaps to 8 but
    // 10 stays 10.
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    const float r = std::fmod(v - lo, step);
    // On 0 to 10 with step 3, 4.5 leaves a remainder of 1.5, which is not below half a step, so it
    // goes up to 6.
    float out = r < step / 2.0f ? v - r : v + (step - r);
    if (out < lo) out = lo;
    // Rounding up can pass the end: on 0 to 12 with step 7, 11 becomes 14 and is held to 12.
    if (out > hi) out = hi;
    return out;
}

// The snapped value's place between min and max, 0 to 1 (0 on an axis without range).
float KestBasicSlider::RatioOf(float v, int axis) const {
    const Axis& a = axis_[axis];
    // Dividing by the signed range makes reversed axes work: from 10 down to 0, the value 7 has
    // ratio (7 - 10) / (0 - 10) = 0.3.
    return a.min == a.max ? 0.0f : (Snap(v, axis) - a.min) / (a.max - a.min);
}

HRESULT KestBasicSlider::SetValueX(float v) {
    // With step 0 Snap returns the value unclamped, so the ratio can leave 0 to 1 here;
    // UpdateThumb brings it back. No hook is called for a value set this way.
    ratio_[0] = RatioOf(v, 0);
    UpdateThumb();
    return S_OK;
}

HRESULT KestBasicSlider::SetValueY(float v) {
    ratio_[1] = RatioOf(v, 1);
    UpdateThumb();
    return S_OK;
}

float KestBasicSlider::GetValueX() const { return axis_[0].min + (axis_[0].max - axis_[0].min) * ratio_[0]; }
float KestBasicSlider::GetValueY() const { return axis_[1].min + (axis_[1].max - axis_[1].min) * ratio_[1]; }
// Rounds because the value comes from a float ratio and may fall just below the whole number,
// where a plain cast would lose one.
int32_t KestBasicSlider::GetValueXInt() const { return static_cast<int32_t>(std::lround(GetValueX())); }

HRESULT KestBasicSlider::StepValue(int32_t direction, int32_t steps, int32_t pages) {
    const bool horizontal = direction == 4 || direction == 6;
    if (!horizontal && direction != 8 && direction != 2) return S_OK;
    const Axis& a = axis_[horizontal ? 0 : 1];
    const float delta = static_cast<float>(steps) * a.step + static_cast<float>(pages) * a.page;
    const bool towardsStart = direction == 4 || direction == 8;
    // On a rising axis left and up subtract; on a reversed one they add, so the thumb moves the
    // way the arrow points in both cases.
    const bool subtract = towardsStart == (a.max > a.min);
    const float current = horizontal ? GetValueX() : GetValueY();
    const float next = subtract ? current - delta : current + delta;
    return horizontal ? SetValueX(next) : SetValueY(next);
}

// This is the sprite's own position, which OnFrame updates; after a SetValue call it is still the
// old one until the next frame.
float* KestBasicSlider::GetThumbPosition() { return thumb_->GetPosition(); }

static int32_t RoundHalfAway(float v) { return static_cast<int32_t>(std::lround(v)); }

void KestBasicSlider::UpdateThumb() {
    for (int i = 0; i < 2; ++i) {
        float& r = ratio_[i];
        if (!(r >= 0.0f)) r = 0.0f;  // also a NaN
        if (r > 1.0f) r = 1.0f;
        const Axis& a = axis_[i];
        // Turning the ratio into a value and back puts it on the step grid: a pointer ratio of
        // 0.33 on 0 to 10 with step 1 is 3.3, snaps to 3 and becomes 0.3.
        r = RatioOf(a.min + r * (a.max - a.min), i);
    }
    // The thumb travels the track's length less its own: on a track from 0 to 200 with a thumb of
    // 20, ratio 0.3 puts the left edge at 180 * 0.3 = 54.
    thumbRect_.left = Live(0) ? trackRect_.left + RoundHalfAway(static_cast<float>(trackRect_.right - trackRect_.left -
                                                                                   thumbSize_[0]) * ratio_[0])
                               : 0;
    thumbRect_.right = thumbRect_.left + thumbSize_[0];
    thumbRect_.top = Live(1) ? trackRect_.top + RoundHalfAway(static_cast<float>(trackRect_.bottom - trackRect_.top -
                                                                                 thumbSize_[1]) * ratio_[1])
                              : 0;
    thumbRect_.bottom = thumbRect_.top + thumbSize_[1];
    value_[0] = GetValueX();
    value_[1] = GetValueY();
}

// The thumb's left (or top) edge follows the pointer at its centre. A track no longer than
// the thumb has no usable length: ratio 0, never a division by zero.
float KestBasicSlider::RatioFromPointer(float p, int axis) const {
    const int32_t half = thumbSizeCopy_[axis] / 2;
    const int32_t t = static_cast<int32_t>(p) - half;
    const int32_t start = axis == 0 ? trackRect_.left : trackRect_.top;
    const int32_t end = axis == 0 ? trackRect_.right : trackRect_.bottom;
    const int32_t usable = end - thumbSizeCopy_[axis] - start;
    if (usable <= 0) return 0.0f;
    // The inverse of the placing in UpdateThumb: with the track 0 to 200 and a thumb of 20, a
    // pointer at 64 gives (64 - 10) / 180 = 0.3. A pointer beyond the track gives a ratio outside
    // 0 to 1, which UpdateThumb clamps.
    return static_cast<float>(t - start) / static_cast<float>(usable);
}

void KestBasicSlider::ReleaseCapture() {
    KestRootJob* root = GetRoot();
    // A capture that another sprite has taken meanwhile is left alone.
    if (root != nullptr && root->GetCaptureSprite() == this) root->SetCaptureSprite(nullptr);
}

bool KestBasicSlider::OnInput(int32_t, IKMouse* mouse, IKInput* input) {
    prevFlags_ = flags_word_;
    const float before[2] = {ratio_[0], ratio_[1]};
    // The flags are rebuilt on each call, so those for a beginning or an end last for one call;
    // the previous set is kept to detect focus changes.
    flags_word_ = 0;
    const bool focused = HasFocus();
    auto localPointer = [&](int32_t* x, int32_t* y) {
        const POINT* p = mouse->GetPosition();
        const float in[3] = {static_cast<float>(p->x), static_cast<float>(p->y), 0.0f};
        float out[3];
        ScreenToLocal(out, in);
        *x = static_cast<int32_t>(out[0]);
        *y = static_cast<int32_t>(out[1]);
    };
    auto grab = [&](bool byMouse) {
        savedRatio_[0] = ratio_[0];
        savedRatio_[1] = ratio_[1];
        grabbing_ = 1;
        grabbedByMouse_ = byMouse ? 1 : 0;
        if (KestRootJob* root = GetRoot()) root->SetCaptureSprite(this);
    };
    auto cancel = [&]() {
        ReleaseCapture();
        grabbing_ = 0;
        ratio_[0] = savedRatio_[0];
        ratio_[1] = savedRatio_[1];
        flags_word_ |= kAdjustEnded | kAdjustCancelled;
    };

    if (focused) {
        flags_word_ |= kFocused;
        if (!grabbing_) {
            if (mouse != nullptr) {
                int32_t x, y;
                localPointer(&x, &y);
                if ((mouse->GetButton(0) & KEST_MOUSE_PRESSED) && x >= 0 && x < GetSize()[0] && y >= 0 &&
                    y < GetSize()[1]) {
                    // The press only starts the grab. The thumb moves to the pointer on the next
                    // call, when the mouse branch below runs.
                    grab(true);
                    flags_word_ |= kAdjustBegan | kDragging;
                }
            }
            // The second test of `grabbing_` keeps a confirm in the same call from restarting a
            // grab the mouse has just begun.
            if (!grabbing_ && input != nullptr && (input->GetState(KEST_ACTION_CONFIRM) & KEST_INPUT_PRESSED)) {
                grab(false);
                flags_word_ |= kAdjustBegan;
            }
        } else if (grabbedByMouse_) {
            flags_word_ |= kAdjusting | kDragging;
            if (mouse == nullptr) {
                cancel();
            } else {
                int32_t x, y;
                localPointer(&x, &y);
                const uint32_t button = mouse->GetButton(0);
                bool cancelAfter = false;
                if (button & KEST_MOUSE_RELEASED) {
                    ReleaseCapture();
                    flags_word_ |= kAdjustEnded;
                    grabbing_ = 0;
                } else if (button & KEST_MOUSE_CANCELLED) {
                    cancelAfter = true;
                }
                // The pointer is read on the releasing call as well, so the place of release
                // counts.
                ratio_[0] = RatioFromPointer(static_cast<float>(x), 0);
                ratio_[1] = RatioFromPointer(static_cast<float>(y), 1);
                // Cancelling has to come after the pointer ratios are stored, or they would
                // overwrite the restored ones.
                if (cancelAfter) cancel();
            }
        } else {
            flags_word_ |= kAdjusting;
            if (input == nullptr) {
                cancel();
            } else if (input->GetState(KEST_ACTION_CONFIRM) & KEST_INPUT_PRESSED) {
                ReleaseCapture();
                flags_word_ |= kAdjustEnded;
                grabbing_ = 0;
            } else if (input->GetState(KEST_ACTION_CANCEL) != 0 || (input->GetState(1) & KEST_INPUT_PRESSED) ||
                       (input->GetState(4) & KEST_INPUT_PRESSED) || (input->GetState(2) & KEST_INPUT_PRESSED)) {
                cancel();
            } else {
                int32_t steps = 1;
                int32_t pages = 0;
                if (input->GetState(16) & KEST_INPUT_HELD) {
                    if (pageMode_) {
                        steps = 0;
                        pages = 1;
                    } else {
                        steps = 5;
                    }
                }
                static constexpr struct {
                    uint32_t action;
                    int32_t direction;
                } kArrows[] = {{KEST_ACTION_LEFT, 4}, {KEST_ACTION_RIGHT, 6}, {KEST_ACTION_UP, 8}, {KEST_ACTION_DOWN, 2}};
                // Each arrow is handled by itself, so two at once can move both axes in one call.
                // StepValue stores its result, and a second arrow on the same axis starts from
                // there.
                for (const auto& arrow : kArrows) {
                    if (input->GetState(arrow.action) & KEST_INPUT_TRIGGER) StepValue(arrow.direction, steps, pages);
                }
            }
        }
    }

    // Snapping comes before the comparison with `before`, so pointer movement within one step is
    // not reported as a change.
    UpdateThumb();
    if ((flags_word_ & kFocused) && !(prevFlags_ & kFocused)) {
        flags_word_ |= kFocusGained;
        OnSliderFocused();
    } else if (!(flags_word_ & kFocused) && (prevFlags_ & kFocused)) {
        flags_word_ |= kFocusLost;
        OnSliderUnfocused();
    }
    if (ratio_[0] != before[0] || ratio_[1] != before[1]) {
        flags_word_ |= kValueChanged;
        OnValueChanged();
    }
    if (flags_word_ & kAdjustBegan) OnGrab();
    // A cancel sets the ended flag too, so it is tested first; otherwise OnCommit would also be
    // due. When the restored ratios differ from those at the start of the call, OnValueChanged has
    // already run by now.
    if (flags_word_ & kAdjustCancelled) {
        OnCancel();
    } else if (flags_word_ & kAdjustEnded) {
        OnCommit();
    }
    // Tells whether the slider had the focus, not whether the input changed anything.
    return focused;
}

void KestBasicSlider::OnFrame() {
    KestUISprite::OnFrame();
    const bool focused = (flags_word_ & kFocused) != 0;
    thumb_->SetPosition(thumbRect_.left, thumbRect_.top, 0);
    thumb_->SetState(!focused ? "off" : grabbing_ ? "focus|on" : "focus|off");
    if (track_.get() != nullptr) track_->SetState(focused ? "off|focus" : "off");
}

void KestBasicSlider::OnDetach() {
    // A grab cut off by detaching returns to its starting ratios without OnCancel or
    // OnValueChanged. The thumb's rectangle follows at the next UpdateThumb.
    if (grabbing_) {
        ReleaseCapture();
        ratio_[0] = savedRatio_[0];
        ratio_[1] = savedRatio_[1];
        grabbing_ = 0;
    }
    KestUISprite::OnDetach();
}

// Empty hooks for derived classes, called from OnInput once the ratios and `value_` are up to
// date.
void KestBasicSlider::OnValueChanged() {}
void KestBasicSlider::OnSliderFocused() {}
void KestBasicSlider::OnSliderUnfocused() {}
void KestBasicSlider::OnGrab() {}
void KestBasicSlider::OnCommit() {}
void KestBasicSlider::OnCancel() {}
