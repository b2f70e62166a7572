// The minigame on the demo game's pictures: the flight path through the gates of the demo
// layout, every picture the displays open, the digits shown, the bar's clip and the clear line.
#include <gtest/gtest.h>

#include <string>

#include "audio/music_mng.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "game/game_fixture.h"
#include "minigame/displays.h"
#include "minigame/key_check.h"
#include "minigame/result_numbers.h"
#include "minigame/snow_ball.h"
#include "render/bg.h"
#include "render/bg_mng.h"
#include "sprite/bg_info.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/recording_music.h"
#include "minigame_fixture.h"

namespace {

TEST(MinigameDemo, FlightThroughTheGates) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(game_test::GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    for (const char* name : {"game", "gate", "ball", "result", "score", "d_score", "clearline", "num", "combo",
                             "conbo_spot", "cutin_char", "cutin_bg"})
        EXPECT_NE(KestLoadBg(("pic/parts/game/" + std::string(name) + ".pgx").c_str(), 0).get(), nullptr) << name;
    for (const char* name : {"fp_result", "fp_ranknum"})
        EXPECT_NE(KestLoadBg(("pic/parts/freeplay/" + std::string(name) + ".pgx").c_str(), 0).get(), nullptr) << name;
    // The character's parts and the story's result: cells, and the point each part turns about.
    const struct {
        const char* name;
        int32_t cells;
        bool centre;
    } parts[] = {{"c_bg", 6, false},    {"c_face", 4, true},    {"c_afo", 1, true},  {"c_r_hair", 1, true},
                 {"c_l_hair", 1, true}, {"c_body", 1, true},    {"c_l_leg", 1, false}, {"c_r_leg", 1, false},
                 {"c_trial", 4, false}, {"ret", 2, false}};
    for (const auto& p : parts) {
        ref_ptr<IKBg> picture = KestLoadBg(("pic/parts/game/" + std::string(p.name) + ".pgx").c_str(), 0);
        ASSERT_NE(picture.get(), nullptr) << p.name;
        KestBgInfo info(picture.get());
        EXPECT_EQ(info.GetCellCount(), p.cells) << p.name;
        RECT c{};
        EXPECT_EQ(SUCCEEDED(KestGetBgLayerRect(picture.get(), "%center", 0, &c)), p.centre) << p.name;
    }

    ref_ptr<IKMusicMng> real;
    KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, real);
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck());
    for (int lane : {0, 3}) {
        ref_ptr<SnowBall> note(new SnowBall(lane, keys.get(), nullptr, nullptr, false));
        note->Schedule(10000 - 3000, 3000);
        const int gx = kDemoGateX[lane], gy = kDemoGateY;
        const int ex = gx + (gx - kDemoStartX) / 3, ey = gy + (gy - kDemoStartY) / 3;
        const struct {
            int t;
            int x, y;
        } points[] = {
            {0, kDemoStartX, kDemoStartY},
            {1500, static_cast<int>(0.625f * kDemoStartX + 0.375f * ex), static_cast<int>(0.625f * kDemoStartY + 0.375f * ey)},
            {3000, gx, gy},  // exactly on the gate at the note's time
            {4000, ex, ey},
            {5000, ex, ey},
        };
        for (const auto& p : points) {
            music->position = 7000 + p.t;
            note->OnFrame();
            const float* at = note->GetBall()->GetPosition();
            EXPECT_EQ(static_cast<int>(at[0]), p.x) << lane << " " << p.t;
            EXPECT_EQ(static_cast<int>(at[1]), p.y) << lane << " " << p.t;
        }
    }
    // The ball shows its lane's cell, or cell 6 for a special note (cells are 48 px wide).
    for (bool special : {false, true}) {
        ref_ptr<SnowBall> note(new SnowBall(4, keys.get(), nullptr, nullptr, special));
        RECT r{};
        note->GetBall()->GetSourceRect(&r);
        EXPECT_EQ(r.left / 48, special ? 6 : 4);
    }
    KestRegisterInstance(IID_KestMusicMngInstance, real.get());
}

