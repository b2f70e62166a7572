// The game on the demo with its click sound empty, its confirm sound missing and the title's
// music damaged: each is named once in "log_system.txt" with its file and cause, and the title
// still shows and closes.
#include <filesystem>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(SoundFaultRun, TheTitlesSoundsThatDoNotOpenAreNamedOnce) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    const fs::path data = GameDir(dir) / "data";
    kest_test::WriteFile(data / "se/se_select01.wav", "");
    fs::remove(data / "se/se_confirm01.wav");
    kest_test::WriteFile(data / "music/dravin_song_short_offvocal.wav", "RIFF");
    // Over the buttons and off them again: the click sound is asked for more than once.
    std::string hover;
    for (int32_t t = kTitleMs; t < kTitleMs + 1200; t += 300) {
        hover += std::to_string(t) + " move " + std::to_string(kTitleEndX) + " " + std::to_string(kTitleEndY) + "\n";
        hover += std::to_string(t + 150) + " move 20 20\n";
    }
    kest_test::WriteFile(dir / "script.txt", hover + std::to_string(kTitleMs + 2000) + " answer ok\n" +
                                                 std::to_string(kTitleMs + 2000) + " close\n");
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
    EXPECT_EQ(Occurrences(log, "KestSeMng: empty: se/se_select01.wav\n"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "KestSeMng: not found: se/se_confirm01.wav\n"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "KestMusicMng: not a sound: music/dravin_song_short_offvocal.wav\n"), 1u) << log;
    EXPECT_EQ(Occurrences(log, "dravin_song_short_offvocal.wav"), 1u) << log;
}

}  // namespace
