// The tour of the whole demo game (tests/game/tour_script.h) headless, one test per layout. Each
// run: the checks of every run (exit status 0, no box, every not-found line explained), probe
// pixels of its checkpoints, the sound under the title music and on a voiced page, the two
// songs' traced results, then the files it left: the global data's counts, seen pictures, read
// marks and changed settings; the slot, quick and folder saves readable; "config.cfg" and
// "game.ini" as they were but for the window's place. Each layout's run keeps its captures in
// the build folder (tour-captures/<layout>); the second of the two to finish compares them with
// the other's byte for byte, but for the parts that show the wall clock. A second run of the
// folders layout, compared the same way, runs with KEST_LONG_TESTS=1 only.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "platform/present.h"
#include "run_checks.h"
#include "tests/minigame/trace_reader.h"
#include "tour_script.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

using Frame = CapturedFrame;
using tour::ChartKeys;
using tour::GlobalDump;
using tour::Has;
using tour::NodeText;

// Whether the file names the same bytes as the other, the rectangles left out.
bool SameCapture(const fs::path& a, const fs::path& b, const std::vector<KestDemoRect>& skip, std::string& where) {
    const Frame fa = ReadCapture(a), fb = ReadCapture(b);
    if (fa.pixels.empty() || fb.pixels.empty()) return false;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            bool skipped = false;
            for (const KestDemoRect& r : skip) skipped = skipped || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (!skipped && fa.At(x, y) != fb.At(x, y)) {
                where = std::to_string(x) + "," + std::to_string(y);
                return false;
            }
        }
    }
    return true;
}

// The stamp of the program and the demo data a run used: captures of runs with other stamps
// are not compared.
std::string BuildStamp() {
    std::string stamp;
    for (const fs::path& file : {fs::path(KEST_GAME_BUILD_DIR) / "halvenne", fs::path(KEST_GAME_BUILD_DIR) / "data/scenario/q47.csv"}) {
        struct stat st {};
        if (stat(file.c_str(), &st) == 0) stamp += std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + "\n";
    }
    return stamp;
}

// The runs whose captures are kept and compared: each layout's, and a second run of the folders
// layout (only with KEST_LONG_TESTS=1).
const std::vector<std::string> kKeptRuns{"folders", "archives", "folders-again"};

// Keeps the run's captures under its name, then compares them with those of every other kept run
// of the same build that has finished (its stamp is written last, so of two runs finishing
// together at least one sees the other's).
void KeepAndCompare(const fs::path& out, const std::string& name) {
    const fs::path root = fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures";
    const fs::path mine = root / name;
    fs::remove_all(mine);
    fs::remove(root / (name + ".stamp"));
    fs::create_directories(mine);
    for (const std::string& capture : tour::TourCaptures()) fs::copy_file(out / (capture + ".png"), mine / (capture + ".png"));
    const std::string stamp = BuildStamp();
    kest_test::WriteFile(root / (name + ".tmp"), stamp);
    fs::rename(root / (name + ".tmp"), root / (name + ".stamp"));
    for (const std::string& other : kKeptRuns) {
        if (other == name) continue;
        if (kest_test::ReadFile(root / (other + ".stamp")) != stamp) {
            std::printf("tour: no captures of the %s run of this build yet; that run compares\n", other.c_str());
            continue;
        }
        for (const std::string& capture : tour::TourCaptures()) {
            std::string where;
            EXPECT_TRUE(SameCapture(mine / (capture + ".png"), root / other / (capture + ".png"), tour::ClockParts(capture), where))
                << capture << ": the " << name << " and " << other << " runs' captures differ at " << where;
        }
    }
}

