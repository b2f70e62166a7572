// The tour of the demo game (tests/game/tour_script.h) in a window: the real program with
// KEST_PLATFORM=sdl under a private virtual X server, on the real clock, in four parts of two
// and a half minutes or less, each its own test: the first game (to the true ending and the
// title), the second game (the scenes, route 1, the snowball game, the staff roll), the gallery
// and free play, the load screen with the settings and volume pages and the end button. The
// later parts start from the saves and global data that a headless run of the tour's games
// before them leaves, then play their own lines from the logo on. Each run makes the checks of
// every run (exit status 0, no box, every not-found line explained, no script wait in vain: the
// tour's waits let the script follow a game slowed by other work, and tell when it lost its way)
// and checks that every capture of its script was written; the captures are not compared with
// the headless ones, since real timing may change what they show (a fade's step, a note's mark).
// The parts run with KEST_WINDOWED_TOUR=1 and xvfb-run (scripts/windowed-tour runs all four),
// not in the default suite: on the real clock a busy machine can stall the game past the
// script's waits, and in the two with a minigame, whose songs are judged on the music's play
// position, the sound thread can fall behind the clock for good (a second and more), so that
// the script's keys miss. The default suite's windowed run is tests/game/windowed_run_test.cpp,
// on the virtual clock.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

using namespace tour;

namespace {

// The demo's folder in the folders layout, with the saves and global data that the tour's lines
// before `until` leave (headless, then the end button; none for 0), and the folder the captures
// go to.
void PartFolder(const kest_test::TempDir& dir, const std::string& tour, int64_t until) {
    MakeLayoutFolder(dir, "folders");
    if (until > 0) {
        // Without its captures: those of the part must come from the part's own run.
        std::istringstream in(LinesBetween(tour, 0, until, 0) + tour::EndLines(until + 100));
        std::string before;
        for (std::string line; std::getline(in, line);) {
            if (line.find(" capture ") == std::string::npos) before += line + "\n";
        }
        kest_test::WriteFile(dir / "before.txt", before);
        ExpectCleanRun(RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "before.txt").string() + "'"), "folders");
    }
    fs::create_directories(dir / "out");
}

// Runs the part's script in a window on the folder and checks what every run checks and that
// each capture was written. On the real clock a machine busy with other work can stall the game
// longer than the script's waits allow; such a run loses its way (a wait in vain, or the script's
// last lines answering the close box) and is tried once more on a fresh copy of the folder (its
// output and captures kept in tour-captures/windowed-<part>-lost); any other outcome (a crash,
// another box, an unexplained missing file) counts at once.
void RunInWindow(const kest_test::TempDir& dir, const std::string& script) {
    const std::string part = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    kest_test::WriteFile(dir / "part.txt", script);
    const fs::path copy = dir / "game-before";
    fs::copy(GameDir(dir), copy, fs::copy_options::recursive);
    const std::string env = "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "part.txt").string() + "'";
    GameRun run = RunGameInWindow(dir, env);
    const std::vector<std::string> boxes = LinesWithPrefix(run.err, "messagebox: ");
    const std::vector<std::string> waits = LinesWithPrefix(run.err, "script: the wait");
    if (run.status == 0 && (!waits.empty() || (boxes.size() == 1 && boxes[0].find("終了してもよろしいですか") != std::string::npos))) {
        std::printf("windowed tour: the run lost its way on the real clock; trying once more\n%s\n", waits.empty() ? "" : waits[0].c_str());
        // The lost run's output and captures stay in the build folder for a look.
        const fs::path lost = fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures" / ("windowed-" + part + "-lost");
        fs::remove_all(lost);
        fs::create_directories(lost);
        fs::copy(dir / "out", lost, fs::copy_options::recursive);
        kest_test::WriteFile(lost / "err.txt", run.err);
        kest_test::WriteFile(lost / "script.txt", script);
        fs::remove_all(GameDir(dir));
        fs::rename(copy, GameDir(dir));
        for (const fs::path& file : CaptureFiles(script)) fs::remove(file);
        run = RunGameInWindow(dir, env);
    }
    ExpectCleanRun(run, "folders");
    for (const fs::path& file : CaptureFiles(script)) EXPECT_TRUE(fs::exists(file)) << file.filename() << " not written";
}

bool NotAsked() { return std::getenv("KEST_WINDOWED_TOUR") == nullptr || !HaveXvfb(); }
constexpr const char* kAsk = "runs with KEST_WINDOWED_TOUR=1 and xvfb-run (scripts/windowed-tour)";

// Runs the tour's lines in [from, until) in a window on the saves and global data that its
// lines before `stateUntil` leave.
void RunPart(int64_t stateUntil, int64_t from, int64_t until) {
    kest_test::TempDir dir;
    const std::string tour = tour::TourFor(dir, dir / "out");
    PartFolder(dir, tour, stateUntil);
    if (::testing::Test::HasFatalFailure()) return;
    RunInWindow(dir, PartScript(tour, from, until));
}

TEST(WindowedTour, TheFirstGame) {
    if (NotAsked()) GTEST_SKIP() << kAsk;
    RunPart(0, kFreshStart, kGameTwoStart);
}

TEST(WindowedTour, TheSecondGame) {
    if (NotAsked()) GTEST_SKIP() << kAsk;
    RunPart(kGameTwoStart, kGameTwoStart, kExtrasStart);
}

TEST(WindowedTour, TheGalleryAndFreePlay) {
    if (NotAsked()) GTEST_SKIP() << kAsk;
    RunPart(kExtrasStart, kExtrasStart, kLoadStart);
}

// Slot 1 and the extras of the title come from the first game.
TEST(WindowedTour, TheLoadScreenAndTheSettingsPages) {
    if (NotAsked()) GTEST_SKIP() << kAsk;
    RunPart(kGameTwoStart, kLoadStart, INT64_MAX);
}

}  // namespace
