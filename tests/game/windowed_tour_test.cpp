// The tour of the demo game (tests/game/tour_script.h) in a window: the real program with
// KEST_PLATFORM=sdl under a private virtual X server, on the real clock. Each run makes the checks
// of every run (exit status 0, no box, every not-found line explained) and checks that every
// capture of its script was written; the captures are not compared with the headless ones, since
// real timing may change what they show (the minigame's result, a fade's step).
//
// The short run is the tour cut short: its lines up to the
// save into slot 1 (logo, title, new game, the name query, the first pages, a quick save, the save
// screen), then its lines from the system menu's "back to the title" on, moved earlier (the title,
// the settings and volume pages, the end button). The whole tour takes four and a half minutes on
// the real clock: it runs with KEST_FULL_WINDOWED_TOUR=1. Both are left out of the default suite
// (KEST_WINDOWED_TOUR=1 runs the short one; scripts/windowed-tour runs both): on a machine loaded
// by other work the real clock lets the input miss its moments.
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

namespace {

// The short tour: the tour's lines before the save screen's Escape has taken the game back to
// its page, then those from the system menu's opening over the loaded page on.
constexpr int64_t kShortTourCut = tour::kQuery + 18600;
constexpr int64_t kShortTourResume = tour::kLoad + 12400;
constexpr int64_t kShortTourGap = 2000;

// The script's lines whose time lies in [from, until), moved by `shift` ms.
std::string LinesBetween(const std::string& script, int64_t from, int64_t until, int64_t shift) {
    std::istringstream in(script);
    std::string out;
    for (std::string line; std::getline(in, line);) {
        const size_t digits = line.find_first_not_of("0123456789");
        if (line.empty() || digits == 0 || digits == std::string::npos) continue;
        const int64_t at = std::stoll(line.substr(0, digits));
        if (at >= from && at < until) out += std::to_string(at + shift) + line.substr(digits) + "\n";
    }
    return out;
}

// The files the script's capture lines write.
std::vector<fs::path> CaptureFiles(const std::string& script) {
    std::istringstream in(script);
    std::vector<fs::path> files;
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(" capture ");
        if (at != std::string::npos) files.emplace_back(line.substr(at + 9));
    }
    return files;
}

// Runs the script in a window on the demo folder and checks what every run checks and that each
// capture was written. On the real clock a machine busy with other work can stall the game long
// enough for the input to miss its moment; such a run loses its way and ends through the script's
// last lines, the close box answered. That run is tried once more on a fresh folder; any other
// outcome (a crash, another box, an unexplained missing file) counts at once.
void RunInWindow(const kest_test::TempDir& dir, const std::string& script) {
    kest_test::WriteFile(dir / "tour.txt", script);
    const std::string env = "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "tour.txt").string() + "'";
    GameRun run = RunGameInWindow(dir, env);
    if (run.status == 0 && LinesWithPrefix(run.err, "messagebox: ").size() == 1 &&
        LinesWithPrefix(run.err, "messagebox: ")[0].find("終了してもよろしいですか") != std::string::npos) {
        std::printf("windowed tour: the run lost its way on the real clock; trying once more\n");
        fs::remove_all(GameDir(dir));
        for (const fs::path& file : CaptureFiles(script)) fs::remove(file);
        MakeLayoutFolder(dir, "folders");
        run = RunGameInWindow(dir, env);
    }
    ExpectCleanRun(run, "folders");
    for (const fs::path& file : CaptureFiles(script)) EXPECT_TRUE(fs::exists(file)) << file.filename() << " not written";
}

// The demo's folder for a windowed tour, and the folder its captures go to.
fs::path TourFolder(const kest_test::TempDir& dir) {
    MakeLayoutFolder(dir, "folders");
    fs::create_directories(dir / "out");
    return dir / "out";
}

TEST(WindowedTour, TheShortTourInAWindow) {
    if (std::getenv("KEST_WINDOWED_TOUR") == nullptr) GTEST_SKIP() << "runs with KEST_WINDOWED_TOUR=1 (scripts/windowed-tour)";
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    kest_test::TempDir dir;
    const fs::path out = TourFolder(dir);
    if (HasFatalFailure()) return;
    // No minigame in the cut: no key lines.
    const std::string tour = tour::TourScript(out, "", "");
    const int64_t cut = kShortTourCut, resume = kShortTourResume;
    // The resumed lines start 2 s after the cut: the save screen's Escape is the cut's last line,
    // and the screen's closing fade must be over before the system menu's click can count.
    RunInWindow(dir, LinesBetween(tour, 0, cut, 0) + LinesBetween(tour, resume, INT64_MAX, cut + kShortTourGap - resume));
}

TEST(WindowedTour, TheWholeTourInAWindow) {
    if (std::getenv("KEST_FULL_WINDOWED_TOUR") == nullptr) GTEST_SKIP() << "runs with KEST_FULL_WINDOWED_TOUR=1 (scripts/windowed-tour)";
    if (!HaveXvfb()) GTEST_SKIP() << "xvfb-run is not installed";
    kest_test::TempDir dir;
    const fs::path out = TourFolder(dir);
    if (HasFatalFailure()) return;
    RunInWindow(dir, tour::TourScript(out, tour::ChartKeys(dir, tour::kStoryMusicZero, "story-keys.txt"),
                                      tour::ChartKeys(dir, tour::kFreePlayMusicZero, "free-play-keys.txt")));
}

}  // namespace
