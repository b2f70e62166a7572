// The scene layer's sprite exchange and its per-frame cross-fade step.
#include "director/sc_scene_layer.h"

#include <algorithm>

#include "core/ease_value.h"

KestScLayer::KestScLayer() { flags_ = kFlagDrawable; }

KestScLayer::~KestScLayer() = default;

HRESULT KestScLayer::SetSprite(KestSprite* sprite, int32_t fadeMs) {
    // Settles a running fade first, so next_ is empty and current_ is the sprite last asked for.
    // Asking again for the sprite that was fading in therefore just completes its fade.
    FinishFade();
    if (sprite == current_.get()) return 0;
    duration_ = fadeMs;
    if (fadeMs != 0) {
        counter_.Reset(0);
        if (sprite != nullptr) {
            next_ = ref_ptr<KestSprite>(sprite);
            AddChild(sprite, 0);
        }
        // Also without a sprite: the current one then fades out to nothing.
        fading_ = true;
    } else {
        // The old sprite leaves the tree while current_ still holds it; the assignment below may
        // drop the last reference.
        if (KestSprite* old = current_.get()) old->RemoveFromParent();
        current_ = ref_ptr<KestSprite>(sprite);
        if (sprite != nullptr) AddChild(sprite, 0);
    }
    // These alphas are the full levels the fade works between, taken before OnFrame starts
    // changing them.
    currentAlpha_ = current_.get() ? current_->GetAlpha() : 0;
    nextAlpha_ = next_.get() ? next_->GetAlpha() : 0;
    return 0;
}

HRESULT KestScLayer::FinishFade() {
    if (!fading_) return 0;
    counter_.Reset(duration_);
    if (KestSprite* old = current_.get()) {
        old->RemoveFromParent();
        current_.release();
    }
    // Without a next sprite the layer ends up empty, which completes a fade to nothing. Otherwise
    // the new sprite gets its own alpha back, whatever partial value the last step left.
    if (next_.get() != nullptr) {
        current_ = next_;
        next_.release();
        current_->SetAlpha(nextAlpha_);
    }
    duration_ = 0;
    fading_ = false;
    return 0;
}

bool KestScLayer::IsFading() { return counter_.GetTime() < duration_; }

HRESULT KestScLayer::SetPlaneInfo(const KestPlaneInfo* info) {
    if (info == nullptr) return 0;
    plane_ = *info;
    // During a cross-fade this is still the outgoing sprite; the incoming one becomes current in
    // FinishFade.
    KestSprite* sprite = current_.get();
    if (sprite == nullptr) return 0;
    const int32_t height = sprite->GetSize()[1];
    // A sprite 400 high with y 0 gets its top at 200, so its bottom edge rests on 600.
    sprite->SetPosition(plane_.x, plane_.y - height + 600, 0);
    sprite->SetAlpha(static_cast<uint8_t>(plane_.alpha & 0xFF));
    if (plane_.zoomX != 4096 || plane_.zoomY != 4096) {
        KestSpriteMatrix matrix;
        matrix.SetScale(static_cast<float>(plane_.zoomX) / 4096.0f, static_cast<float>(plane_.zoomY) / 4096.0f);
        matrix.ApplyTo(sprite);
    }
    return 0;
}

void KestScLayer::OnAttachedToRoot() {
    FinishFade();
    if (KestSprite* sprite = current_.get()) {
        if (!sprite->HasParent()) AddChild(sprite, 0);
    }
}

// The sprite leaves the tree but current_ keeps it, so OnAttachedToRoot can add it again.
void KestScLayer::OnDetach() {
    FinishFade();
    if (KestSprite* sprite = current_.get()) sprite->RemoveFromParent();
}

void KestScLayer::OnFrame() {
    if (!IsFading()) {
        FinishFade();
        return;
    }
    // The marks are truncated as written: a fade of 1 ms has all three at 0.
    const uint32_t d = static_cast<uint32_t>(duration_);
    // For a 1000 ms fade the marks are 900, 300 and 500: the old sprite holds until 300 and is
    // gone at 800, while the new one rises from 0 to 900. The overlap keeps the background from
    // showing through strongly.
    const int32_t t90 = static_cast<int32_t>(static_cast<double>(d) * 0.9);
    const int32_t t30 = static_cast<int32_t>(static_cast<double>(d) * 0.3);
    const int32_t t50 = static_cast<int32_t>(static_cast<double>(d) * 0.5);
    const int32_t t = counter_.GetTime();
    if (KestSprite* incoming = next_.get()) {
        if (t >= 0 && t < t90 && t90 > 0) {
            const uint8_t e = KestEaseValue<uint8_t>(1, t90, t, 0, nextAlpha_);
            // Computed in 32 bits because 255 * 1.2 is 306, which would wrap in a byte. With
            // nextAlpha_ 255, an eased 213 already gives the full 255, so the sprite is complete
            // before t90.
            const int32_t raised = static_cast<int32_t>(static_cast<double>(e) * 1.2);
            incoming->SetAlpha(static_cast<uint8_t>(std::min<int32_t>(raised, nextAlpha_)));
        } else {
            incoming->SetAlpha(nextAlpha_);
        }
    }
    if (KestSprite* outgoing = current_.get()) {
        if (t < t30) {
            // keeps its alpha for the first 30 %
        } else if (t < t30 + t50 && t50 > 0) {
            const uint8_t e = KestEaseValue<uint8_t>(3, t50, t - t30, currentAlpha_, 0);
            outgoing->SetAlpha(std::min(e, currentAlpha_));
        } else {
            outgoing->SetAlpha(0);
        }
    }
}
