// The cut-in: the character zooms in about the screen centre, holds, and zooms out as both
// pictures fade.
#include "core/ease_value.h"
#include "minigame/displays.h"

ZB_Cutin::ZB_Cutin() {
    character_ = ZbPicture("pic/parts/game/cutin_char.pgx");
    character_->SetAlpha(0);
    character_->SetOriginVector(400.0f, 300.0f, 0.0f);
    AddChild(character_.get(), 10);
    back_ = ZbPicture("pic/parts/game/cutin_bg.pgx");
    back_->SetAlpha(0);
    AddChild(back_.get(), 0);
    timer_.Reset(0, kIdle);
}

ZB_Cutin::~ZB_Cutin() = default;

void ZB_Cutin::Start() {
    active_ = true;
    timer_.Reset(0, kZoomIn);
}

void ZB_Cutin::Scale(float s) {
    // A fresh transform each frame, scaled about the character's origin: the scale replaces
    // the one before instead of compounding with it.
    scale_ = s;
    character_->ResetMatrix(true);
    character_->SetScale(s, s);
    character_->ApplySpriteMatrix();
}

void ZB_Cutin::OnFrame() {
    const int32_t state = timer_.GetUserValue();
    const int32_t t = timer_.GetTime();
    if (t < 0 || state == kIdle) return;
    auto alpha = [this](uint8_t a) {
        character_->SetAlpha(a);
        back_->SetAlpha(a);
    };
    switch (state) {
    case kZoomIn:
        Scale(KestEaseValue<float>(1, 500, t, 0.0f, 1.0f));
        alpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, 500, t, 0, 255)));
        if (t >= 500) timer_.Reset(t - 500, kHold);
        break;
    case kHold:
        if (t >= 700) timer_.Reset(t - 700, kZoomOut);
        break;
    case kZoomOut:
        Scale(KestEaseValue<float>(2, 500, t, 1.0f, 2.0f));
        alpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, 500, t, 255, 0)));
        if (t >= 500) {
            timer_.Reset(0, kIdle);
            active_ = false;
        }
        break;
    default:
        break;
    }
}