// A layout whose offsets are not multiples of 3: the end point truncates toward zero (-299 /
// 3 gives -99, so lane 0 ends at x 2), each coordinate truncates, and the ball misses its gate
// by that much at its time. An axis whose start equals its end stays put; the single-precision
// mix of equal ends would drop to 399 at t = 28.
TEST(MinigameDemo, FlightOnALayoutThatIsNotAMultipleOfThree) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(game_test::GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    ref_ptr<IKBg> layout = KestLoadBg("pic/parts/game/game.pgx", 0);
    ASSERT_NE(layout.get(), nullptr);
    auto place = [&](const char* layer, int n, int x, int y) {
        IKCDBDataLongArray* rect = layout->GetInfo()->GetLongArray(
            ("LayerInfo/" + std::string(layer) + "/" + std::to_string(n) + "/rect").c_str());
        rect->SetAt(x, 0);
        rect->SetAt(y, 1);
        rect->SetAt(x + 48, 2);
        rect->SetAt(y + 48, 3);
    };
    place("%sp", 0, 400, 61);
    place("%ep", 0, 101, 482);  // ends at (2, 622)
    place("%ep", 1, 400, 482);  // x equal
    place("%ep", 2, 700, 61);   // y equal; ends at (800, 61)

    ref_ptr<IKMusicMng> real;
    KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, real);
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck());
    const struct {
        int lane, t, x, y;
    } points[] = {
        {0, 0, 400, 61},    {0, 28, 397, 64},   {0, 1500, 250, 271}, {0, 3000, 101, 481},
        {0, 4000, 2, 622},  {0, 5000, 2, 622},  {1, 28, 400, 64},    {1, 3000, 400, 481},
        {1, 4000, 400, 622}, {2, 2, 400, 61},   {2, 28, 402, 61},    {2, 4000, 800, 61},
    };
    for (const auto& p : points) {
        ref_ptr<SnowBall> note(new SnowBall(p.lane, keys.get(), nullptr, nullptr, false));
        note->Schedule(10000 - 3000, 3000);
        music->position = 7000 + p.t;
        note->OnFrame();
        const float* at = note->GetBall()->GetPosition();
        EXPECT_EQ(static_cast<int>(at[0]), p.x) << p.lane << " " << p.t;
        EXPECT_EQ(static_cast<int>(at[1]), p.y) << p.lane << " " << p.t;
    }
    KestRegisterInstance(IID_KestMusicMngInstance, real.get());
}

}  // namespace


