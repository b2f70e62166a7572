// AvgToolBarButton: a push button of the toolbar and its bars whose face is one part of the
// toolbar's button picture, and which zooms to 1.66 over 40 ms while it has the focus and back
// to 1.0 over 100 ms when it loses it, about the origin its owner set.
//
//   ref_ptr<AvgToolBarButton> b(new AvgToolBarButton(buttons.get(), 3));
//   b->SetOrigin(b->GetSize()[0] / 2, b->GetSize()[1], 0);   // grows away from a bottom edge
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "render/bg.h"
#include "sprite/ui_button.h"

class AvgToolBarButton : public KestBasicButton {
public:
    enum ZoomState : int32_t { kRest = 0, kGrowing = 1, kGrown = 2, kShrinking = 3 };
    static constexpr float kZoom = 1.66f;

    AvgToolBarButton(IKBg* picture, int32_t partsIndex);
    ~AvgToolBarButton() override;

    void OnFrame() override;

    int32_t GetZoomState() const { return zoom_.GetUserValue(); }
    // The scale applied at the last frame.
    float GetZoomScale() const { return scale_; }

private:
    KestTimeCounter zoom_;
    float scale_ = 1.0f;
};
