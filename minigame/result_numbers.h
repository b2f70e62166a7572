// The result numbers after a game: EndingNum shows the best, better, poor and longest-combo
// counts (three digits each) and the score (ten digits) with rolling digits that settle one
// place each 500 ms from the right; RankingNum shows one row of the free-play ranking.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

class EndingNum : public KestSprite {
public:
    EndingNum();
    ~EndingNum() override;
    void OnFrame() override;

    void SetValues(int32_t best, int32_t better, int32_t poor, int32_t maxCombo, int32_t score);
    // Step 1: every digit shown and rolling.
    void Start();
    // Every digit shows its real value; step 12.
    void Finish();
    int32_t GetStep() const { return timer_.GetUserValue(); }
    // Group g (0 best, 1 better, 2 poor, 3 combo) digit j (0 units); the score's digit k.
    KestSpriteBg* GetGroupDigit(int g, int j) const { return groups_[g].digits[j].get(); }
    KestSpriteBg* GetScoreDigit(int k) const { return scoreDigits_[k].get(); }
    int32_t GetRealGroupDigit(int g, int j) const { return digits_[3 * g + j]; }
    int32_t GetRealScoreDigit(int k) const { return digits_[12 + k]; }

private:
    struct Group {
        ref_ptr<KestSpriteBg> digits[3];
        int32_t value = 0;
    };
    Group groups_[4];
    ref_ptr<KestSpriteBg> scoreDigits_[10];
    int32_t score_ = 0;
    uint16_t digits_[22] = {};
    KestTimeCounter timer_;
};

class RankingNum : public KestSprite {
public:
    explicit RankingNum(int32_t rank);
    ~RankingNum() override;

    void SetValue(int32_t value);
    KestSpriteBg* GetRankDigit(int j) const { return rankDigits_[j].get(); }
    KestSpriteBg* GetValueDigit(int k) const { return valueDigits_[k].get(); }

private:
    ref_ptr<KestSpriteBg> rankDigits_[2];
    ref_ptr<KestSpriteBg> valueDigits_[10];
};
