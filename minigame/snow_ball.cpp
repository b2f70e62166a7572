// The notes: flight, judgement, miss, fade-out and the cut-in's clear.
#include "minigame/snow_ball.h"

#include <algorithm>
#include <cstdlib>

#include "core/report.h"
#include "minigame/displays.h"
#include "render/bg_mng.h"

namespace {

// One coordinate of the flight: truncated from a single-precision mix of the two ends.
int32_t Along(float r, int32_t from, int32_t to) {
    if (from == to) return from;
    return static_cast<int32_t>((1.0f - r) * static_cast<float>(from) + r * static_cast<float>(to));
}

}  // namespace

ZbNoteParts ZbLoadNoteParts() {
    ZbNoteParts parts;
    // Held while the layers are read, so that the picture is decoded once.
    const ref_ptr<IKBg> field = KestLoadBg("pic/parts/game/game.pgx", 0);
    parts.ball = KestLoadBg("pic/parts/game/ball.pgx", 0);
    parts.marks = KestLoadBg("pic/parts/game/result.pgx", 0);
    const RECT start = ZbLayerRect("pic/parts/game/game.pgx", "%sp", 0);
    parts.start = POINT{start.left, start.top};
    for (int lane = 0; lane < kZbLanes; ++lane) {
        const RECT gate = ZbLayerRect("pic/parts/game/game.pgx", "%ep", lane);
        parts.gates[lane] = POINT{gate.left, gate.top};
    }
    return parts;
}

SnowBall::SnowBall(int32_t lane, ZB_KeyCheck* keys, ZB_Score* score, ZB_ComboBall* combo, bool special)
    : SnowBall(ZbLoadNoteParts(), lane, keys, score, combo, special) {}

SnowBall::SnowBall(const ZbNoteParts& parts, int32_t lane, ZB_KeyCheck* keys, ZB_Score* score, ZB_ComboBall* combo,
                   bool special)
    : lane_(lane), keys_(keys), score_(score), combo_(combo) {
    // The ball joins the note while it can be seen and the mark when it is shown (see
    // ShowBall and ShowMark): a chart's notes wait in the tree for their time, and a waiting or
    // finished note is one job per frame, not four.
    ball_ = ZbPictureSprite(parts.ball.get());
    ball_->SelectCell(special ? 6 : lane);
    ball_->SetAlpha(0);
    timer_.Reset(0, kNew);
    startX_ = parts.start.x;
    startY_ = parts.start.y;
    // A lane outside 0..5 has no gate layer: {0, 0}, as a missing layer reads.
    const POINT gate = lane >= 0 && lane < kZbLanes ? parts.gates[lane] : POINT{0, 0};
    gateX_ = gate.x;
    gateY_ = gate.y;
    mark_ = new ZB_Result(parts.marks.get());
}

void SnowBall::ShowBall(uint8_t alpha) {
    ball_->SetAlpha(alpha);
    const bool wanted = alpha != 0;
    if (wanted == ball_->HasParent()) return;
    if (wanted) {
        AddChild(ball_.get(), 0);
    } else {
        ball_->RemoveFromParent();
    }
}

void SnowBall::ShowMark(int32_t x, int32_t y, int32_t cell) {
    mark_->Show(x, y, cell);
    if (!mark_->HasParent()) AddChild(mark_.get(), 1);
}

SnowBall::~SnowBall() = default;

void SnowBall::Schedule(int64_t startOffset, int32_t travel) {
    timer_.Reset(0, kFlying);
    startOffset_ = startOffset;
    travel_ = travel;
    travelCopy_ = travel;
    const int64_t span = std::max<int64_t>(travel, 1);  // the game always uses 3000
    endX_ = static_cast<int32_t>(gateX_ + (static_cast<int64_t>(gateX_) - startX_) * 1000 / span);
    endY_ = static_cast<int32_t>(gateY_ + (static_cast<int64_t>(gateY_) - startY_) * 1000 / span);
}

