// A chart whose thousands of notes all fall at one time: the game plays it to its end, every
// note missed ends it on an empty gauge, and the result counts every note.
#include <gtest/gtest.h>

#include "core/frame_wait.h"
#include "minigame/minigame.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

TEST_F(MinigameRun, ManyNotesAtOneTimePlayToTheEnd) {
    constexpr int kNotes = 5000;  // all on screen together, and all removed in one frame at the end
    std::vector<KestChartRecord> records;
    for (int i = 0; i < kNotes; ++i) records.push_back({1000, static_cast<int8_t>(i % 3)});
    Chart("many_h.zbs", records);
    Song(153, "fx.wav", "many");
    PressesFrom(0, 40000);  // Space only: no lane is pressed, every note is missed
    AvgRunMinigame(1, 153, 5131, true, true, 0);
    EXPECT_TRUE(Saw("notes " + std::to_string(kNotes)));
    EXPECT_EQ(Starting("end "), (std::vector<std::string>{"end gauge gauge 0"})) << ::testing::PrintToString(events);
    EXPECT_EQ(Starting("result "),
              (std::vector<std::string>{"result best 0 better 0 poor " + std::to_string(kNotes) + " combo 0 score 0"}));
    KestRunFrame();
    EXPECT_EQ(RootLayout(root), "");
}

}  // namespace
