// The fin sequence's snow flake (see ending.h).
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/object.h"
#include "sprite/sprite_bg.h"

// One snow flake: a child sprite showing "pic/parts/staffroll/snow.pgx" that falls a pixel
// every 15 ms, swings about a centre with a sine ease, fades out from 1000 to 8000 ms of its
// fall and starts again above the screen once it passes y 600. Draws nothing itself.
class Fin_Snow : public KestSpriteBg {
public:
    // Draws the start delay (0..6999 ms), then Respawn's values.
    Fin_Snow();
    ~Fin_Snow() override;

    // New values from the program's random generator, in this order: start y, centre x,
    // amplitude, swing time, direction; the fall starts after `delayMs`.
    void Respawn(int32_t delayMs);
    void OnFrame() override;

    int32_t GetStartY() const { return startY_; }
    int32_t GetCentreX() const { return centreX_; }
    int32_t GetAmplitude() const { return amplitude_; }
    int32_t GetSwingTime() const { return swingTime_; }
    bool IsMovingLeft() const { return movingLeft_; }
    KestSpriteBg* GetFlake() { return flake_.get(); }
    KestTimeCounter& GetFallCounter() { return fall_; }
    KestTimeCounter& GetSwingCounter() { return swing_; }

    // The flake's place and alpha for fall time a and swing time b (ms), as OnFrame sets them;
    // `reachedEnd` tells that the swing arrived at its target end.
    struct Look {
        int32_t x, y, alpha;
        bool reachedEnd;
    };
    Look LookAt(int32_t a, int32_t b) const;

private:
    int32_t startY_ = 0;
    int32_t centreX_ = 0;
    int32_t amplitude_ = 0;
    int32_t swingTime_ = 1000;
    bool movingLeft_ = false;
    ref_ptr<KestSpriteBg> flake_;
    KestTimeCounter fall_;
    KestTimeCounter swing_;
};

// The fin white's alpha at t ms of its fade: (t / 3000) x 255 truncated, 255 from 3000 on.
int32_t AvgFinWhiteAlpha(int32_t t);
