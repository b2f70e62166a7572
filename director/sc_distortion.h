// The distortion ("yugami"): a grid laid over the frame whose inner points circle around their
// resting places, every cell redrawn from the moved points, so the picture wavers.
// Effect_Yugami is the page effect that drives the strength; KestEffectDistortion the sprite
// effector in the root job (order 10001, above the scene fader) whose alpha is the strength;
// DistortionPulugin its plug-in that moves and draws the grid.
#pragma once
#include <cstdint>
#include <vector>

#include "core/counter.h"
#include "director/sc_effect.h"
#include "render/sprite_effector.h"

// One point of the grid.
struct DistortionGridPoint {
    uint8_t fixedX = 0;  // on the left or right column: x never moves
    uint8_t fixedY = 0;  // on the top or bottom row: y never moves
    int32_t baseX = 0;
    int32_t baseY = 0;
    float radius = 0.0f;
    float radiusFrequency = 0.0f;  // radians per ms
    float phase = 0.0f;            // radians
    float angularSpeed = 0.0f;     // radians per ms
    int32_t x = 0;
    int32_t y = 0;
};

class KestEffectDistortion : public KestSpriteEffector {
public:
    class DistortionPulugin : public KestUnknown<IKEffectorPlugin> {
    public:
        DistortionPulugin(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate);
        uint32_t GetFlags() override { return 0x1001; }
        HRESULT Attach(KestSpriteEffector* effector) override;
        HRESULT Detach() override;
        bool Update(IKBg* source) override;
        HRESULT Prepare(IKBg*, IKBg*) override { return 0; }
        HRESULT Draw(IKBg* target, const RECT* clip, IKBg* source) override;

        // Builds the grid for a picture of w x h (draws three random numbers per point).
        void BuildGrid(int32_t w, int32_t h);
        // Moves the points to where they are t ms after the attachment.
        void MoveGrid(int32_t t);
        int32_t GetColumns() const { return columns_; }
        int32_t GetRows() const { return rows_; }
        const std::vector<DistortionGridPoint>& GetGrid() const { return grid_; }

    private:
        int32_t cellWidth_;
        int32_t cellHeight_;
        int32_t columns_ = 0;
        int32_t rows_ = 0;
        float angleRate_;
        float speedRate_;
        std::vector<DistortionGridPoint> grid_;
        KestSpriteEffector* effector_ = nullptr;  // not counted: the effector holds the plug-in
        KestTimeCounter counter_;
    };

    KestEffectDistortion(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate);
    DistortionPulugin* GetDistortion() { return plugin.get(); }

private:
    void CreatePlugin(int32_t cellWidth, int32_t cellHeight, float angleRate, float speedRate);
    ref_ptr<DistortionPulugin> plugin;
};

class Effect_Yugami : public KestScEffect {
public:
    Effect_Yugami();
    void OnFrame() override;
    void OnDetach() override;
    HRESULT Setup(IKCDBNode* entry, IKCDBNode* page) override;

    int32_t GetState() const { return counter_.GetUserValue(); }
    KestEffectDistortion* GetEffector() { return effector_.get(); }

private:
    void RemoveEffector();

    int32_t cellWidth_ = 100;
    int32_t cellHeight_ = 100;
    int32_t angleRate_ = 100;
    int32_t speedRate_ = 100;
    int32_t fadeIn_ = 0;
    int32_t fadeOut_ = 0;
    KestTimeCounter counter_;  // user value: 0 not started, 1 in, 2 full, 3 out, 4 ended
    ref_ptr<KestEffectDistortion> effector_;
};
