// Effect_ShakeLayer: shakes the screen (through the display's view rectangle) or stage layers
// (moving the layer sprites) with a sine wave or a wave of near-straight quarters per axis,
// optionally dying away, and puts them back when it ends. A continual effect for a "shake"
// entry with an id, or made and waited for by a "shake" effect line without one.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "director/sc_effect.h"

// Where a shaken layer rests: its x, y and z when it was first taken.
struct ShakeRestPosition {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

class Effect_ShakeLayer : public KestScEffect {
public:
    Effect_ShakeLayer() = default;
    void OnFrame() override;
    void OnDetach() override;
    HRESULT Setup(IKCDBNode* entry, IKCDBNode* page) override;

    // One axis's offset at m ms (elapsed plus phase) with the decay factor k.
    static float Offset(int32_t amplitude, int32_t period, int32_t m, int32_t edge, float k);
    int32_t GetDuration() const { return duration_; }

private:
    std::vector<std::string> LayerNames() const;

    int32_t duration_ = 0;
    int32_t decayTime_ = 0;
    int32_t decayEase_ = 0;
    std::string target_;
    int32_t amplitude_[2] = {0, 0};
    int32_t period_[2] = {0, 0};
    int32_t phase_[2] = {0, 0};
    int32_t edge_ = 0;
    KestTimeCounter counter_;  // user value: 0 not started, 1 running
    std::map<std::string, ShakeRestPosition> rest_;
};
