// The judgement of a note on the music position: the windows, points, gauge, streak, stock,
// the early press that is used up, the miss, and which of two notes takes a press.
#include <gtest/gtest.h>

#include <string>

#include "minigame_fixture.h"
#include "platform/dialog.h"

namespace {

using minigame_test::MinigameTest;

constexpr uint32_t kLane1 = 51;  // the default key of lane 1
constexpr int64_t kTime = 10000;

// The limits differ at 300 ms: a press 300 late is still poor (judged 3), while one 300 early gets
// no judgement and leaves the note in state 1. Points are (180 - |d|) x 9999 up to 179 ms, so d 49
// gives 131 x 9999, d 179 gives 9999 and d 180 gives 0.
TEST_F(MinigameTest, PressWindows) {
    const struct {
        int d;
        int judged;
        int kind;
        int points;
        int gauge;  // change
        int state;
    } cases[] = {
        {0, 1, 2, 180 * 9999, 3, 2},   {-49, 1, 2, 131 * 9999, 3, 2}, {49, 1, 2, 131 * 9999, 3, 2},
        {-50, 2, 1, 130 * 9999, 1, 2}, {50, 2, 1, 130 * 9999, 1, 2},  {-179, 2, 1, 9999, 1, 2},
        {179, 2, 1, 9999, 1, 2},       {-180, 3, 0, 0, -2, 2},        {180, 3, 0, 0, -2, 2},
        {-299, 3, 0, 0, -2, 2},        {300, 3, 0, 0, -2, 2},         {-300, 0, 0, 0, 0, 1},
        {-2500, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        ref_ptr<SnowBall> note = Note(1, kTime);
        // A note sets off 3000 ms before its time, here at 7000, so even the press at d -2500
        // finds it under way.
        Frame(static_cast<int32_t>(kTime - 3000));  // set off, no press
        // Score and gauge carry over from case to case, so each case compares with the values just
        // before its press.
        const int gauge = score->GetGauge(), total = score->GetScoreNum()->GetTotal();
        Frame(static_cast<int32_t>(kTime + c.d), {kLane1});
        EXPECT_EQ(note->GetJudged(), c.judged) << c.d;
        EXPECT_EQ(note->GetKind(), c.kind) << c.d;
        EXPECT_EQ(score->GetScoreNum()->GetTotal() - total, c.points) << c.d;
        EXPECT_EQ(score->GetGauge() - gauge, c.gauge) << c.d;
        EXPECT_EQ(note->GetState(), c.state) << c.d;
        EXPECT_EQ(note->GetMark()->GetState(), c.judged ? 1 : 0) << c.d;
        EXPECT_TRUE(keys->IsUsed(1)) << c.d;  // every press is used, the early one included
        Frame(static_cast<int32_t>(kTime + c.d));  // release
        // An early case leaves its note unjudged. If it stayed, it would share lane 1 and the time
        // 10000 with the next case's note and could take that press.
        note->RemoveFromParent();
        Frame(static_cast<int32_t>(kTime + c.d));
    }
}

TEST_F(MinigameTest, EarlyPressThenLaterPressAndMiss) {
    ref_ptr<SnowBall> early = Note(1, kTime);
    ref_ptr<SnowBall> missed = Note(2, kTime);
    Frame(kTime - 300, {kLane1});
    EXPECT_EQ(early->GetJudged(), 0);
    // A fresh press at d -200 would be poor, so a hold that counted would show here as judged 3.
    Frame(kTime - 200, {kLane1});  // still held: no fresh press
    EXPECT_EQ(early->GetJudged(), 0);
    // The release is what lets the press at d 0 count as a new one.
    Frame(kTime - 100);
    Frame(kTime, {kLane1});
    EXPECT_EQ(early->GetJudged(), 1);
    // Lane 2, never pressed: the miss comes in the first frame more than 300 ms late.
    Frame(kTime + 300);
    EXPECT_EQ(missed->GetJudged(), 0);
    // Read after the best on lane 1, so the change of -2 below is the miss alone.
    const int gauge = score->GetGauge();
    Frame(kTime + 301);
    EXPECT_EQ(missed->GetJudged(), 3);
    EXPECT_EQ(missed->GetKind(), 0);
    EXPECT_EQ(missed->GetState(), SnowBall::kFading);
    EXPECT_EQ(score->GetGauge() - gauge, -2);
    // The best on lane 1 had brought the streak to 1; a miss in another lane clears it, as the
    // lanes share one streak.
    EXPECT_EQ(combo->streak, 0);
}

// The third best in a row turns the streak into one stock and sets it back to 0: d 0, 10, -10 give
// 1/0, 2/0, 0/1. Stock stops at 4 while the streak goes on cycling. A better (60) or a poor (200,
// -250) clears the streak and keeps the stock.
TEST_F(MinigameTest, StreakAndStock) {
    // Each row: the d of one press, then the streak and stock after it.
    const struct {
        int d;
        int streak;
        int stock;
    } presses[] = {{0, 1, 0},  {10, 2, 0},  {-10, 0, 1}, {0, 1, 1},   {60, 0, 1},  {0, 1, 1},  {0, 2, 1},
                   {0, 0, 2},  {0, 1, 2},   {0, 2, 2},   {0, 0, 3},   {0, 1, 3},   {0, 2, 3},  {0, 0, 4},
                   {0, 1, 4},  {0, 2, 4},   {0, 0, 4},   {0, 1, 4},   {200, 0, 4}, {0, 1, 4},  {-250, 0, 4}};
    int64_t time = kTime;
    for (const auto& p : presses) {
        ref_ptr<SnowBall> note = Note(1, time);
        // No key is given here, so this frame also releases the previous row's press.
        Frame(static_cast<int32_t>(time - 3000));
        Frame(static_cast<int32_t>(time + p.d), {kLane1});
        EXPECT_EQ(combo->streak, p.streak) << time;
        EXPECT_EQ(combo->stock, p.stock) << time;
        note->RemoveFromParent();
        // The next note sets off 2000 ms after this one's time, well past the latest press in the
        // table (200 ms late), so the flights do not overlap.
        time += 5000;
    }
    // A miss resets the streak as well.
    ref_ptr<SnowBall> note = Note(1, time);
    Frame(static_cast<int32_t>(time - 3000));
    Frame(static_cast<int32_t>(time), {kLane1});
    EXPECT_EQ(combo->streak, 1);
    ref_ptr<SnowBall> missed = Note(1, time + 1000);
    // The one frame run after this note is made is already 301 ms late, and the miss must still be
    // judged in it.
    Frame(static_cast<int32_t>(time + 1000 + 301));
    EXPECT_EQ(missed->GetJudged(), 3);
    EXPECT_EQ(combo->streak, 0);
}

TEST_F(MinigameTest, FirstNoteOfTheLaneTakesThePress) {
    ref_ptr<SnowBall> first = Note(1, kTime);
    ref_ptr<SnowBall> second = Note(1, kTime + 100);
    Frame(kTime - 1000);
    // The press is 20 ms late for the first note and 80 ms early for the second, so it lies inside
    // the windows of both.
    Frame(kTime + 20, {kLane1});
    EXPECT_EQ(first->GetJudged(), 1);
    EXPECT_EQ(second->GetJudged(), 0);
    Frame(kTime + 60, {kLane1});
    EXPECT_EQ(second->GetJudged(), 0);  // the hold gives no second press
    Frame(kTime + 70);
    Frame(kTime + 100, {kLane1});
    EXPECT_EQ(second->GetJudged(), 1);
}

TEST_F(MinigameTest, AutoHitClearsOnlyFlyingNotes) {
    ref_ptr<SnowBall> flying = Note(0, kTime);
    ref_ptr<SnowBall> waiting = Note(1, kTime + 5000);  // sets off at kTime + 2000
    ref_ptr<SnowBall> judged = Note(2, kTime);
    // At 7010 the two notes due at 10000 have set off; the one due at 15000 has not.
    Frame(kTime - 2990);
    Frame(kTime, {99});
    ASSERT_EQ(judged->GetJudged(), 1);
    // Read after the best on lane 2, so the checks below see what AutoHit alone changes.
    const int gauge = score->GetGauge(), total = score->GetScoreNum()->GetTotal(), streak = combo->streak;
    for (SnowBall* n : {flying.get(), waiting.get(), judged.get()}) n->AutoHit();
    EXPECT_EQ(flying->GetState(), SnowBall::kDone);
    EXPECT_EQ(flying->GetBall()->GetAlpha(), 0);
    // An auto hit gives the judgement, kind and gauge change of a better, but no points, no mark
    // and no reset of the streak.
    EXPECT_EQ(flying->GetJudged(), 2);
    EXPECT_EQ(flying->GetKind(), 1);
    EXPECT_EQ(flying->GetMark()->GetState(), 0);
    // A note that has not set off already reports kFlying, so this check shows that AutoHit left
    // it alone, not that it is in the air.
    EXPECT_EQ(waiting->GetState(), SnowBall::kFlying);
    EXPECT_EQ(waiting->GetJudged(), 0);
    EXPECT_EQ(judged->GetState(), SnowBall::kFading);
    EXPECT_EQ(judged->GetKind(), 2);
    EXPECT_EQ(score->GetGauge() - gauge, 1);
    EXPECT_EQ(score->GetScoreNum()->GetTotal(), total);
    EXPECT_EQ(combo->streak, streak);
}

TEST_F(MinigameTest, EachJudgementWritesOneTraceLine) {
    // The judge lines go to stderr as debug output, so it must be on before the frames run; it is
    // switched off again below for the tests that follow.
    kp::SetDebugOutputEnabled(true);
    testing::internal::CaptureStderr();
    ref_ptr<SnowBall> a = Note(1, kTime);
    ref_ptr<SnowBall> b = Note(2, kTime);
    ref_ptr<SnowBall> c = Note(0, kTime);
    Frame(kTime - 400, {kLane1});  // early: used up
    Frame(kTime - 390);
    Frame(kTime + 60, {kLane1});   // better
    // No press is involved, so the d in the auto line is that of the last frame: 10060 - 10000 =
    // 60.
    c->AutoHit();                  // auto, still flying
    Frame(kTime + 301);            // lane 2 misses
    const std::string err = testing::internal::GetCapturedStderr();
    kp::SetDebugOutputEnabled(false);
    for (const char* line : {"minigame: judge lane 1 time 10000 early d -400", "minigame: judge lane 1 time 10000 better d 60",
                             "minigame: judge lane 0 time 10000 auto d 60", "minigame: judge lane 2 time 10000 miss d 301"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err;
}

}  // namespace
