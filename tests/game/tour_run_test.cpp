// The tour of the whole demo game (tests/game/tour_script.h) headless, in both layouts, in four
// parts that CTest runs one after the other (each a short run of its own). Each part: the checks
// of every run (exit status 0, no box, every not-found line explained), its captures written,
// its songs' traced results, and in the first the sound under the title music and on a voiced
// page. The last part then checks the whole tour: probe pixels of every checkpoint, the files it
// left (the global data's counts, seen pictures, read marks, ranking and changed settings; the
// slot, quick and folder saves readable; "config.cfg" and "game.ini" as they were but for the
// window's place). Each layout's captures are kept in the build folder (tour-captures/<layout>);
// the second of the two to finish compares them with the other's byte for byte, but for the
// parts that show the wall clock. The whole tour in one run of the folders layout, checked the
// same way, runs with KEST_LONG_TESTS=1 only.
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

// The runs whose captures are kept and compared: each layout's tour in parts. (The whole tour in
// one run reaches some checkpoints a few frames apart from the parts, whose later runs start
// from a fresh title: its captures are checked by their probes only.)
const std::vector<std::string> kKeptRuns{"folders", "archives"};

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

// The minigame lines of a run's trace: the songs' starts, their zeros on the run's clock, the
// notes hit best, the snowball game's results and the last result line (free play's comes after
// the staff roll's).
struct Songs {
    std::vector<std::string> starts, storyResults;
    std::string lastResult;
    std::vector<int64_t> zeros;
    size_t best = 0;
};
Songs ReadSongs(const std::string& err) {
    const minigame_trace::Trace trace = minigame_trace::ReadTrace(err);
    Songs songs;
    for (const auto& [ms, event] : trace.events) {
        if (event.rfind("start ", 0) == 0) songs.starts.push_back(event);
        if (event.rfind("zb_result ", 0) == 0) songs.storyResults.push_back(event);
        if (event.rfind("result ", 0) == 0) songs.lastResult = event;
        const size_t at = event.find(" position ");
        if (event.rfind("music \"music/zb_song01.wav\"", 0) == 0 && at != std::string::npos) songs.zeros.push_back(ms - std::stoll(event.substr(at + 10)));
    }
    for (const minigame_trace::Judge& j : trace.judges) songs.best += j.what == "best" ? 1 : 0;
    return songs;
}
const std::string kStoryStart = "start mode 2 song 101 bg 5130 hard 1 option 1", kRollStart = "start mode 0 song 120 bg 5132 hard 1 option 1",
                  kFreePlayStart = "start mode 1 song 101 bg 5131 hard 1 option 1";
// The snowball game won (its gauge at least 50) with its voice.
void ExpectStoryWon(const std::string& result) { EXPECT_EQ(result.rfind("zb_result 141 voice voice/dravin_win", 0), 0u) << result; }
// Free play's result with every note hit; returns its score.
std::string FreePlayScore(const std::string& result) {
    EXPECT_EQ(result.rfind("result best 30 better 0 poor 0 combo 30 score ", 0), 0u) << result;
    return result.substr(result.rfind(' ') + 1);
}

// The title music from the opening on; the voiced page.
void ExpectGameOneSound(const fs::path& wave) {
    EXPECT_GT(WavePeak(wave, 3900, 5000), 1000);
    EXPECT_GT(WavePeak(wave, tour::kVoicedPage, tour::kVoicedPage + 1000), 1000);
}

// The files the whole tour leaves in the game folder of `dir`: the global data, the saves and
// the settings files (`configBefore`, `iniBefore`: as the fresh folder had them); `score`: free
// play's, first in the ranking.
void ExpectTheTourFiles(const kest_test::TempDir& dir, const std::string& configBefore, const std::string& iniBefore, const std::string& score) {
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
}

// A failed run's captures and script stay in the build folder for a look.
void KeepFailed(const fs::path& out, const fs::path& script, const std::string& name) {
    const fs::path kept = fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures" / (name + "-failed");
    fs::remove_all(kept);
    fs::create_directories(kept.parent_path());
    fs::copy(out, kept, fs::copy_options::recursive);
    fs::copy_file(script, kept / script.filename());
    std::printf("tour: the failed run's captures are in %s\n", kept.c_str());
}

