// KestBasicSlider: a one- or two-axis slider, a track and a thumb (parts sprites) inside an
// interface sprite. Values are ratios 0..1 per axis mapped to a float range with an optional
// step. The thumb follows the mouse while dragged; the confirm key grabs the slider, the
// arrows step it, and confirm or cancel end the adjustment (a cancel restores the grab value).
//
//   ref_ptr<KestBasicSlider> s(new KestBasicSlider(track, thumb, 0));
//   s->SetRangeXInt(0, 100, 10);
//   if (s->GetStateFlags() & 0x10000) volume = s->GetValueXInt();
#pragma once
#include <cstdint>

#include "core/object.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_parts.h"

class KestBasicSlider : public KestUISprite {
public:
    // Flag word bits.
    enum SliderFlags : int32_t {
        kDragging = 0x1,
        kAdjustBegan = 0x10,
        kAdjusting = 0x20,
        kAdjustEnded = 0x40,
        kAdjustCancelled = 0x80,
        kFocused = 0x100,
        kFocusGained = 0x1000,
        kFocusLost = 0x2000,
        kValueChanged = 0x10000,
    };

    KestBasicSlider(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode);
    ~KestBasicSlider() override;

    void OnFrame() override;
    void OnDetach() override;
    // Ignored while a track is set (the track gives the size).
    HRESULT SetSize(int32_t w, int32_t h) override;
    bool OnInput(int32_t lockBits, IKMouse* mouse, IKInput* input) override;

    virtual void OnValueChanged();
    virtual void OnSliderFocused();
    virtual void OnSliderUnfocused();
    virtual void OnGrab();
    virtual void OnCommit();
    virtual void OnCancel();

    // A null thumb becomes an empty 1 x 1 parts sprite.
    HRESULT SetParts(KestSpriteParts* track, KestSpriteParts* thumb, int32_t pageMode);
    // Where the thumb moves (left, top, right, bottom); null: the whole slider.
    HRESULT SetTrackRect(const RECT* rect);
    HRESULT SetRangeX(float min, float max, float step);
    HRESULT SetRangeY(float min, float max, float step);
    // A step of 0 becomes 1.
    HRESULT SetRangeXInt(int32_t min, int32_t max, int32_t step);
    HRESULT SetValueX(float v);
    HRESULT SetValueY(float v);
    HRESULT SetValueXInt(int32_t v) { return SetValueX(static_cast<float>(v)); }
    float GetValueX() const;
    float GetValueY() const;
    // Rounded half away from zero.
    int32_t GetValueXInt() const;
    // direction 4, 6, 8 or 2 (left, right, up, down) by steps x step + pages x page.
    HRESULT StepValue(int32_t direction, int32_t steps, int32_t pages);
    int32_t GetStateFlags() const { return flags_word_; }
    float* GetThumbPosition();
    float GetRatioX() const { return ratio_[0]; }
    float GetRatioY() const { return ratio_[1]; }
    const RECT& GetThumbRect() const { return thumbRect_; }
    KestSpriteParts* GetTrack() { return track_.get(); }
    KestSpriteParts* GetThumb() { return thumb_.get(); }

    float SnapX(float v) const { return Snap(v, 0); }
    float SnapY(float v) const { return Snap(v, 1); }

protected:
    struct Axis {
        float min = 0.0f;
        float max = 0.0f;
        float step = 0.0f;
        float page = 0.0f;
    };

    void UpdateThumb();
    float Snap(float v, int axis) const;
    float RatioOf(float v, int axis) const;
    HRESULT SetRange(int axis, float min, float max, float step);
    // An axis moves its thumb only when its range is not empty.
    bool Live(int axis) const { return axis_[axis].min != axis_[axis].max; }
    float RatioFromPointer(float p, int axis) const;
    void ReleaseCapture();

    ref_ptr<KestSpriteParts> track_;
    ref_ptr<KestSpriteParts> thumb_;
    int32_t pageMode_ = 0;
    int32_t thumbSizeCopy_[2] = {0, 0};
    RECT thumbRect_{0, 0, 0, 0};
    int32_t flags_word_ = 0;
    int32_t prevFlags_ = 0;
    float ratio_[2] = {0.0f, 0.0f};
    float savedRatio_[2] = {0.0f, 0.0f};
    RECT trackRect_{0, 0, 0, 0};
    int32_t thumbSize_[2] = {0, 0};
    Axis axis_[2];
    float value_[2] = {0.0f, 0.0f};
    uint8_t grabbing_ = 0;
    uint8_t grabbedByMouse_ = 0;
};