void RunTheTour(const std::string& layout, const std::string& name) {
    // The run's earlier captures stop counting now: a run finishing meanwhile must not compare
    // with the files this one replaces when it ends.
    fs::remove(fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures" / (name + ".stamp"));
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string configBefore = kest_test::ReadFile(GameDir(dir) / "config.cfg");
    const std::string iniBefore = kest_test::ReadFile(GameDir(dir) / "game.ini");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const std::string script = tour::TourScript(out, ChartKeys(dir, tour::kStoryMusicZero, "story-keys.txt"),
                                                ChartKeys(dir, tour::kFreePlayMusicZero, "free-play-keys.txt"));
    kest_test::WriteFile(dir / "tour.txt", script);
    const fs::path wave = dir / "sound.wav";
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "tour.txt").string() + "' KEST_AUDIO_OUT='" + wave.string() + "'");
    ExpectCleanRun(run, layout);
    if (run.status != 0) return;

    // The two songs: their zeros as the key scripts assume, every note hit, the story's game
    // won (its gauge at least 50) and free play's result and ranking.
    const minigame_trace::Trace trace = minigame_trace::ReadTrace(run.err);
    std::vector<std::string> starts, results;
    std::string freePlayResult;
    std::vector<int64_t> zeros;
    for (const auto& [ms, event] : trace.events) {
        if (event.rfind("start ", 0) == 0) starts.push_back(event);
        if (event.rfind("zb_result ", 0) == 0) results.push_back(event);
        if (event.rfind("result ", 0) == 0) freePlayResult = event;  // the staff roll's comes first
    }
    results.push_back(freePlayResult);
    EXPECT_EQ(starts, (std::vector<std::string>{"start mode 2 song 101 bg 5130 hard 1 option 1", "start mode 0 song 120 bg 5132 hard 1 option 1",
                                                "start mode 1 song 101 bg 5131 hard 1 option 1"}));
    for (const auto& [ms, event] : trace.events) {
        const size_t at = event.find(" position ");
        if (event.rfind("music \"music/zb_song01.wav\"", 0) == 0 && at != std::string::npos) zeros.push_back(ms - std::stoll(event.substr(at + 10)));
    }
    EXPECT_EQ(zeros, (std::vector<int64_t>{tour::kStoryMusicZero, tour::kFreePlayMusicZero})) << "the key scripts' zeros (tour_script.h) are off";
    size_t best = 0;
    for (const minigame_trace::Judge& j : trace.judges) best += j.what == "best" ? 1 : 0;
    EXPECT_EQ(best, 60u) << "every note of both songs hit";
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].rfind("zb_result 141 voice voice/dravin_win", 0), 0u) << results[0];
    EXPECT_EQ(results[1].rfind("result best 30 better 0 poor 0 combo 30 score ", 0), 0u) << results[1];
    const std::string score = results[1].substr(results[1].rfind(' ') + 1);

    tour::CheckCaptures(out);
    // The title music from the opening on; the voiced page.
    EXPECT_GT(WavePeak(wave, 3900, 5000), 1000);
    EXPECT_GT(WavePeak(wave, tour::kVoicedPage, tour::kVoicedPage + 1000), 1000);

    // The global data: two true endings (the second chapter opens after the first), the seen
    // pictures (the first chapter's and route 1's), the read marks of the path, the two kept
    // settings, the ranking.
    const std::string dump = GlobalDump(dir);
    EXPECT_TRUE(Has(dump, "- exitcount=2\n")) << dump;
    EXPECT_TRUE(Has(NodeText(dump, "exitflags"), "- true=2\n")) << dump;
    const std::string cg = NodeText(dump, "cg");
    EXPECT_TRUE(Has(cg, "- 1=1\n") && Has(cg, "- 10111=1\n")) << cg;
    const std::string labels = NodeText(dump, "labels");
    for (const char* mark : {"- q47_start.fountain=", "- q48_start=", "- q48_start.q48_cleared=", "- q49_r1=", "- q48_start.q48_roll="}) {
        EXPECT_TRUE(Has(labels, mark)) << mark << "\n" << labels;
    }
    EXPECT_FALSE(Has(labels, "q48_failed")) << labels;
    EXPECT_TRUE(Has(dump, "- text_speed=\"high\"\n")) << dump;
    EXPECT_TRUE(Has(NodeText(dump, "volume"), "- bgm=-8\n")) << NodeText(dump, "volume");
    EXPECT_TRUE(Has(NodeText(dump, "ranking"), "- 0=" + score + "\n")) << NodeText(dump, "ranking");

    // The saves: the slot, the quick save and every folder save: the quick save's and the save
    // screen's "history" copies, and the automatic saves of the four choices (the first
    // chapter's in each game, the route menu, the last menu).
    std::vector<std::pair<fs::path, std::string>> saves{{GameDir(dir) / "save/data001.sav", "SaveData"},
                                                        {GameDir(dir) / "save/quick.sav", "SaveData"}};
    std::map<std::string, int32_t> titles;
    for (const auto& e : fs::directory_iterator(GameDir(dir) / "savestream")) saves.emplace_back(e.path(), "");
    for (const auto& [save, wanted] : saves) {
        const kest_test::ToolRun info = kest_test::Kesttool(dir, "save info '" + save.string() + "'");
        EXPECT_EQ(info.status, 0) << save << ": " << info.err;
        const size_t at = info.out.find("\ntitle ");
        ASSERT_EQ(info.out.rfind("app Halvenne\n", 0), 0u) << save << ": " << info.out.substr(0, 200);
        ASSERT_NE(at, std::string::npos) << save;
        const std::string title = info.out.substr(at + 7, info.out.find('\n', at + 1) - at - 7);
        if (wanted.empty()) ++titles[title];
        else EXPECT_EQ(title, wanted) << save;
    }
    EXPECT_EQ(titles, (std::map<std::string, int32_t>{{"autosave", 4}, {"history", 2}}));

    // The settings files: "config.cfg" as it was but for the window's place and mode under
    // [setting]; "game.ini" unchanged.
    auto lines = [](const std::string& text, bool windowLines) {
        std::vector<std::string> kept;
        std::istringstream in(text);
        std::string section;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line[0] == '[') section = line;
            const bool window = section == "[setting]" && (line.rfind("pos=", 0) == 0 || line.rfind("screen=", 0) == 0);
            if (window == windowLines) kept.push_back(line);
        }
        return kept;
    };
    const std::string config = kest_test::ReadFile(GameDir(dir) / "config.cfg");
    EXPECT_EQ(lines(config, false), lines(configBefore, false));
    const std::vector<std::string> window = lines(config, true);
    EXPECT_EQ(window.size(), 2u) << config;
    EXPECT_EQ(kest_test::ReadFile(GameDir(dir) / "game.ini"), iniBefore);

    if (!::testing::Test::HasFailure()) {
        KeepAndCompare(out, name);
        return;
    }
    // A failed run's captures and script stay for a look.
    const fs::path kept = fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures" / (name + "-failed");
    fs::remove_all(kept);
    fs::create_directories(kept.parent_path());
    fs::copy(out, kept, fs::copy_options::recursive);
    fs::copy_file(dir / "tour.txt", kept / "tour.txt");
    std::printf("tour: the failed run's captures are in %s\n", kept.c_str());
}

TEST(TourRun, Folders) { RunTheTour("folders", "folders"); }
TEST(TourRun, Archives) { RunTheTour("archives", "archives"); }
// A second run gives the same captures; long, so only with KEST_LONG_TESTS=1 (the layouts'
// comparison already shows that a run's captures do not depend on anything but its input).
TEST(TourRun, FoldersAgain) {
    const char* longTests = std::getenv("KEST_LONG_TESTS");
    if (longTests == nullptr || std::string(longTests) != "1") GTEST_SKIP() << "set KEST_LONG_TESTS=1 to run the tour a second time";
    RunTheTour("folders", "folders-again");
}

}  // namespace