// The whole tour in one run of the program.
void RunTheTour(const std::string& layout) {
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string configBefore = kest_test::ReadFile(GameDir(dir) / "config.cfg");
    const std::string iniBefore = kest_test::ReadFile(GameDir(dir) / "game.ini");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    kest_test::WriteFile(dir / "tour.txt", tour::TourFor(dir, out));
    const fs::path wave = dir / "sound.wav";
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "tour.txt").string() + "' KEST_AUDIO_OUT='" + wave.string() + "'");
    ExpectCleanRun(run, layout);
    if (run.status != 0) return;

    // The three songs in order, the two with keys from their zeros as the key scripts assume,
    // every note hit, the story's game won and free play's result.
    const Songs songs = ReadSongs(run.err);
    EXPECT_EQ(songs.starts, (std::vector<std::string>{kStoryStart, kRollStart, kFreePlayStart}));
    EXPECT_EQ(songs.zeros, (std::vector<int64_t>{tour::kStoryMusicZero, tour::kFreePlayMusicZero})) << "the key scripts' zeros (tour_script.h) are off";
    EXPECT_EQ(songs.best, 60u) << "every note of both songs hit";
    ASSERT_EQ(songs.storyResults.size(), 1u);
    ExpectStoryWon(songs.storyResults[0]);
    const std::string score = FreePlayScore(songs.lastResult);

    tour::CheckCaptures(out);
    ExpectGameOneSound(wave);
    ExpectTheTourFiles(dir, configBefore, iniBefore, score);
    if (::testing::Test::HasFailure()) KeepFailed(out, dir / "tour.txt", layout + "-whole");
}

// The tour in its four parts (tour::PartScript), each a test of its own that CTest runs after the
// one before (a fixture each, tests/CMakeLists.txt): the parts of a layout hand on the game folder
// (saves, global data, settings) and the captures in the build folder (tour-state/<layout>), with
// the number of the last part that passed, for this build. A part checks its own songs and that
// each of its captures was written; the last one makes the checks of the whole tour: every probe
// of the captures, the files left, and the comparison with the other layout.
struct Part {
    int64_t from, until;
};
const Part kParts[] = {{tour::kFreshStart, tour::kGameTwoStart}, {tour::kGameTwoStart, tour::kExtrasStart},
                       {tour::kExtrasStart, tour::kLoadStart}, {tour::kLoadStart, INT64_MAX}};

