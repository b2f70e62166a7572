// The dancing character's parts with per-frame work: the cycling background, the hair swing
// and the body sway.
#include "minigame/character.h"
#include "minigame/displays.h"

float ZbcSwingFrame(KestTimeCounter& counter, float start, bool stop, bool& done) {
    const int32_t t = counter.GetTime();
    const bool back = counter.GetUserValue() != 0;
    const float w = ZbcSwingWeight(t);
    const float from = back ? -start : start;
    float a = from * (1.0f - w) + -from * w;
    if (stop && (back ? a >= 0.0f : a <= 0.0f)) {
        done = true;
        a = 0.0f;
    }
    ZbcAdvanceSwing(counter, t);
    return a;
}

ZBC_Bg::ZBC_Bg() {
    picture_ = ZbPicture("pic/parts/game/c_bg.pgx");
    AddChild(picture_.get(), 0);
    counter_.Reset(0, 0);
}

ZBC_Bg::~ZBC_Bg() = default;

void ZBC_Bg::OnFrame() {
    const int32_t t = counter_.GetTime();
    if (t < 1000) return;
    const int32_t cell = counter_.GetUserValue() >= 5 ? 0 : counter_.GetUserValue() + 1;
    counter_.Reset(t - 1000, cell);
    picture_->SelectCell(cell);
}

// ---------------------------------------------------------------------------------------------

ZBC_Hair::ZBC_Hair() {
    right_ = ZbcCentredPicture("pic/parts/game/c_r_hair.pgx");
    AddChild(right_.get(), 0);
    left_ = ZbcCentredPicture("pic/parts/game/c_l_hair.pgx");
    AddChild(left_.get(), 0);
    counter_.Reset(-250, 0);
}

ZBC_Hair::~ZBC_Hair() = default;

void ZBC_Hair::OnFrame() {
    if (done_) return;
    // Direction 0 from -0.2 to +0.2. At or before 0 in the direction of travel: a stop asked in
    // the first half of a half-swing holds at once, one asked in the second half waits for the
    // start of the next.
    const float a = ZbcSwingFrame(counter_, -0.2f, stop_, done_);
    ZbcTurn(right_.get(), a);
    ZbcTurn(left_.get(), a);
}

// ---------------------------------------------------------------------------------------------

ZBC_Body::ZBC_Body() {
    picture_ = ZbcCentredPicture("pic/parts/game/c_body.pgx");
    AddChild(picture_.get(), 10);
    legs_ = new ZBC_Leg();
    AddChild(legs_.get(), 5);
    counter_.Reset(0, 0);
}

ZBC_Body::~ZBC_Body() = default;

void ZBC_Body::OnFrame() {
    if (done_) return;
    // Direction 0 from +0.1 to -0.1: a stop waits for the body to reach or pass 0.
    ZbcTurn(picture_.get(), ZbcSwingFrame(counter_, 0.1f, stop_, done_));
}
