// kesttool chart keys and kesttool minigame play, end to end on charts of their own and on the
// demo game folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/game_fixture.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;
namespace fs = std::filesystem;

TEST(KesttoolChartKeys, PressesAtTheNotesTimes) {
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // Notes: lane 0 twice 100 ms apart, a special note of lane 1, a record outside the lanes.
    kest_test::WriteFile(dir / "notes.txt", "1000 0\n1100 0\n1500 11\n2000 9\n");
    ASSERT_EQ(Kesttool(dir, "chart make " + p + "/notes.txt " + p + "/a.zbs").status, 0);
    const std::string pastBound = "kesttool: " + p + "/a.zbs: note 1 at 1100 ms would be pressed past the input script's "
                                  "bound of 86400000 ms (24 h) from --start; left without a press\n";
    const struct {
        const char* options;
        const char* out;
        const char* script;
        std::string err = {};
    } cases[] = {
        {"--start 500 --offsets -8,x,20 --hold 200 --stock 300", "3 presses, 1 notes without a press",
         "800 key 13 down\n1000 key 13 up\n1492 key 50 down\n1692 key 50 up\n2020 key 51 down\n2220 key 51 up\n"},
        // The first press of lane 0 ends before the next one; other keys.
        {"--start 500 --hold 150 --keys 65,66,67,68,69,70", "3 presses, 0 notes without a press",
         "1500 key 65 down\n1599 key 65 up\n1600 key 65 down\n1750 key 65 up\n2000 key 66 down\n2150 key 66 up\n"},
        // Offsets cycle; a press before the script's start is no press.
        {"--start 0 --offsets -1100,0", "2 presses, 1 notes without a press",
         "400 key 51 down\n450 key 51 up\n1100 key 50 down\n1150 key 50 up\n"},
        // A press whose key would go up past the last time a script line may name is named, not
        // written as a line the script reader refuses.
        {"--start 86398900", "1 presses, 2 notes without a press", "86399900 key 50 down\n86399950 key 50 up\n",
         pastBound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        const kest_test::ToolRun run = Kesttool(dir, "chart keys " + p + "/a.zbs " + p + "/keys.txt " + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, p + "/keys.txt: " + c.out + "\n");
        EXPECT_EQ(kest_test::ReadFile(dir / "keys.txt"), c.script);
        EXPECT_EQ(run.err, c.err);
    }
    for (const char* bad : {"--offsets 1", "--start 0 --offsets 1,y", "--start 0 --keys 1,2,3", "--start 0 --hold 0"}) {
        const kest_test::ToolRun run = Kesttool(dir, "chart keys " + p + "/a.zbs " + p + "/keys.txt " + bad);
        EXPECT_EQ(run.status, 2) << bad;  // a usage mistake
        EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << run.err;
    }
}

TEST(KesttoolMinigamePlay, GamesOnTheDemoFolder) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    const fs::path game = game_test::GameDir(dir);
    // Esc held from 6 s to 12 s (the staff roll's fade-in takes 3 s), then Space every 400 ms:
    // every wait for a press is answered.
    std::string script = "6000 key 27 down\n12000 key 27 up\n";
    for (int t = 12500; t < 40000; t += 400) script += std::to_string(t) + " key 32 down\n" + std::to_string(t + 50) + " key 32 up\n";
    kest_test::WriteFile(dir / "script.txt", script);
    const struct {
        const char* options;
        const char* start;
        const char* result;
    } cases[] = {
        {"--mode 1 --song 101", "start mode 1 song 101 bg 5131 hard 1 option 1", "result best 0 better 0 poor 30 combo 0 score 0\n"},
        {"--mode 0 --song 101 --easy", "start mode 0 song 101 bg 5132 hard 0 option 1", "result best 0 better 0 poor 15 combo 0 score 0\n"},
        {"--mode 2 --song 101 --bg 5130 --option 0", "start mode 2 song 101 bg 5130 hard 1 option 0", "zb_result 0 voice voice/dravin_lose1.wav\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove_all(dir / "out");
        const kest_test::ToolRun run = Kesttool(dir, "minigame play " + game.string() + " " + (dir / "out").string() + " " +
                                                          c.options + " --script " + (dir / "script.txt").string() +
                                                          " --frames-every 120 --keep-saves");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.result) + "ended\n");
        const std::string events = kest_test::ReadFile(dir / "out/events.txt");
        EXPECT_NE(events.find(std::string(" ") + c.start + "\n"), std::string::npos) << events;
        EXPECT_NE(events.find(" end esc gauge 0\n"), std::string::npos) << events;
        EXPECT_TRUE(fs::exists(dir / "out/frame-000120.png"));
    }
    EXPECT_TRUE(fs::exists(game / "save/data0000.sav"));

    for (const char* bad : {"--mode 2 --song 101", "--mode 1", "--song 101", "--mode 1 --song 101 --freeplay", "--mode 3 --song 1"}) {
        const kest_test::ToolRun run = Kesttool(dir, "minigame play " + game.string() + " " + (dir / "out").string() + " " + bad);
        EXPECT_EQ(run.status, 2) << bad;  // a usage mistake
    }
}

}  // namespace