fs::path StateDir(const std::string& layout) { return fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-state" / layout; }

void RunTourPart(const std::string& layout, int32_t index) {
    const Part& part = kParts[index];
    const fs::path state = StateDir(layout);
    const std::string stamp = BuildStamp();
    kest_test::TempDir dir;
    if (index == 0) {
        fs::remove(fs::path(KEST_GAME_BUILD_DIR).parent_path() / "tour-captures" / (layout + ".stamp"));
        fs::remove_all(state);
        fs::create_directories(state / "out");
        MakeLayoutFolder(dir, layout);
        if (::testing::Test::HasFatalFailure()) return;
        fs::copy_file(GameDir(dir) / "config.cfg", state / "config-before.cfg");
        fs::copy_file(GameDir(dir) / "game.ini", state / "ini-before");
    } else {
        ASSERT_EQ(kest_test::ReadFile(state / "done"), stamp + std::to_string(index - 1))
            << "the tour's part " << index << " of this build has not passed (ctest runs it first)";
        fs::copy(state / "game", GameDir(dir), fs::copy_options::recursive);
    }
    fs::remove(state / "done");
    const fs::path out = dir / "out";
    fs::create_directories(out);
    const std::string script = tour::PartScript(tour::TourFor(dir, out), part.from, part.until, false);
    kest_test::WriteFile(dir / "part.txt", script);
    const fs::path wave = dir / "sound.wav";
    const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "part.txt").string() + "' KEST_AUDIO_OUT='" + wave.string() + "'");
    ExpectCleanRun(run, layout);
    for (const fs::path& file : tour::CaptureFiles(script)) EXPECT_TRUE(fs::exists(file)) << file.filename() << " not written";
    if (run.status != 0) return;

    // The part's songs: the story's game and the staff roll in the second, free play in the
    // third. A part's clock reaches a song a few frames off the moved time of its key lines
    // (the title of a fresh start is not the tour's); the game judges a press best within 49 ms
    // of its note and the keys come 8 ms early, so a zero within 40 ms of the moved one and
    // every note hit show that the keys met their notes.
    const Songs songs = ReadSongs(run.err);
    const int64_t shift = tour::PartShift(part.from);
    auto expectZeroNear = [&](int64_t zero) {
        ASSERT_EQ(songs.zeros.size(), 1u);
        EXPECT_LE(std::abs(songs.zeros[0] - (zero + shift)), 40) << "the song's zero " << songs.zeros[0] << " is far from its key lines' " << zero + shift;
    };
    if (index == 1) {
        EXPECT_EQ(songs.starts, (std::vector<std::string>{kStoryStart, kRollStart}));
        expectZeroNear(tour::kStoryMusicZero);
        EXPECT_EQ(songs.best, 30u) << "every note hit";
        ASSERT_EQ(songs.storyResults.size(), 1u);
        ExpectStoryWon(songs.storyResults[0]);
    } else if (index == 2) {
        EXPECT_EQ(songs.starts, std::vector<std::string>{kFreePlayStart});
        expectZeroNear(tour::kFreePlayMusicZero);
        EXPECT_EQ(songs.best, 30u) << "every note hit";
        EXPECT_TRUE(songs.storyResults.empty());
        kest_test::WriteFile(state / "score", FreePlayScore(songs.lastResult));
    } else {
        EXPECT_TRUE(songs.starts.empty()) << songs.starts[0];
    }
    if (index == 0) ExpectGameOneSound(wave);

    for (const auto& e : fs::directory_iterator(out)) fs::copy_file(e.path(), state / "out" / e.path().filename(), fs::copy_options::overwrite_existing);
    fs::remove_all(state / "game");
    fs::copy(GameDir(dir), state / "game", fs::copy_options::recursive);
    if (index == 3) {
        tour::CheckCaptures(state / "out");
        ExpectTheTourFiles(dir, kest_test::ReadFile(state / "config-before.cfg"), kest_test::ReadFile(state / "ini-before"),
                           kest_test::ReadFile(state / "score"));
        if (!::testing::Test::HasFailure()) KeepAndCompare(state / "out", layout);
    }
    if (::testing::Test::HasFailure()) {
        KeepFailed(out, dir / "part.txt", layout + "-part" + std::to_string(index + 1));
        return;
    }
    kest_test::WriteFile(state / "done", stamp + std::to_string(index));
}

TEST(TourRun, FoldersTheFirstGame) { RunTourPart("folders", 0); }
TEST(TourRun, FoldersTheSecondGame) { RunTourPart("folders", 1); }
TEST(TourRun, FoldersTheGalleryAndFreePlay) { RunTourPart("folders", 2); }
TEST(TourRun, FoldersTheLoadScreenAndTheSettingsPages) { RunTourPart("folders", 3); }
TEST(TourRun, ArchivesTheFirstGame) { RunTourPart("archives", 0); }
TEST(TourRun, ArchivesTheSecondGame) { RunTourPart("archives", 1); }
TEST(TourRun, ArchivesTheGalleryAndFreePlay) { RunTourPart("archives", 2); }
TEST(TourRun, ArchivesTheLoadScreenAndTheSettingsPages) { RunTourPart("archives", 3); }
// The whole tour in one run, its songs, probes and files checked as the parts' together; long, so
// only with KEST_LONG_TESTS=1.
TEST(TourRun, FoldersInOneRun) {
    const char* longTests = std::getenv("KEST_LONG_TESTS");
    if (longTests == nullptr || std::string(longTests) != "1") GTEST_SKIP() << "set KEST_LONG_TESTS=1 to run the whole tour in one run";
    RunTheTour("folders");
}

}  // namespace
