// SfRotateFade: the transition that turns and zooms the old frame away and, or, turns and
// zooms the new frame in while it fades in. Flags: 0x01 the new frame turns, 0x02 the old
// frame turns, 0x04 both turn the other way, 0x10 the new frame zooms, 0x20 the old frame
// zooms. Without any flag it is a plain cross fade.
//
//   fader->SetFader(new SfRotateFade(0x11, 0.5f), 1200);   // turns: 0.5 = half a turn
//
// Created with a count of 0: the scene fader takes the first reference.
#pragma once
#include <cstdint>

#include "render/scene_fader.h"

class IKBg;

class SfRotateFade : public KestUnknown<IKFaderPlugin> {
public:
    static constexpr uint32_t kFlags = 0x3001;

    SfRotateFade(int32_t flags, float turns);
    ~SfRotateFade() override;

    uint32_t GetFlags() override { return kFlags; }
    HRESULT BeginFrom(int32_t ms, IKBg* from) override;
    HRESULT BeginFromTo(int32_t, IKBg*, IKBg*) override { return S_OK; }
    HRESULT Step(int32_t ms, int32_t elapsed, IKBg* frame) override;
    HRESULT End() override { return S_OK; }
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* frame) override;

    float GetProgress() const { return progress_; }

    // What Draw uses at a progress: the angles and scales of both frames.
    struct Pose {
        float oldAngle, newAngle, oldScale, newScale;
    };
    Pose PoseAt(float progress) const;
    // The corners of a w x h frame turned by a and scaled by s about the target's middle.
    static void Corners(int32_t w, int32_t h, float a, float s, POINT out[4]);

private:
    ref_ptr<IKBg> from_;
    float progress_ = 0.0f;
    int32_t flags_;
    float turns_;
};
