// ZSong_Particle: one glowing particle of the lullaby scene. It circles on a flat, tilted
// ellipse whose centre drifts up across the screen over its lifetime, glows with the music's
// level, and fades behind the scene's second layer on the far half of its orbit. It keeps
// itself in the job tree after the scene has dropped it, and leaves when its lifetime is over
// or the music has stopped.
//
//   ref_ptr<ZSong_Particle> p(new ZSong_Particle(kp::ScriptRandom() % 35000, 50000));
//   root->AddChild(p.get(), 200);
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

class IKBg;

class ZSong_Particle : public KestSprite {
public:
    // Draws its five random values from kp::ScriptRandom in the order scale, radius factor,
    // phase, spin, level measure.
    ZSong_Particle(int32_t startMs, int32_t lifetimeMs);
    ~ZSong_Particle() override;
    void OnFrame() override;

    // The path at an age, for the scene's tests and benchmarks: the centre of both sprites and
    // whether the point lies on the far half of the orbit.
    struct Place {
        float x, y;
        bool far;
    };
    Place PlaceAt(int32_t ageMs) const;

    KestSpriteBg* GetFront() const { return front_.get(); }
    KestSpriteBg* GetBack() const { return back_.get(); }
    float GetScale() const { return scale_; }
    float GetRadiusFactor() const { return radiusFactor_; }
    float GetPhase() const { return phase_; }
    float GetSpin() const { return spin_; }
    int32_t GetLevelMeasure() const { return levelMeasure_; }
    int32_t GetLifetime() const { return lifetime_; }
    int32_t GetAge() { return time_.GetTime(); }

private:
    KestTimeCounter time_;
    ref_ptr<KestSpriteBg> front_;
    ref_ptr<KestSpriteBg> back_;
    int32_t lifetime_;
    float radiusFactor_ = 0.0f;
    float scale_ = 0.0f;
    float phase_ = 0.0f;
    float spin_ = 0.0f;
    int32_t levelMeasure_ = 0;
    ref_ptr<IKBg> mask_;
};