int64_t SnowBall::Elapsed() const { return int64_t{ZbMusicPosition()} - startOffset_; }

void SnowBall::Trace(const char* what, int64_t d) const {
    KestTrace().Printf("minigame: judge lane %d time %lld %s d %lld", lane_,
                       static_cast<long long>(startOffset_ + travel_), what, static_cast<long long>(d));
}

void SnowBall::Flight(int64_t t) {
    const int64_t whole = static_cast<int64_t>(travel_) + 1000;
    const float r = static_cast<float>(std::min(std::max<int64_t>(t, 0), whole)) / static_cast<float>(whole);
    ball_->SetPosition(Along(r, startX_, endX_), Along(r, startY_, endY_), 0);
}

void SnowBall::OnFrame() {
    const int32_t state = timer_.GetUserValue();
    const int64_t t = Elapsed();
    if (state == kNew || state == kDone || t < 0) {
        ShowBall(0);
        return;
    }
    if (state == kFading) {
        FadeOut(t);
        return;
    }
    Flight(t);
    const int64_t ramp = travel_ > 1000 ? 1000 : std::max(travel_, 1);
    ShowBall(static_cast<uint8_t>(t < ramp ? 255 * t / ramp : 255));
    if (judged_ == 0) Judge(t);
}

void SnowBall::Judge(int64_t t) {
    const float* at = ball_->GetPosition();
    const int32_t x = static_cast<int32_t>(at[0]), y = static_cast<int32_t>(at[1]);
    const int64_t d = t - travel_;
    if (keys_.get() && keys_->IsHeld(lane_) && !keys_->IsUsed(lane_)) {
        keys_->SetUsed(lane_);
        const int64_t a = std::llabs(d);
        if (a <= 179) {
            const bool best = a <= 49;
            if (best) {
                if (combo_.get() && ++combo_->streak >= 3) {
                    combo_->stock = std::min(combo_->stock + 1, 4);
                    combo_->streak = 0;
                }
            } else if (combo_.get()) {
                combo_->streak = 0;
            }
            if (score_.get()) {
                score_->AddScore(static_cast<int32_t>((180 - a) * 9999));
                score_->AddGauge(best ? 3 : 1);
            }
            ShowMark(x, y, best ? 2 : 1);
            judged_ = best ? 1 : 2;
            kind_ = best ? 2 : 1;
            Trace(best ? "best" : "better", d);
        } else if (d <= -300) {
            Trace("early", d);  // used up with no other effect: the note flies on
            return;
        } else {
            if (combo_.get()) combo_->streak = 0;
            if (score_.get()) score_->AddGauge(-2);
            ShowMark(x, y, 0);
            judged_ = 3;
            kind_ = 0;
            Trace("poor", d);
        }
        timer_.SetUserValue(kFading);
        return;
    }
    if (d > 300) {
        if (combo_.get()) combo_->streak = 0;
        if (score_.get()) score_->AddGauge(-2);
        ShowMark(x, y, 0);
        judged_ = 3;
        kind_ = 0;
        timer_.SetUserValue(kFading);
        Trace("miss", d);
    }
}

void SnowBall::FadeOut(int64_t t) {
    // Poor and missed notes keep flying; best and better stay where they were hit.
    if (judged_ == 3) Flight(t);
    const int64_t d = t - travel_;
    ShowBall(static_cast<uint8_t>(d < 0 ? 255 : d < 1000 ? 255 * (1000 - d) / 1000 : 0));
    if (t > static_cast<int64_t>(travel_) + 1000) timer_.SetUserValue(kDone);
}

void SnowBall::AutoHit() {
    if (timer_.GetUserValue() != kFlying) return;
    const int64_t t = Elapsed();
    if (t < 0) return;
    timer_.SetUserValue(kDone);
    ShowBall(0);
    if (score_.get()) score_->AddGauge(1);
    judged_ = 2;
    kind_ = 1;
    Trace("auto", t - travel_);
}
