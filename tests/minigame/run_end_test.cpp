// The ends of a game (the music, a gauge of 0, Esc), the stock and its cut-in, and the
// ranking's insertion.
#include <gtest/gtest.h>

#include "core/frame_wait.h"
#include "data/cdb.h"
#include "minigame/minigame.h"
#include "minigame/minigame_result.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

TEST_F(MinigameRun, GaugeZeroAndEscEndTheGame) {
    const struct {
        int mode;
        bool option;
        bool esc;        // Esc held from the first turn, else the gauge set to 0
        const char* end;
    } cases[] = {
        {1, true, false, "end gauge gauge 0"},
        {2, true, false, "end gauge gauge 0"},
        {1, true, true, "end esc gauge 0"},
        {2, false, true, "end esc gauge 0"},
        {0, true, true, "end esc gauge 0"},
        {0, false, true, "end music gauge 47"},  // Esc ignored; the two notes missed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.esc ? " esc" : " gauge"));
        // Lines left from the case before would let the hook act before this game has its notes,
        // and could satisfy the check of the end line.
        events.clear();
        bool started = false;
        app->hook = [&] {
            if (started || Starting("notes").empty()) return;
            started = true;
            if (c.esc) {
                // Held for 3000 ms, longer than the 2 s song, so in the last case Esc is still
                // down when the music ends the game.
                Script({{0, "key 27 down"}, {3000, "key 27 up"}});
            } else if (ZB_Score* score = Score()) {
                // The end line still expects gauge 0 after this, not a negative value.
                score->AddGauge(-200);
            }
        };
        PressesFrom(0);
        AvgRunMinigame(c.mode, kFixtureSong, c.mode == 0 ? 5132 : 5131, true, c.option, 0);
        // The hook holds references to this pass's locals, so it must be gone before they are.
        app->hook = nullptr;
        EXPECT_TRUE(Saw(c.end)) << ::testing::PrintToString(events);
        // Holds for {1, true, true} and {2, false, true} only: mode 0 is left out even where Esc
        // ends it.
        if (c.esc && std::string(c.end).find("esc") != std::string::npos && c.mode != 0) {
            EXPECT_EQ(Starting("mood").back(), "mood 0");
        }
        if (c.mode == 1) {
            EXPECT_EQ(Starting("ranking").size(), 1u) << "Esc and a loss still rank";
        }
        // The key reader and the cut-in outlive the call until the next frame; without this one
        // the root job would not be empty.
        KestRunFrame();
        EXPECT_EQ(RootLayout(root), "");
    }
}

TEST_F(MinigameRun, OneStockBallPerPressAndTheCutInClearsFlyingNotes) {
    // Note 0 flies from the start; note 1 (5200 ms) would set off after the 2 s song ended.
    Chart("stock_h.zbs", {{1000, 0}, {5200, 1}});
    Song(152, "fx.wav", "stock");
    // Owning references, so the judgements can still be read once the game has dropped its notes.
    std::vector<ref_ptr<SnowBall>> notes;
    ZB_ComboBall* combo = nullptr;
    // -1 until the notes exist, then the number of hook turns since Enter went down.
    int frame = -1;
    app->hook = [&] {
        if (frame < 0) {
            if (!Saw("notes 2")) return;
            for (SnowBall* n : RootChildren<SnowBall>(root)) notes.emplace_back(n);
            auto combos = RootChildren<ZB_ComboBall>(root);
            ASSERT_EQ(combos.size(), 1u);
            combo = combos.front();
            Script({{0, "key 13 down"}, {2500, "key 13 up"}});  // held through the cut-in
            frame = 0;
            return;
        }
        ++frame;
        if (frame == 6) combo->stock = 1;   // the press, still unused, now finds a ball
        // Two balls are now there to take, but the press was used up by the first, so the single
        // "stock" line expected below proves that holding the key spends no more.
        if (frame == 60) combo->stock = 2;  // during the cut-in, the key still held
    };
    PressesFrom(4000);
    AvgRunMinigame(1, 152, 5131, true, true, 0);
    app->hook = nullptr;
    EXPECT_EQ(Starting("stock"), (std::vector<std::string>{"stock 0 cutin"}));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0]->GetKind(), 1) << "cleared as a better";
    EXPECT_EQ(notes[0]->GetJudged(), 2);
    EXPECT_EQ(notes[1]->GetJudged(), 0) << "not yet flying: untouched";
    // Note 1 ends unjudged yet is counted as the poor, so the counts add up to the chart's two
    // notes.
    EXPECT_TRUE(Saw("result best 0 better 1 poor 1 combo 1 score 0"));
}

TEST(MinigameRanking, InsertionKeepsTheTenBest) {
    KestInterfaceMng mng;
    const struct {
        std::vector<int32_t> before;  // rows 0..9 stored (empty: none)
        int32_t score;
        // A tie goes in and pushes out the last row: a second 60 drops the 5. A score of 4 is
        // below all ten and changes nothing, and rows not stored count as 0.
        std::vector<int32_t> after;
    } cases[] = {
        {{}, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 60, {90, 80, 70, 60, 60, 50, 40, 30, 20, 10}},
        {{90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 4, {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}},
        {{90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 100, {100, 90, 80, 70, 60, 50, 40, 30, 20, 10}},
        {{90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 5, {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so no rows carry over; the first case starts with none for its
        // song.
        ref_ptr<IKCDBNode> global = KestCreateCDBNode();
        for (size_t k = 0; k < c.before.size(); ++k) {
            global->GetLong(("ranking/101/" + std::to_string(k)).c_str())->Set(c.before[k]);
        }
        global->GetLong("ranking/102/0")->Set(999);  // another song's rows stay out of it
        EXPECT_EQ(ZbInsertRanking(global.get(), 101, c.score), c.after) << c.score;
        for (int k = 0; k < 10; ++k) {
            // The stored rows are checked apart from the returned list. FindLong can report a
            // missing row as null, whereas GetLong, used above to fill the tree, makes rows on
            // demand and would hide it.
            IKCDBDataLong* row = global->FindLong(("ranking/101/" + std::to_string(k)).c_str());
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->Get(), c.after[static_cast<size_t>(k)]);
        }
    }
}

}  // namespace
