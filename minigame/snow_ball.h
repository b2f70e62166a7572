// The notes of the minigame and the chart loader that makes them.
//
// A SnowBall is one note: a ball that sets off 3000 ms before its time from the common start
// point ("%sp" 0 of "pic/parts/game/game.pgx"), flies in a straight line through the gate of
// its lane ("%ep" <lane>), reaching it exactly at its time on the music's play position, and
// judges the first fresh press of its lane key. The judgement changes the gauge, the score,
// the streak and the stock, and shows a mark. Note arithmetic is 64-bit, so chart times near
// the 32-bit limits cannot overflow.
//
//   std::vector<ref_ptr<SnowBall>> notes = AvgReadScoreFile("score/song_h.zbs", keys, score, combo);
//   for (auto& n : notes) root->AddChild(n.get(), 25);
#pragma once
#include <cstdint>
#include <vector>

#include "core/counter.h"
#include "minigame/displays.h"
#include "minigame/key_check.h"
#include "sprite/sprite_base.h"
#include "sprite/sprite_bg.h"

// What every note of a chart shares, read once for the chart rather than once per note: the
// ball and mark pictures, the start point ("%sp" 0) and the six gates ("%ep" <lane>) of
// "pic/parts/game/game.pgx" (a missing layer reads {0, 0}).
struct ZbNoteParts {
    ref_ptr<IKBg> ball;
    ref_ptr<IKBg> marks;
    POINT start{0, 0};
    POINT gates[kZbLanes] = {};
};
ZbNoteParts ZbLoadNoteParts();

class SnowBall : public KestSprite {
public:
    // Note states (the timer's user value).
    enum : int32_t { kNew = 0, kFlying = 1, kFading = 2, kDone = 3 };

    SnowBall(int32_t lane, ZB_KeyCheck* keys, ZB_Score* score, ZB_ComboBall* combo, bool special);
    SnowBall(const ZbNoteParts& parts, int32_t lane, ZB_KeyCheck* keys, ZB_Score* score, ZB_ComboBall* combo,
             bool special);
    ~SnowBall() override;
    void OnFrame() override;

    // State 1; the note sets off at the music position startOffset and reaches its gate after
    // travel ms. Also works out the end point 1000 ms beyond the gate.
    void Schedule(int64_t startOffset, int32_t travel);
    // The cut-in's clear: a note in flight is done at once and counts as better (gauge +1).
    void AutoHit();

    int32_t GetState() const { return timer_.GetUserValue(); }
    int32_t GetLane() const { return lane_; }
    int32_t GetJudged() const { return judged_; }
    int32_t GetKind() const { return kind_; }
    KestSpriteBg* GetBall() const { return ball_.get(); }
    ZB_Result* GetMark() const { return mark_.get(); }

private:
    int64_t Elapsed() const;  // t: music position - start offset
    void Flight(int64_t t);
    void FadeOut(int64_t t);
    void Judge(int64_t t);
    void Trace(const char* what, int64_t d) const;
    // The ball's alpha; the ball is the note's child exactly while it is not 0.
    void ShowBall(uint8_t alpha);
    // Shows the judgement mark, which joins the note until its fade ends.
    void ShowMark(int32_t x, int32_t y, int32_t cell);

    ref_ptr<KestSpriteBg> ball_;
    int32_t lane_;
    int32_t travel_ = 3000;
    ref_ptr<ZB_KeyCheck> keys_;
    KestTimeCounter timer_;
    int32_t gateX_ = 0, gateY_ = 0;
    int32_t startX_ = 0, startY_ = 0;
    int32_t judged_ = 0;
    int64_t startOffset_ = 0;
    int32_t travelCopy_ = 3000;
    ref_ptr<ZB_Score> score_;
    ref_ptr<ZB_ComboBall> combo_;
    ref_ptr<ZB_Result> mark_;
    int32_t kind_ = 0;
    int32_t endX_ = 0, endY_ = 0;
};

// Reads a chart through the stream manager and makes its notes in record order, each
// scheduled at (time - 3000, 3000). A chart that cannot be opened shows the warning box; a
// wrong magic or a short header gives no notes and no message; records whose key names no
// lane are skipped with one log line per chart.
std::vector<ref_ptr<SnowBall>> AvgReadScoreFile(const char* path, ZB_KeyCheck* keys, ZB_Score* score,
                                                ZB_ComboBall* combo);
// The notes of records already read (skipped keys left out), as AvgReadScoreFile makes them.
struct KestChartRecords;
std::vector<ref_ptr<SnowBall>> KestMakeChartNotes(const KestChartRecords& chart, ZB_KeyCheck* keys, ZB_Score* score,
                                                  ZB_ComboBall* combo);
