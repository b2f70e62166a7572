// A chart whose thousands of notes all fall at one time: the game plays it to its end, every
// note missed ends it on an empty gauge, and the result counts every note; also when drawing
// them makes every frame slower than the frame interval.
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/frame_wait.h"
#include "minigame/minigame.h"
#include "platform/headless.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

constexpr int kNotes = 5000;  // all on screen together, and all removed in one frame at the end
constexpr int kManySong = 153;

class ManyNotesRun : public MinigameRun {
protected:
    void SetUp() override {
        MinigameRun::SetUp();
        if (HasFatalFailure()) return;
        std::vector<KestChartRecord> records;
        for (int i = 0; i < kNotes; ++i) records.push_back({1000, static_cast<int8_t>(i % 3)});
        Chart("many_h.zbs", records);
        Song(kManySong, "fx.wav", "many");
        PressesFrom(0, 40000);  // Space only: no lane is pressed, every note is missed
    }
};

TEST_F(ManyNotesRun, ManyNotesAtOneTimePlayToTheEnd) {
    AvgRunMinigame(1, kManySong, 5131, true, true, 0);
    EXPECT_TRUE(Saw("notes " + std::to_string(kNotes)));
    EXPECT_EQ(Starting("end "), (std::vector<std::string>{"end gauge gauge 0"})) << ::testing::PrintToString(events);
    EXPECT_EQ(Starting("result "),
              (std::vector<std::string>{"result best 0 better 0 poor " + std::to_string(kNotes) + " combo 0 score 0"}));
    KestRunFrame();
    EXPECT_EQ(RootLayout(root), "");
}

// Every frame takes 40 ms of the clock, eight times the frame interval (a scene too heavy for
// the machine): the frame's timer has always fired before its wait, and the messages are still
// dispatched, so the song's stream is fed, the notes fly and the game ends with its song.
TEST_F(ManyNotesRun, AGameWhoseEveryFrameIsSlowEndsWithItsSong) {
    int frames = 0;
    app->hook = [&frames] {
        kp::headless::Advance(40);
        if (++frames > 1000) throw std::runtime_error("the game did not end in 40 s of the clock");
    };
    const uint32_t start = kp::headless::Now();
    EXPECT_NO_THROW(AvgRunMinigame(1, kManySong, 5131, true, true, 0));
    app->hook = nullptr;
    EXPECT_EQ(Starting("music \"music/fx.wav\" position ").size(), 1u) << ::testing::PrintToString(events);
    EXPECT_EQ(Starting("end "), (std::vector<std::string>{"end gauge gauge 0"})) << ::testing::PrintToString(events);
    EXPECT_EQ(Starting("result "),
              (std::vector<std::string>{"result best 0 better 0 poor " + std::to_string(kNotes) + " combo 0 score 0"}));
    EXPECT_LT(kp::headless::Now() - start, 15000u) << "the song lasts 2 s";
}

}  // namespace
