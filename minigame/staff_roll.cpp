// The staff-roll text and the skip sign.
#include "minigame/staff_roll.h"

#include <algorithm>
#include <climits>

#include "game/layer_needs.h"
#include "minigame/displays.h"
#include "render/bg_mng.h"
#include "sprite/bg_info.h"

namespace {

constexpr const char* kTextPicture = "pic/parts/staffroll/text.pgx";

}  // namespace

ZB_StaffRoll_Text::ZB_StaffRoll_Text() {
    text_ = ZbPicture(kTextPicture);
    AddChild(text_.get(), 10);
    // The y at which the bottom of the picture's "%bg" layer meets the bottom of the screen.
    // Without that layer the text does not scroll at all (end y 0): an end y taken from an
    // empty rectangle would be 600 and scroll the text down off the screen.
    ref_ptr<IKBg> picture = KestLoadBg(kTextPicture, 0);
    AvgLogPictureGaps(kTextPicture, picture.get());
    RECT bg{0, 0, 0, 0};
    if (picture.get() && SUCCEEDED(KestGetBgLayerRect(picture.get(), "%bg", 0, &bg))) {
        endY_ = static_cast<int32_t>(std::clamp<int64_t>(600 - static_cast<int64_t>(bg.bottom), INT32_MIN, INT32_MAX));
    }
}

ZB_StaffRoll_Text::~ZB_StaffRoll_Text() = default;

void ZB_StaffRoll_Text::OnFrame() {
    if (state_ != kScrolling) return;
    const int32_t p = ZbMusicPosition();
    int32_t y = 0;
    if (endY_ != 0) {
        if (p >= kScrollMs) {
            y = endY_;
        } else if (p >= 0) {
            const float ratio = static_cast<float>(static_cast<double>(p) / kScrollMs);
            y = static_cast<int32_t>(static_cast<float>(endY_) * ratio);
        }
    }
    text_->SetPosition(0, y, 0);
    if (p >= kScrollMs) state_ = kFinished;
}

// ---------------------------------------------------------------------------------------------

ZB_StaffRoll_Skip::ZB_StaffRoll_Skip() {
    sign_ = ZbPicture("pic/parts/staffroll/skip.pgx");
    sign_->SetVisible(false);
    AddChild(sign_.get(), 0);
    blink_.Reset();
}

ZB_StaffRoll_Skip::~ZB_StaffRoll_Skip() = default;

void ZB_StaffRoll_Skip::OnFrame() {
    const int32_t t = blink_.GetTime();
    sign_->SetVisible(t % 2000 <= 1000);
}
