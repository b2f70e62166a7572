// The toolbar's zooming push button (see toolbar_button.h).
#include "game/toolbar_button.h"

#include "core/ease_value.h"
#include "game/pattern_button.h"

// Runs the button's hover zoom as a state machine whose state and running time both live in zoom_.
// Each frame first moves the state by focus and elapsed time, then works out the scale for the
// resulting state and applies it.
AvgToolBarButton::AvgToolBarButton(IKBg* picture, int32_t partsIndex)
    : KestBasicButton(ref_ptr<KestSpriteParts>(new AvgPatternSprite(picture, partsIndex, true)).get(), kPush, false) {}

AvgToolBarButton::~AvgToolBarButton() = default;

void AvgToolBarButton::OnFrame() {
    KestBasicButton::OnFrame();
    const bool focused = HasFocus();
    const int32_t t = zoom_.GetTime();
    switch (zoom_.GetUserValue()) {
        case kRest:
            if (focused) zoom_.Reset(0, kGrowing);
            break;
        case kGrowing:
            // Losing the focus before the growth ends drops the scale to 1.0 at once, since
            // kShrinking starts from the full kZoom.
            if (!focused)
                zoom_.Reset(0, kRest);
            else if (t > 40)
                zoom_.Reset(0, kGrown);
            break;
        case kGrown:
            if (!focused) zoom_.Reset(0, kShrinking);
            break;
        case kShrinking:
            // Regaining the focus grows again from 1.0.
            if (focused)
                zoom_.Reset(0, kGrowing);
            else if (t > 100)
                zoom_.Reset(0, kRest);
            break;
        default: zoom_.Reset(0, kRest); break;
    }
    // Read again because a Reset above restarts the time; t would still hold the time spent in the
    // state just left.
    const int32_t now = zoom_.GetTime();
    switch (zoom_.GetUserValue()) {
        case kGrowing: scale_ = KestEaseValue<float>(1, 40, now, 1.0f, kZoom); break;
        case kGrown: scale_ = kZoom; break;
        case kShrinking: scale_ = KestEaseValue<float>(1, 100, now, kZoom, 1.0f); break;
        default: scale_ = 1.0f; break;
    }
    ResetMatrix(true);
    SetScale(scale_, scale_);
    ApplySpriteMatrix();
}
