// The toolbar's tip picture (see toolbar_tips.h).
#include "game/toolbar_tips.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/guids.h"
#include "core/input.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/common_parts.h"
#include "sprite/sprite_base.h"

namespace {

// Finds the focused sprite's tip number on each frame and shows the matching picture at the
// pointer, or hides the picture when there is no valid tip. The counter's user value tells idle
// (0) from active (1), and current_ remembers the layer already loaded, so the picture is loaded
// only when the tip changes.
constexpr const char* kTipsPicture = "pic/parts/toolbar/tips.pgx";
constexpr const char* kPrefix = "toolbar:";

// The button number of the focused sprite's tip, or -1.
int32_t FocusedTip(KestRootJob* root) {
    KestJob* focus = root != nullptr ? root->GetFocusSprite() : nullptr;
    // The flag is tested before the cast below, which relies on it.
    if (focus == nullptr || !(focus->GetFlags() & KestUISprite::kFlagUI)) return -1;
    const char* text = static_cast<KestUISprite*>(focus)->GetTipText(0);
    if (text == nullptr || std::strncmp(text, kPrefix, std::strlen(kPrefix)) != 0) return -1;
    // Text without digits after the prefix parses as 0 and so selects tip 0.
    const long n = std::strtol(text + std::strlen(kPrefix), nullptr, 10);
    // Compared unsigned: a negative number fails too.
    if (static_cast<unsigned long>(n) > 12) return -1;
    return static_cast<int32_t>(n);
}

}  // namespace

ToolbarTips::ToolbarTips() {
    face_ = KestCreateSpriteBg();
    face_->SetVisible(false);
    AddChild(face_.get(), 0);
}

ToolbarTips::~ToolbarTips() = default;

void ToolbarTips::OnFrame() {
    const int32_t tip = FocusedTip(KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance));
    if (tip < 0) {
        // Reset only on the change to idle, so the counter then measures the time since the tip
        // was hidden.
        if (counter_.GetUserValue() != 0) counter_.Reset(0, 0);
        current_ = -1;
        face_->SetVisible(false);
        face_->SetPosition(-100, -100, 0);
        return;
    }
    if (counter_.GetUserValue() == 0) {
        delay_ = counter_.GetTime() < 1500 ? 50 : 500;
        counter_.Reset(0, 1);
        return;
    }
    if (tip != current_) {
        ref_ptr<IKBg> tips = AvgLoadPartsPicture(kTipsPicture);
        face_->SetBgLayer(tips.get(), "%parts", tip);
        current_ = tip;
    }
    POINT p{0, 0};
    if (IKInput* input = KestIfSingleton<IKInput>::Get(IID_KestInputInstance)) {
        if (const POINT* at = input->GetMousePosition()) p = *at;
    }
    const int32_t w = face_->GetSize()[0];
    const int32_t h = face_->GetSize()[1];
    // Keeps the picture inside 800 by 600: with w 120, a pointer at x 750 gives 680; with h 30, a
    // pointer at y 20 gives 0.
    const int32_t x = std::max(0, std::min(p.x, 800 - w));
    const int32_t y = std::max(0, std::min(p.y, 600) - h);
    face_->SetPosition(x, y, 0);
    face_->SetVisible(true);
}
