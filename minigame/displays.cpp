// The gauge bar, the score digits, the stock balls and the judgement marks.
#include "minigame/displays.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "audio/music_mng.h"
#include "core/ease_value.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "game/layer_needs.h"
#include "render/bg_mng.h"
#include "sprite/bg_info.h"

namespace {
// Draws the score, gauge, stock balls and judgement marks as child sprites placed by the layers of
// one layout picture. Callers change only target values (total, gauge, stock); each display's
// OnFrame then moves what is shown towards them, so a change becomes visible on later frames. The
// judgement mark is instead a small state machine on a time counter, started by Show.
constexpr const char* kGamePicture = "pic/parts/game/game.pgx";
constexpr const char* kNumPicture = "pic/parts/game/num.pgx";
}  // namespace

ref_ptr<KestSpriteBg> ZbPicture(const char* name) { return ZbPictureSprite(KestLoadBg(name, 0).get()); }

ref_ptr<KestSpriteBg> ZbPictureSprite(IKBg* picture) {
    ref_ptr<KestSpriteBg> s = KestCreateSpriteBg();
    s->SetBgCell(picture);
    return s;
}

RECT ZbLayerRect(const char* picture, const char* layer, int32_t n) {
    RECT r{0, 0, 0, 0};
    ref_ptr<IKBg> bg = KestLoadBg(picture, 0);
    AvgLogPictureGaps(picture, bg.get());
    // The rectangle is cleared again on failure, so nothing a failed look-up may have written gets
    // through.
    if (bg.get() && FAILED(KestGetBgLayerRect(bg.get(), layer, n, &r))) r = RECT{0, 0, 0, 0};
    return r;
}

int32_t ZbMusicPosition() {
    ref_ptr<IKMusicMng> music;
    if (FAILED(KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, music)) || music.get() == nullptr) return 0;
    return music->GetPosition();
}

// For example, ZbDigit(73917, 3) is 73917 / 1000 = 73, and 73 % 10 = 3.
int32_t ZbDigit(int32_t value, int32_t n) {
    const int64_t power = static_cast<int64_t>(std::pow(10.0, n));
    return static_cast<int32_t>((static_cast<int64_t>(value) / power) % 10);
}

// ---------------------------------------------------------------------------------------------

ZB_ScoreNum::ZB_ScoreNum(int32_t value) : total_(value), shown_(value) {
    for (int i = 0; i < 10; ++i) {
        digits_[i] = ZbPicture(kNumPicture);
        digits_[i]->SetPosition(19 * i, 0, 0);
        AddChild(digits_[i].get(), 0);
    }
    UpdateDigits();
}

ZB_ScoreNum::~ZB_ScoreNum() = default;

void ZB_ScoreNum::UpdateDigits() {
    for (int i = 0; i < 10; ++i) digits_[i]->SelectCell(ZbDigit(shown_, 9 - i));
}

void ZB_ScoreNum::Add(int32_t points) {
    // The sum is taken in 64 bits so that it can pass INT32_MAX before the clamp: 2147483000 +
    // 1000 is stored as 2147483647. Negative points leave the total as it was.
    const int64_t sum = static_cast<int64_t>(total_) + points;
    total_ = static_cast<int32_t>(std::clamp<int64_t>(sum, total_, INT32_MAX));  // the total only grows
}

void ZB_ScoreNum::OnFrame() {
    if (shown_ >= total_) return;
    // A total of 100000 shows 73917 after one frame and 100000 after the second, as the 26083 left
    // is less than a step. Comparing the remainder first keeps the addition from overflowing near
    // INT32_MAX.
    shown_ = total_ - shown_ < kRollStep ? total_ : shown_ + kRollStep;
    UpdateDigits();
}

// ---------------------------------------------------------------------------------------------

ZB_Score::ZB_Score(int32_t gauge, bool digitsVisible) : gauge_(gauge) {
    bar_ = ZbPicture("pic/parts/game/score.pgx");
    AddChild(bar_.get(), 10);
    back_ = ZbPicture("pic/parts/game/d_score.pgx");
    AddChild(back_.get(), 0);
    const RECT bar = ZbLayerRect(kGamePicture, "%score", 0);
    barWidth_ = bar.right - bar.left;
    barHeight_ = bar.bottom - bar.top;
    ClipBar();
    clearLine_ = ZbPicture("pic/parts/game/clearline.pgx");
    // The line marks a gauge of 50 out of 200, raised by 6 px: with a bar 400 px high, y is 400 -
    // 100 - 6 = 294.
    clearLine_->SetPosition(-7, static_cast<int32_t>(barHeight_ - barHeight_ / 200.0 * 50 - 6), 0);
    AddChild(clearLine_.get(), 20);
    step_.Reset();
    digits_ = new ZB_ScoreNum(0);
    const RECT num = ZbLayerRect(kGamePicture, "%num", 0);
    digits_->SetPosition(num.left, num.top, 0);
    digits_->SetVisible(digitsVisible);
}

