// After the play loop: modes 1 and 2 wait for the gauge display after the music, mode 0 does
// not; the result's score is the score digits' total, not the value still rolling; the press
// that finishes the result numbers does not end the ranking; the ranking rows slide in from
// both sides.
#include <gtest/gtest.h>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "minigame/minigame.h"
#include "platform/headless.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

TEST_F(MinigameRun, AfterTheMusicModesOneAndTwoWaitForTheGaugeDisplay) {
    // Song 151 has no notes. Modes 1 and 2: 1500 ms into its 2000 ms the gauge jumps from 51
    // to 111, which the display reaches one step per 100 ms, about 4.5 s after the music.
    // Mode 0 (whose gauge display is not shown) ends with the music.
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    ASSERT_NE(music, nullptr);
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        events.clear();
        bool raised = false;
        int64_t musicEnd = -1, gameEnd = -1;
        int shownAtEnd = -1;
        app->hook = [&] {
            if (Starting("notes").empty()) return;
            ZB_Score* score = Score();
            if (!raised && score != nullptr && music->GetPosition() >= 1500) {
                score->AddGauge(60);
                raised = true;
            }
            if (musicEnd < 0 && !music->IsPlaying()) musicEnd = kp::headless::Now();
            if (gameEnd < 0 && !Starting("end ").empty()) {
                gameEnd = kp::headless::Now();
                if (score != nullptr) shownAtEnd = score->GetShownGauge();
            }
        };
        PressesFrom(0, 40000);
        AvgRunMinigame(mode, kNoNotesSong, mode == 0 ? 5132 : 5131, true, true, 0);
        app->hook = nullptr;
        ASSERT_GE(musicEnd, 0);
        ASSERT_GE(gameEnd, 0);
        if (mode == 0) {
            EXPECT_EQ(Starting("end "), (std::vector<std::string>{"end music gauge 51"}));
            EXPECT_LT(gameEnd - musicEnd, 100);
        } else {
            EXPECT_TRUE(raised);
            EXPECT_EQ(Starting("end "), (std::vector<std::string>{"end music gauge 111"}));
            EXPECT_GE(gameEnd - musicEnd, 3000);
            EXPECT_EQ(shownAtEnd, 111);
        }
    }
}

TEST_F(MinigameRun, TheResultCountsTheDigitsTotalAndTheRankingWaitsForAFreshPress) {
    // A billion points come in as the game ends: the digits are still rolling towards them
    // when the result is counted. One press 300 ms into the result numbers finishes them; the
    // ranking stays until the next press, 3 s later. (Presses an earlier game left in the
    // input script are let pass first.)
    while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
    int32_t shownAtResult = -1, totalAtResult = -1;
    bool added = false, scripted = false;
    int64_t rankingShown = -1, rankingGone = -1, firstZero = -1;
    std::vector<std::vector<std::pair<int, int>>> samples;  // rows' (x, y) per frame
    app->hook = [&] {
        ZB_Score* score = Score();
        if (!added && score != nullptr && !Starting("end ").empty()) {
            score->GetScoreNum()->Add(1000000000);
            added = true;
        }
        if (!scripted && !Starting("result").empty()) {
            scripted = true;
            for (ZB_ScoreNum* digits : RootChildren<ZB_ScoreNum>(root)) {
                shownAtResult = digits->GetShown();
                totalAtResult = digits->GetTotal();
            }
            Script({{300, "key 32 down"}, {350, "key 32 up"}, {3300, "key 32 down"}, {3350, "key 32 up"}});
        }
        const std::vector<RankingNum*> rows = RootChildren<RankingNum>(root);
        if (!rows.empty()) {
            if (rankingShown < 0) rankingShown = kp::headless::Now();
            std::vector<std::pair<int, int>> at;
            for (RankingNum* row : rows) at.emplace_back(static_cast<int>(row->GetPosition()[0]), static_cast<int>(row->GetPosition()[1]));
            if (firstZero < 0 && at.front().first == 0) firstZero = kp::headless::Now();
            samples.push_back(at);
        } else if (rankingShown >= 0 && rankingGone < 0) {
            rankingGone = kp::headless::Now();
        }
    };
    AvgRunMinigame(1, kFixtureSong, 5131, true, true, 0);
    app->hook = nullptr;
    ASSERT_TRUE(added);
    EXPECT_EQ(totalAtResult, 1000000000);
    EXPECT_LT(shownAtResult, totalAtResult);
    EXPECT_TRUE(Saw("result best 0 better 0 poor 2 combo 0 score 1000000000")) << ::testing::PrintToString(events);
    EXPECT_TRUE(Saw("ranking 150 1000000000 0 0 0 0 0 0 0 0 0"));
    EXPECT_EQ(player->GetGlobalNode()->FindLong("ranking/150/0")->Get(), 1000000000);

    // The ranking lasted until the second press, not the first.
    ASSERT_GE(rankingShown, 0);
    ASSERT_GE(rankingGone, 0);
    EXPECT_GE(rankingGone - rankingShown, 2000);
    // Rows k at y 50 + 50k, the even ones from x 800 and the odd ones from -800, at 0 after
    // 1000 ms, never moving back.
    ASSERT_GE(samples.size(), 2u);
    EXPECT_EQ(samples.front().front().first, 800);
    int previous = 801;
    for (const auto& at : samples) {
        ASSERT_EQ(at.size(), 10u);
        for (int k = 0; k < 10; ++k) {
            EXPECT_EQ(at[k].second, 50 + 50 * k);
            EXPECT_EQ(at[k].first, k % 2 == 0 ? at[0].first : -at[0].first);
        }
        EXPECT_LE(at[0].first, previous);
        previous = at[0].first;
    }
    EXPECT_EQ(previous, 0);
    EXPECT_GE(firstZero - rankingShown, 1000 - 40);
    EXPECT_LE(firstZero - rankingShown, 1000 + 40);
}

}  // namespace
