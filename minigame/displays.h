// The displays of a minigame that the notes change: the gauge bar with the score digits
// (ZB_Score, ZB_ScoreNum), the combo streak and the stock of balls (ZB_ComboBall), and the
// judgement mark of one note (ZB_Result). Each picture is a child picture sprite.
//
// Sums driven by the chart are saturated: the score total stops at 2147483647 (more than 1193
// best notes would pass it), and nothing else changes for totals in range.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

inline constexpr int32_t kZbGaugeMax = 200;

// Ten digits of "pic/parts/game/num.pgx" 19 px apart, rolling towards the total.
class ZB_ScoreNum : public KestSprite {
public:
    explicit ZB_ScoreNum(int32_t value);
    ~ZB_ScoreNum() override;
    void OnFrame() override;

    // Digit sprite i shows (shown / 10^(9 - i)) mod 10: ten digits with leading zeros.
    void UpdateDigits();
    // Adds to the total (saturating); the shown value rolls towards it.
    void Add(int32_t points);
    int32_t GetTotal() const { return total_; }
    int32_t GetShown() const { return shown_; }
    KestSpriteBg* GetDigit(int i) const { return digits_[i].get(); }

    static constexpr int32_t kRollStep = 73917;

private:
    ref_ptr<KestSpriteBg> digits_[10];
    int32_t total_;
    int32_t shown_;
};

// The gauge (0..200) drawn as a bar that fills from the bottom, one unit per 100 ms towards
// the gauge; its score digits live on the root job (order 30) once it is attached.
class ZB_Score : public KestSprite {
public:
    ZB_Score(int32_t gauge, bool digitsVisible);
    ~ZB_Score() override;
    void OnFrame() override;
    void OnAttachedToRoot() override;

    void AddGauge(int32_t delta);
    void AddScore(int32_t points);
    int32_t GetGauge() const { return gauge_; }
    int32_t GetShownGauge() const { return shown_; }
    ZB_ScoreNum* GetScoreNum() const { return digits_.get(); }
    KestSpriteBg* GetBar() const { return bar_.get(); }
    KestSpriteBg* GetClearLine() const { return clearLine_.get(); }
    int32_t GetBarHeight() const { return barHeight_; }

private:
    void ClipBar();

    int32_t gauge_;
    int32_t shown_ = 0;
    int32_t barWidth_ = 0;
    int32_t barHeight_ = 0;
    ref_ptr<KestSpriteBg> bar_;
    ref_ptr<KestSpriteBg> back_;
    ref_ptr<KestSpriteBg> clearLine_;
    KestTimeCounter step_;
    ref_ptr<ZB_ScoreNum> digits_;
};

// The combo streak (bests in a row) and the stock of up to four balls.
class ZB_ComboBall : public KestSprite {
public:
    ZB_ComboBall();
    ~ZB_ComboBall() override;
    void OnFrame() override;

    int32_t stock = 0;   // 0..4
    int32_t streak = 0;  // bests in a row

    KestSpriteBg* GetBall(int i) const { return balls_[i].get(); }

private:
    ref_ptr<KestSpriteBg> balls_[4];
    ref_ptr<KestSpriteBg> spot_;
};

// The judgement mark of one note: it sinks 5 px while fading in over 200 ms, sinks 5 px more
// while fading out over 200 ms, then leaves its parent. Shown once.
class ZB_Result : public KestSprite {
public:
    // The marks of "pic/parts/game/result.pgx"; the second form shows an already loaded
    // picture (the notes of a chart share one).
    ZB_Result();
    explicit ZB_Result(IKBg* marks);
    ~ZB_Result() override;
    void OnFrame() override;

    // Cell 0 poor or miss, 1 better, 2 best.
    void Show(int32_t x, int32_t y, int32_t cell);
    int32_t GetState() const { return timer_.GetUserValue(); }
    KestSpriteBg* GetMark() const { return mark_.get(); }

private:
    ref_ptr<KestSpriteBg> mark_;
    KestTimeCounter timer_;
    int32_t y_ = 0;
    int32_t x_ = 0;
};

// The cut-in played when a stock ball is used: zoom in 500 ms, hold 700 ms, zoom out 500 ms,
// the frame time beyond each state carried into the next. The game starts it (Start) and
// clears the flying notes while it is active.
class ZB_Cutin : public KestSprite {
public:
    enum : int32_t { kIdle = 0, kZoomIn = 1, kHold = 2, kZoomOut = 3 };

    ZB_Cutin();
    ~ZB_Cutin() override;
    void OnFrame() override;

    // active = true, timer (0, zoom in).
    void Start();
    bool IsActive() const { return active_; }
    int32_t GetState() const { return timer_.GetUserValue(); }
    KestSpriteBg* GetCharacter() const { return character_.get(); }
    KestSpriteBg* GetBack() const { return back_.get(); }
    float GetScale() const { return scale_; }

private:
    void Scale(float s);

    ref_ptr<KestSpriteBg> character_;
    ref_ptr<KestSpriteBg> back_;
    bool active_ = false;
    KestTimeCounter timer_;
    float scale_ = 0.0f;
};

// Shared by the displays: a child picture sprite showing a picture by name (cell 0), and a
// layer's rectangle zeroed first, so a missing layer reads {0, 0, 0, 0}.
ref_ptr<KestSpriteBg> ZbPicture(const char* name);
ref_ptr<KestSpriteBg> ZbPictureSprite(IKBg* picture);
RECT ZbLayerRect(const char* picture, const char* layer, int32_t n);
// The play position of the published music manager in ms (0 without one): the clock of the
// notes and of the staff roll.
int32_t ZbMusicPosition();
// (value / 10^n) mod 10 with 10^n taken as pow(10.0, n) truncated.
int32_t ZbDigit(int32_t value, int32_t n);