ZB_Score::~ZB_Score() = default;

// Does nothing without a root; the parent check keeps a second attachment from adding the digits
// twice.
void ZB_Score::OnAttachedToRoot() {
    // The digits are the root job's own child, beside the display rather than under it.
    if (KestRootJob* root = GetRoot(); root && !digits_->HasParent()) root->AddChild(digits_.get(), 30);
}

void ZB_Score::ClipBar() {
    // The clip's top falls as the gauge rises: at height 400, a shown gauge of 50 gives top 300
    // and leaves the lowest 100 px. Dividing by 200.0 keeps the fraction for heights that are not
    // multiples of 200.
    const RECT clip{0, static_cast<int32_t>(barHeight_ - barHeight_ / 200.0 * shown_), barWidth_, barHeight_};
    bar_->SetClipRect(&clip);
}

void ZB_Score::AddGauge(int32_t delta) {
    gauge_ = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(gauge_) + delta, 0, kZbGaugeMax));
}

void ZB_Score::AddScore(int32_t points) { digits_->Add(points); }

void ZB_Score::OnFrame() {
    // The counter restarts from zero, so a long frame still moves the bar by one unit; filling it
    // from 0 to 200 takes more than 20 seconds.
    if (step_.GetTime() <= 100) return;
    step_.Reset();
    if (shown_ < gauge_) ++shown_;
    else if (shown_ > gauge_) --shown_;
    ClipBar();
}

// ---------------------------------------------------------------------------------------------

ZB_ComboBall::ZB_ComboBall() {
    for (int i = 0; i < 4; ++i) {
        balls_[i] = ZbPicture("pic/parts/game/combo.pgx");
        balls_[i]->SelectCell(i);
        balls_[i]->SetVisible(false);
        const RECT r = ZbLayerRect(kGamePicture, "%combo", i);
        balls_[i]->SetPosition(r.left, r.top, 0);
        AddChild(balls_[i].get(), 50);
    }
    spot_ = ZbPicture("pic/parts/game/conbo_spot.pgx");
    const RECT r = ZbLayerRect(kGamePicture, "%combo_spot", 0);
    spot_->SetPosition(r.left, r.top, 0);
    AddChild(spot_.get(), 49);
}

ZB_ComboBall::~ZB_ComboBall() = default;

void ZB_ComboBall::OnFrame() {
    // Stock is polled every frame, so whoever changes it need not touch the sprites: a stock of 2
    // shows balls 0 and 1.
    for (int i = 0; i < 4; ++i) balls_[i]->SetVisible(i < stock);
}

// ---------------------------------------------------------------------------------------------

ZB_Result::ZB_Result() : ZB_Result(KestLoadBg("pic/parts/game/result.pgx", 0).get()) {}

ZB_Result::ZB_Result(IKBg* marks) {
    mark_ = ZbPictureSprite(marks);
    mark_->SetVisible(false);
    mark_->SetAlpha(0);
    AddChild(mark_.get(), 500);
    timer_.Reset(0, 0);
}

ZB_Result::~ZB_Result() = default;

void ZB_Result::Show(int32_t x, int32_t y, int32_t cell) {
    mark_->SetPosition(x, y, 0);
    mark_->SetVisible(true);
    mark_->SelectCell(cell);
    x_ = x;
    y_ = y;
    timer_.Reset(0, 1);
}

// State 0 waits for Show, 1 fades in, 2 fades out and 3 is finished.
void ZB_Result::OnFrame() {
    const int32_t state = timer_.GetUserValue();
    const int32_t t = timer_.GetTime();
    if (t < 0 || state == 0 || state == 3) return;
    const int32_t y = KestEaseValue<int32_t>(0, 200, t, y_, y_ + 5);
    mark_->SetPosition(x_, y, 0);
    if (state == 1) {
        mark_->SetAlpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, 200, t, 0, 255)));
        if (t >= 200) {
            // The second sink starts where the first ended: a mark shown at y 100 reaches 105,
            // then 110.
            y_ = y;
            timer_.Reset(0, 2);
        }
    } else {
        mark_->SetAlpha(static_cast<uint8_t>(KestEaseValue<int32_t>(0, 200, t, 255, 0)));
        if (t >= 200) {
            timer_.Reset(0, 3);
            mark_->SetVisible(false);
            // This stays the last step: if the parent held the last reference, the object is gone
            // afterwards and no member may be touched.
            RemoveFromParent();
        }
    }
}