namespace {

// The digit a sprite of "num.pgx" shows (its cells are 19 px wide).
int Shown(KestSpriteBg* digit) {
    RECT r{};
    digit->GetSourceRect(&r);
    return r.left / 19;
}

TEST(MinigameDemo, DigitsAndBarOnTheDemoPictures) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(game_test::GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;

    const struct {
        int rank, d0, d1;
    } ranks[] = {{10, 1, 0}, {1, 0, 1}, {7, 0, 7}};
    for (const auto& r : ranks) {
        ref_ptr<RankingNum> row(new RankingNum(r.rank));
        EXPECT_EQ(Shown(row->GetRankDigit(0)), r.d0) << r.rank;
        EXPECT_EQ(Shown(row->GetRankDigit(1)), r.d1) << r.rank;
        row->SetValue(1799820);
        const int value[10] = {0, 0, 0, 1, 7, 9, 9, 8, 2, 0};
        for (int k = 0; k < 10; ++k) EXPECT_EQ(Shown(row->GetValueDigit(k)), value[k]) << k;
    }

    ref_ptr<ZB_ScoreNum> num(new ZB_ScoreNum(1234567890));
    const int digits[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(Shown(num->GetDigit(i)), digits[i]) << i;
        EXPECT_EQ(static_cast<int>(num->GetDigit(i)->GetPosition()[0]), 19 * i);
    }

    // The demo bar is 400 px high: the clip top is 400 - 2 x shown, the clear line at 294.
    ref_ptr<ZB_Score> score(new ZB_Score(51, true));
    EXPECT_EQ(score->GetBarHeight(), 400);
    ASSERT_NE(score->GetBar()->GetClipRect(), nullptr);
    EXPECT_EQ(score->GetBar()->GetClipRect()->top, 400);
    EXPECT_EQ(score->GetBar()->GetClipRect()->right, 30);
    EXPECT_EQ(static_cast<int>(score->GetClearLine()->GetPosition()[0]), -7);
    EXPECT_EQ(static_cast<int>(score->GetClearLine()->GetPosition()[1]), 294);

    // EndingNum: the units digit (rightmost) settles at step 2, the score's last at step 11.
    ref_ptr<EndingNum> ending(new EndingNum());
    ending->SetValues(1234, 5, 67, 999, 1799820);
    EXPECT_EQ(static_cast<int>(ending->GetGroupDigit(0, 0)->GetPosition()[0]),
              static_cast<int>(ending->GetGroupDigit(0, 2)->GetPosition()[0]) + 38);
    EXPECT_EQ(static_cast<int>(ending->GetScoreDigit(0)->GetPosition()[0]),
              static_cast<int>(ending->GetScoreDigit(9)->GetPosition()[0]) + 171);
    ending->Finish();
    const int group0[3] = {4, 3, 2};  // 1234 shows 234
    for (int j = 0; j < 3; ++j) EXPECT_EQ(Shown(ending->GetGroupDigit(0, j)), group0[j]);
    const int score7[10] = {0, 2, 8, 9, 9, 7, 1, 0, 0, 0};
    for (int k = 0; k < 10; ++k) EXPECT_EQ(Shown(ending->GetScoreDigit(k)), score7[k]) << k;
}

// Over time on a hand-moved clock: the bar's clip follows the shown gauge step by step (up,
// then down after a loss), and the result digits roll (t / 50) mod 10 until their place
// settles, one place each 500 ms from the right.
TEST(MinigameDemo, BarClipAndRollingDigitsOverTime) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(game_test::GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    ref_ptr<IKCounter> engineClock;
    KestQueryInstance<IKCounter>(IID_KestCounterInstance, engineClock);
    ref_ptr<minigame_test::Clock> clock(new minigame_test::Clock());
    KestRegisterInstance(IID_KestCounterInstance, clock.get());

    ref_ptr<ZB_Score> score(new ZB_Score(3, false));
    const struct {
        int ms;     // clock advance before the frame
        int loss;   // gauge change before the frame
        int shown;
        int top;    // 400 - 2 x shown
    } steps[] = {
        {60, 0, 0, 400}, {60, 0, 1, 398}, {101, 0, 2, 396}, {100, 0, 2, 396}, {1, 0, 3, 394},
        {200, 0, 3, 394}, {101, -2, 2, 396}, {101, 0, 1, 398}, {101, 0, 1, 398},
    };
    for (const auto& s : steps) {
        clock->time += s.ms;
        if (s.loss) score->AddGauge(s.loss);
        score->OnFrame();
        EXPECT_EQ(score->GetShownGauge(), s.shown) << clock->time;
        const RECT* clip = score->GetBar()->GetClipRect();
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->top, s.top) << clock->time;
        EXPECT_EQ(clip->left, 0);
        EXPECT_EQ(clip->right, 30);
        EXPECT_EQ(clip->bottom, 400);
    }

    ref_ptr<EndingNum> ending(new EndingNum());
    ending->SetValues(1234, 5, 67, 999, 1799820);
    clock->time = 0;
    ending->Start();
    const int groups[4][3] = {{4, 3, 2}, {5, 0, 0}, {7, 6, 0}, {9, 9, 9}};
    const int real[10] = {0, 2, 8, 9, 9, 7, 1, 0, 0, 0};
    const struct {
        int at;       // ms after Start, in 10 ms frames
        int step;     // the step the frame ran in
        int rolling;  // the rolling digit shown by every place not settled
    } frames[] = {{120, 1, 2}, {490, 1, 9}, {830, 2, 6}, {1880, 4, 7}, {4880, 10, 7}, {5330, 11, 6}};
    for (const auto& f : frames) {
        while (clock->time < f.at) {
            clock->time += 10;
            ending->OnFrame();
        }
        ASSERT_EQ(ending->GetStep(), f.step) << f.at;
        for (int g = 0; g < 4; ++g)
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(Shown(ending->GetGroupDigit(g, j)), j > f.step - 2 ? f.rolling : groups[g][j])
                    << f.at << " group " << g << " digit " << j;
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(Shown(ending->GetScoreDigit(k)), k > f.step - 2 ? f.rolling : real[k]) << f.at << " score " << k;
    }
    KestRegisterInstance(IID_KestCounterInstance, engineClock.get());
}

}  // namespace
