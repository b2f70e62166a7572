// KestScLayer: one plane of the stage. It shows one sprite as its child and replaces it with a
// timed cross-fade (the incoming sprite rises on an eased curve that reaches its full alpha
// before 90 % of the time, the outgoing one holds for 30 % and falls to 0 by 80 %); its
// placement record positions, fades and zooms the sprite it shows.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "director/sc_layer.h"

class KestScLayer : public IKScLayer {
public:
    KestScLayer();
    ~KestScLayer() override;

    void OnAttachedToRoot() override;
    void OnFrame() override;
    void OnDetach() override;

    HRESULT SetSprite(KestSprite* sprite, int32_t fadeMs) override;
    HRESULT FinishFade() override;
    bool IsFading() override;
    HRESULT SetPlaneInfo(const KestPlaneInfo* info) override;

    KestSprite* GetCurrentSprite() { return current_.get(); }
    KestSprite* GetNextSprite() { return next_.get(); }
    const KestPlaneInfo& GetPlaneInfo() const { return plane_; }

private:
    ref_ptr<KestSprite> current_;
    ref_ptr<KestSprite> next_;
    uint8_t currentAlpha_ = 0;  // the alphas when the last SetSprite began: the fade's ends
    uint8_t nextAlpha_ = 0;
    KestTimeCounter counter_;
    int32_t duration_ = 0;
    bool fading_ = false;
    KestPlaneInfo plane_;
};
