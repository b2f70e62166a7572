// AvgRunMinigame on the game set-up: what each mode builds, the end conditions and the moods,
// the stock, the story's result, the failures of the song entry, and that nothing of a game
// is left in the root job a frame after it returns.
#include <gtest/gtest.h>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "minigame/minigame.h"
#include "minigame/minigame_result.h"
#include "tests/minigame/run_fixture.h"
#include "minigame/chart_records.h"
#include "tools/common/chart_keys.h"
#include "tools/common/demo_minigame.h"

using namespace minigame_run_test;

namespace {

TEST_F(MinigameRun, EachModeBuildsItsObjects) {
    const struct {
        int mode;
        bool option;
        const char* layout;  // with the fixture's two notes, once they are added
        int fieldCell;
    } cases[] = {
        {0, true, "0 keys|19 picture|20 picture|20 skip|23 gate x6|25 staff|25 note x2|400 cutin", 1},
        {0, false, "0 keys|19 picture|20 picture|23 gate x6|25 staff|25 note x2|400 cutin", 1},
        {1, true, "0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|25 note x2|30 digits|400 cutin", 0},
        {1, false, "0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 score|25 note x2|30 digits|400 cutin", 0},
        {2, true, "0 keys|19 picture|20 picture|20 dancer|23 gate x6|24 combo|24 score|25 note x2|30 digits|400 cutin", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " option " + std::to_string(c.option));
        events.clear();
        std::string layout;
        int fieldCell = -1, dancerX = -1, dancerY = -1;
        bool backgroundShown = false;
        app->hook = [&] {
            if (!layout.empty() || events.empty() || events.back().rfind("notes", 0) != 0) return;
            layout = RootLayout(root);
            auto pictures = RootChildren<KestSpriteBg>(root);
            for (KestSpriteBg* p : pictures) {
                if (p->GetOrder() == 20) fieldCell = Cell(p, 800);
                if (p->GetOrder() == 19) {
                    RECT r{};
                    p->GetSourceRect(&r);
                    backgroundShown = r.right - r.left == 800;
                }
            }
            for (ZBC_Main* d : RootChildren<ZBC_Main>(root)) {
                dancerX = static_cast<int>(d->GetPosition()[0]);
                dancerY = static_cast<int>(d->GetPosition()[1]);
            }
        };
        PressesFrom(0);
        AvgRunMinigame(c.mode, kFixtureSong, c.mode == 0 ? 5132 : 5131, true, c.option, 0);
        app->hook = nullptr;
        EXPECT_EQ(layout, c.layout);
        EXPECT_EQ(fieldCell, c.fieldCell);
        EXPECT_TRUE(backgroundShown);
        if (c.mode != 0) {
            EXPECT_EQ(dancerX, kDemoDancerX);
            EXPECT_EQ(dancerY, kDemoDancerY);
        }
        EXPECT_EQ(events.front(), "start mode " + std::to_string(c.mode) + " song 150 bg " +
                                      (c.mode == 0 ? "5132" : "5131") + " hard 1 option " + (c.option ? "1" : "0"));
        KestRunFrame();
        EXPECT_EQ(RootLayout(root), "") << "left in the tree a frame after the return";
    }
}

TEST_F(MinigameRun, AFaultySongEntryEndsTheGameAtOnce) {
    Song(160, "fx.wav", nullptr);  // no chart name
    Song(161, nullptr, "fx");      // no music file
    player->GetTableNode()->GetLong("music/162/filename")->Set(7);  // not a String
    player->GetTableNode()->GetString("music/162/score")->Set("fx");
    IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
    ASSERT_NE(music, nullptr);
    for (int song : {999, 160, 161, 162}) {
        SCOPED_TRACE(song);
        events.clear();
        AvgRunMinigame(1, song, 5131, true, true, 0);
        EXPECT_EQ(events.size(), 2u);
        EXPECT_EQ(events.back(), "end missing song " + std::to_string(song));
        EXPECT_FALSE(music->IsPlaying());
        KestRunFrame();
        EXPECT_EQ(RootLayout(root), "");
    }
    EXPECT_EQ(player->GetTableNode()->FindNode("music/999/"), nullptr) << "a look-up created the entry";
    EXPECT_EQ(player->GetGlobalNode()->FindNode("ranking"), nullptr);
}

// The references to the input held besides the root's hand-out (which this gives back).
uint32_t InputReferences(KestRootJob* root) {
    IKInput* input = nullptr;
    root->GetMouseAndInput(nullptr, &input);
    return input != nullptr ? input->Release() : 0;
}

TEST_F(MinigameRun, AQuitInMidGameLeavesNothingBehind) {
    // The application's quit exception from a frame of the play loop, of the result numbers
    // and of the ranking; the input's reference the run took is given back.
    const uint32_t references = InputReferences(root);
    ASSERT_GT(references, 0u);
    for (const char* at : {"notes", "result", "ranking"}) {
        SCOPED_TRACE(at);
        events.clear();
        int frames = -1;
        app->hook = [&] {
            if (frames < 0 && !Starting(at).empty()) frames = 0;
            if (frames >= 0 && ++frames == 5) throw KestAppQuitException();
        };
        PressesFrom(0, 20000);
        EXPECT_THROW(AvgRunMinigame(1, kFixtureSong, 5131, true, true, 0), KestAppQuitException);
        app->hook = nullptr;
        KestRunFrame();
        EXPECT_EQ(RootLayout(root), "");
        EXPECT_EQ(InputReferences(root), references);
    }
}

TEST_F(MinigameRun, AMissingBackgroundOrChart) {
    // No background row: the background shows nothing and the game goes on. No chart file, or
    // an empty chart name: the warning box, no notes, and a story game is cleared with the
    // starting gauge 51. An empty name opens no file made of the suffix alone (one lies there)
    // and the log says why.
    Song(170, "fx.wav", "nothing");
    Song(171, "fx.wav", "");
    Chart("_h.zbs", {{1000, 0}});
    const struct {
        int song;
        const char* logged;  // in the system log (nullptr: not checked)
    } cases[] = {
        {170, nullptr},
        {171, "minigame: song 171 has no chart: its %score% cell is empty; the song plays without notes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.song);
        kp::headless::ClearMessageBoxes();
        events.clear();
        bool emptyBack = false;
        app->hook = [&] {
            for (KestSpriteBg* p : RootChildren<KestSpriteBg>(root)) {
                RECT r{};
                p->GetSourceRect(&r);
                if (p->GetOrder() == 19) emptyBack = r.right == r.left;
            }
        };
        PressesFrom(0);
        AvgRunMinigame(2, c.song, 4242, true, true, 0);
        app->hook = nullptr;
        EXPECT_TRUE(emptyBack);
        EXPECT_TRUE(Saw("notes 0"));
        ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
        EXPECT_EQ(kp::headless::MessageBoxes().front().text, game_test::Sjis("楽譜ファイルが開けません。"));
        EXPECT_TRUE(Saw("zb_result 51 voice voice/dravin_win1.wav"));
        EXPECT_EQ(player->GetVariable("%zb_result"), 51);
        EXPECT_TRUE(Starting("mood").empty()) << "the first turn sent a mood";
        if (c.logged != nullptr) {
            const std::string log = kest_test::ReadFile(game_test::GameDir(dir) / "log_system.txt");
            EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        }
    }
}

TEST_F(MinigameRun, MoodsFollowTheGaugeAndTheStoryResultItsEnd) {
    // Gauges set on chosen frames; the last one decides the story's result.
    const struct {
        int gauge;
        int cell;
        const char* voice;
        const char* lastMood;
    } cases[] = {
        {200, 0, "voice/dravin_win2.wav", "mood 3"},
        {199, 0, "voice/dravin_win1.wav", "mood 3"},
        {50, 0, "voice/dravin_win1.wav", "mood 1"},
        {49, 1, "voice/dravin_lose1.wav", "mood 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gauge);
        events.clear();
        int frame = 0, cell = -1;
        app->hook = [&] {
            ZB_Score* score = Score();
            if (score != nullptr && Saw("notes 0")) {
                const int set[4] = {49, 100, 181, c.gauge};
                if (frame >= 5 && frame < 9) score->AddGauge(set[frame - 5] - score->GetGauge());
                ++frame;
            }
            for (KestSpriteBg* p : RootChildren<KestSpriteBg>(root)) {
                if (p->GetOrder() == 100) cell = Cell(p, 800);
            }
        };
        PressesFrom(0, 40000);
        AvgRunMinigame(2, kNoNotesSong, 5131, true, true, 0);
        app->hook = nullptr;
        const std::vector<std::string> moods = Starting("mood");
        ASSERT_GE(moods.size(), 3u);
        EXPECT_EQ(std::vector<std::string>(moods.begin(), moods.begin() + 3),
                  (std::vector<std::string>{"mood 0", "mood 2", "mood 3"}));
        EXPECT_EQ(moods.back(), c.lastMood);
        EXPECT_TRUE(Saw("end music gauge " + std::to_string(c.gauge)));
        EXPECT_TRUE(Saw("zb_result " + std::to_string(c.gauge) + " voice " + c.voice));
        EXPECT_EQ(player->GetVariable("%zb_result"), c.gauge);
        EXPECT_EQ(cell, c.cell);
    }
}

TEST_F(MinigameRun, AStoryGameOfTheDemoSongAllHit) {
    // The demo's song 101 on its hard chart, every note pressed 8 ms early from a key script made
    // when the music's position first shows: 30 bests, the gauge 51 + 3 x 30.
    const std::string bytes = kest_test::ReadFile(game_test::GameDir(dir) / "data/score/zb_song01_h.zbs");
    const KestChartRecords chart =
        KestReadChartRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_EQ(chart.status, KestChartRecords::kOk);
    app->hook = [&] {
        if (events.empty() || events.back().rfind("music ", 0) != 0) return;
        const int32_t p = std::stoi(events.back().substr(events.back().rfind(' ') + 1));
        KestChartKeyOptions o;
        o.start = -p;  // script times count from now
        o.offsets = {-8};
        ASSERT_TRUE(kp::headless::LoadScriptText(KestMakeChartKeys(chart, o).text));
        events.push_back("keys loaded");
    };
    PressesFrom(kDemoSongMs + 2000, 20000);
    AvgRunMinigame(2, kDemoSong, 5130, true, true, 0);
    app->hook = nullptr;
    EXPECT_TRUE(Saw("keys loaded"));
    EXPECT_TRUE(Saw("end music gauge 141"));
    EXPECT_TRUE(Saw("zb_result 141 voice voice/dravin_win1.wav"));
    EXPECT_EQ(player->GetVariable("%zb_result"), 141);
    EXPECT_EQ(Starting("mood"), (std::vector<std::string>{"mood 2"}));
}

}  // namespace
