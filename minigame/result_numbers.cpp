// The result numbers and the ranking rows.
#include "minigame/result_numbers.h"

#include "minigame/displays.h"

namespace {
constexpr const char* kNum = "pic/parts/game/num.pgx";
constexpr const char* kLayers[4] = {"%best", "%better", "%poor", "%combo"};

// The returned reference lets the caller keep changing the digit's cell and visibility after the
// parent has it as a child.
ref_ptr<KestSpriteBg> Digit(KestSprite* parent, int32_t x, int32_t y, bool visible) {
    ref_ptr<KestSpriteBg> d = ZbPicture(kNum);
    d->SetPosition(x, y, 0);
    d->SetVisible(visible);
    parent->AddChild(d.get(), 0);
    return d;
}
}  // namespace

EndingNum::EndingNum() {
    for (int g = 0; g < 4; ++g) {
        const RECT r = ZbLayerRect("pic/parts/freeplay/fp_result.pgx", kLayers[g], 0);
        // Digit 0 is the units and stands rightmost: j = 0 goes to left + 38, j = 2 to left + 0.
        for (int j = 0; j < 3; ++j) groups_[g].digits[j] = Digit(this, r.left + (2 - j) * 19, r.top, false);
    }
    const RECT r = ZbLayerRect("pic/parts/freeplay/fp_result.pgx", "%score", 0);
    for (int k = 0; k < 10; ++k) scoreDigits_[k] = Digit(this, r.left + 171 - 19 * k, r.top, false);
    // Step 0 keeps OnFrame idle until Start.
    timer_.Reset(0, 0);
}

EndingNum::~EndingNum() = default;

// Only stores the digits; the sprites change when OnFrame or Finish next selects cells. Groups
// fill entries 0 to 11 and the score 12 to 21, so the combo's tens are at 3 * 3 + 1 = 10.
void EndingNum::SetValues(int32_t best, int32_t better, int32_t poor, int32_t maxCombo, int32_t score) {
    const int32_t values[4] = {best, better, poor, maxCombo};
    for (int g = 0; g < 4; ++g) {
        groups_[g].value = values[g];
        for (int j = 0; j < 3; ++j) digits_[3 * g + j] = static_cast<uint16_t>(ZbDigit(values[g], j));
    }
    score_ = score;
    for (int k = 0; k < 10; ++k) digits_[12 + k] = static_cast<uint16_t>(ZbDigit(score, k));
}

void EndingNum::Start() {
    timer_.Reset(0, 1);
    for (Group& g : groups_)
        for (auto& d : g.digits) d->SetVisible(true);
    for (auto& d : scoreDigits_) d->SetVisible(true);
}

// Leaves visibility alone, so digits stay hidden if Start has not run.
void EndingNum::Finish() {
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j) groups_[g].digits[j]->SelectCell(digits_[3 * g + j]);
    for (int k = 0; k < 10; ++k) scoreDigits_[k]->SelectCell(digits_[12 + k]);
    timer_.Reset(0, 12);
}

void EndingNum::OnFrame() {
    const int32_t step = timer_.GetUserValue();
    if (step == 0 || step == 12) return;
    const int32_t t = timer_.GetTime();
    const int32_t rolling = (t / 50) % 10;
    // At step 1 every digit rolls (j > -1); at step 2 the units settle, at step 4 all three group
    // digits, and at step 11 the last score digit.
    for (int g = 0; g < 4; ++g)
        for (int j = 0; j < 3; ++j) groups_[g].digits[j]->SelectCell(j > step - 2 ? rolling : digits_[3 * g + j]);
    for (int k = 0; k < 10; ++k) scoreDigits_[k]->SelectCell(k > step - 2 ? rolling : digits_[12 + k]);
    // The surplus carries over: at t = 620 the next step begins at 120. One frame advances one
    // step at most.
    if (t >= 500) timer_.Reset(t - 500, step + 1);
}

RankingNum::RankingNum(int32_t rank) {
    const RECT r = ZbLayerRect("pic/parts/freeplay/fp_ranknum.pgx", "%rank", 0);
    for (int j = 0; j < 2; ++j) {
        rankDigits_[j] = Digit(this, r.left + 19 * j, r.top, true);
        // Two places hold ranks 0 to 99: rank 7 selects cells 0 and 7.
        rankDigits_[j]->SelectCell(j == 0 ? rank / 10 : rank % 10);
    }
    const RECT v = ZbLayerRect("pic/parts/freeplay/fp_ranknum.pgx", "%Num", 0);
    for (int k = 0; k < 10; ++k) valueDigits_[k] = Digit(this, v.left + 19 * k, v.top, true);
}

RankingNum::~RankingNum() = default;

void RankingNum::SetValue(int32_t value) {
    // Here k counts from the left, unlike EndingNum, hence 9 - k: k = 9 shows the units.
    for (int k = 0; k < 10; ++k) valueDigits_[k]->SelectCell(ZbDigit(value, 9 - k));
}
