// kesttool's previews on a game folder: each ends by itself once its input script has nothing
// more to do (or, when it can do nothing without one, says so at once); none creates or changes
// the folder's saves, global data or "game.ini" unless --keep-saves asks it to; and the failures
// of `scenario trace --save-at` and of `minigame play` without a chart name what failed.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"
#include "tools/common/demo_save.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace preview_test {

using preview_fixture::Fill;
using preview_fixture::RunTool;

const std::string kStopped = "stopped waiting: nothing happened for 60000 ms";

// The inputs beside the demo game: a script that only moves the pointer, and one that saves in
// the first slot of the save screen, says yes and leaves with Escape.
void MakeInputs(const kest_test::TempDir& dir) {
    MakeToolDemoFolder(dir);
    kest_test::WriteFile(dir / "idle.txt", "100 move 400 300\n+500 move 410 300\n");
    const std::string click = "1500 move " + std::to_string(kDemoSaveList.left + 100) + " " + std::to_string(kDemoSaveList.top + 45) +
                              "\n+30 button left down\n+50 button left up\n";
    const std::string yes = "+500 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n";
    kest_test::WriteFile(dir / "save.txt", click + yes + "+1500 key escape down\n+40 key escape up\n");
    std::string turns = "100 move 400 300\n";
    for (int32_t t = 2000; t <= 6000; t += 2000) turns += std::to_string(t) + " button left down\n+50 button left up\n";
    kest_test::WriteFile(dir / "turns.txt", turns);
}

// Every file under the game folder's save folders, and its "game.ini", by relative path.
std::map<std::string, std::string> SavesOf(const fs::path& game) {
    std::map<std::string, std::string> files;
    for (const char* folder : {"save", "savestream"}) {
        if (!fs::exists(game / folder)) continue;
        for (const auto& e : fs::recursive_directory_iterator(game / folder)) {
            if (!e.is_directory()) files[fs::relative(e.path(), game).string()] = kest_test::ReadFile(e.path());
        }
    }
    files["game.ini"] = kest_test::ReadFile(game / "game.ini");
    return files;
}

std::vector<std::string> Names(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) names.push_back(name);
    return names;
}

struct EndCase {
    const char* what;
    std::string args;  // after "kesttool", with {g} the game folder and {d} the test's folder
    int status;
    std::vector<std::string> lines;  // in this order in the output (standard error for status 1)
};

// With no script, or one that never closes the screen, each preview ends by itself: a line says
// that it stopped waiting, then its usual last line, with the status a close gives. One that
// can do nothing without a script says so at once.
TEST(KesttoolPreviews, EndByThemselvesAfterTheScriptsLastLine) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const EndCase cases[] = {
        {"saveload without a script", "game saveload {g}", 2, {"kesttool: game saveload needs --script"}},
        {"saveload, a script that never closes it", "game saveload {g} --script {d}/idle.txt", 0, {kStopped, " closed\n"}},
        {"free play, the pointer only", "minigame play {g} {d}/mini --freeplay --script {d}/idle.txt", 0, {kStopped, "closed at "}},
        {"free play without a script", "minigame play {g} {d}/mini --freeplay", 0, {kStopped, "closed at "}},
        {"title", "game title {g} --script {d}/idle.txt", 0, {kStopped, "closed"}},
        {"config", "game config {g} --script {d}/idle.txt", 0, {kStopped, " close cancel"}},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.what);
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        const std::string& text = c.status == 0 ? run.out : run.err;
        size_t at = 0;
        for (const std::string& line : c.lines) {
            at = text.find(line, at);
            ASSERT_NE(at, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        }
    }
}

// The previews and runs that set the game up, each on the demo folder (and its inputs).
const std::map<std::string, std::string> kPreviews = {
    {"game textwin", "game textwin {g} {d}/textwin.png text"},
    {"game nameq", "game nameq {g} {d}/nameq.png 'Keep?'"},
    {"game fin", "game fin {g} {d}/fin --at 0"},
    {"game gallery", "game gallery {g} {d}/gallery"},
    {"game config", "game config {g} --script {d}/idle.txt"},
    {"game title", "game title {g} --script {d}/idle.txt"},
    {"game saveload", "game saveload {g} --mode save --script {d}/save.txt"},
    {"chart flight", "chart flight {g} {g}/data/score/zb_song01_e.zbs 0,1000"},
    {"minigame play", "minigame play {g} {d}/mini --freeplay --script {d}/idle.txt"},
    {"scenario play --game", "scenario play {g} {d}/play --game --script {d}/turns.txt"},
    {"scenario check", "scenario check {g}"},
};

class KesttoolPreviewSaves : public ::testing::TestWithParam<const char*> {};

// On a folder without saves the preview leaves none; on a folder with saves (made by a save
// run kept with --keep-saves) it leaves every one of them, the global data and "game.ini" byte
// for byte, and no copy behind in the temporary folder.
TEST_P(KesttoolPreviewSaves, LeaveTheFoldersSavesAlone) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    const std::string args = Fill(kPreviews.at(GetParam()), dir);
    const std::map<std::string, std::string> none = SavesOf(game);

    kest_test::ToolRun run = RunTool(dir, args);
    EXPECT_NE(run.status, -1) << run.err;
    EXPECT_EQ(Names(SavesOf(game)), Names(none)) << run.out << run.err;
    EXPECT_EQ(SavesOf(game), none) << "game.ini changed";

    run = RunTool(dir, Fill("game saveload {g} --mode save --script {d}/save.txt --keep-saves", dir));
    ASSERT_EQ(run.status, 0) << run.err;
    const std::map<std::string, std::string> kept = SavesOf(game);
    ASSERT_TRUE(kept.count("save/data001.sav") == 1 && kept.count("save/data0000.sav") == 1) << run.out;

    run = RunTool(dir, args);
    EXPECT_NE(run.status, -1) << run.err;
    EXPECT_EQ(Names(SavesOf(game)), Names(kept)) << run.out << run.err;
    EXPECT_TRUE(SavesOf(game) == kept) << "a save, the global data or game.ini changed";
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the copy of the saves was left behind";
}

INSTANTIATE_TEST_SUITE_P(EveryPreview, KesttoolPreviewSaves,
                         ::testing::Values("game textwin", "game nameq", "game fin", "game gallery", "game config",
                                           "game title", "game saveload", "chart flight", "minigame play",
                                           "scenario play --game", "scenario check"),
                         game_test::CommandCaseName);

// A preview whose script closes the window while the game still starts (the logo) ends as a
// closed run, with status 0, leaving the folder's saves as they were and no copy behind; a close
// after the start ends with the preview's own closed line. Before, a close in the start ended
// the tool by abort.
TEST(KesttoolPreviews, ACloseWhileTheGameStartsEndsTheRunClosed) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    ASSERT_EQ(RunTool(dir, Fill("game saveload {g} --mode save --script {d}/save.txt --keep-saves", dir)).status, 0);
    const std::map<std::string, std::string> kept = SavesOf(game);
    const std::string inStart = ", while the game started\n";
    const struct {
        const char* what;
        const char* args;
        const char* close;  // the script
        std::string last;   // the end of the output
    } cases[] = {
        {"minigame play at 0 ms", "minigame play {g} {d}/mini --mode 2 --song 101 --bg 5130", "0 close\n", inStart},
        {"minigame play at 100 ms", "minigame play {g} {d}/mini --mode 2 --song 101 --bg 5130", "100 close\n", inStart},
        {"minigame play in the game", "minigame play {g} {d}/mini --mode 2 --song 101 --bg 5130", "600 close\n", "closed at 600 ms\n"},
        {"game saveload at 0 ms", "game saveload {g}", "0 close\n", inStart},
        {"game saveload in the logo", "game saveload {g}", "1000 close\n", inStart},
        {"game saveload on its screen", "game saveload {g}", "6000 close\n", " closed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kest_test::WriteFile(dir / "close.txt", c.close);
        const kest_test::ToolRun run = RunTool(dir, Fill(std::string(c.args) + " --script {d}/close.txt", dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(run.out.size() >= c.last.size() && run.out.compare(run.out.size() - c.last.size(), c.last.size(), c.last) == 0)
            << run.out << run.err;
        EXPECT_TRUE(SavesOf(game) == kept) << "a save, the global data or game.ini changed";
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the copy of the saves was left behind";
    }
}

// A close at any moment of the start gives one answer: the same status and words whether it
// comes in the start's first frame, during the logo or once the run plays. A close while the
// game starts waits until the start has ended, so the start's refusals are decided first; a
// refusal README places before the game runs (a song without a chart) is given at every moment.
struct CloseCase {
    const char* what;
    const char* args;
    int status;
    const char* refusal;  // the whole of standard error for status 1
};

class KesttoolCloseAtAnyMoment : public ::testing::TestWithParam<CloseCase> {};

TEST_P(KesttoolCloseAtAnyMoment, GivesTheSameAnswer) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const CloseCase& c = GetParam();
    for (const int32_t ms : {0, 50, 100, 150, 300, 1000}) {
        SCOPED_TRACE(std::to_string(ms) + " ms");
        kest_test::WriteFile(dir / "close.txt", std::to_string(ms) + " close\n");
        const kest_test::ToolRun run = RunTool(dir, Fill(std::string(c.args) + " --script {d}/close.txt", dir));
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the copy of the saves was left behind";
        if (c.status != 0) {
            // The tool's words; the close's question shows (messagebox: ...) when the close came
            // while the start ran.
            std::string words;
            for (size_t at = 0, end; at < run.err.size(); at = end + 1) {
                end = run.err.find('\n', at);
                if (end == std::string::npos) end = run.err.size();
                if (run.err.compare(at, 12, "messagebox: ") != 0) words += run.err.substr(at, end - at + 1);
            }
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(words, c.refusal);
            continue;
        }
        // The last line: "closed at <ms> ms", the close's own time, with ", while the game
        // started" when the start was still running.
        const size_t from = run.out.rfind("closed at ");
        ASSERT_NE(from, std::string::npos) << run.out << run.err;
        const std::string last = run.out.substr(from);
        uint32_t at = 0;
        char rest[64] = {};
        ASSERT_GE(std::sscanf(last.c_str(), "closed at %u ms%63[^\n]", &at, rest), 1) << last;
        EXPECT_TRUE(std::string(rest).empty() || std::string(rest) == ", while the game started") << last;
        EXPECT_GE(at, static_cast<uint32_t>(ms)) << last;
        EXPECT_EQ(run.err.find("before its title"), std::string::npos) << run.err;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Previews, KesttoolCloseAtAnyMoment,
    ::testing::Values(CloseCase{"scenario_play_game", "scenario play {g} {d}/play --game", 0, ""},
                      CloseCase{"minigame_play", "minigame play {g} {d}/mini --mode 1 --song 101", 0, ""},
                      CloseCase{"minigame_play_without_a_chart", "minigame play {g} {d}/mini --mode 0 --song 1", 1,
                                "kesttool: song 1 has no chart: its %score% cell is empty\n"}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.what); });

// --keep-saves keeps what the run wrote: the minigame's ranking in the global data, and the
// settings a configuration page changed.
TEST(KesttoolPreviews, KeepSavesWritesToTheFolder) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    const kest_test::ToolRun run = RunTool(dir, Fill("minigame play {g} {d}/mini --freeplay --script {d}/idle.txt --keep-saves", dir));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(GameDir(dir) / "save/data0000.sav"));
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A save that cannot be written is named with its cause; a song without a chart fails, named.
TEST(KesttoolPreviews, NameWhatCannotBeDone) {
    kest_test::TempDir dir;
    MakeInputs(dir);
    if (HasFatalFailure()) return;
    fs::create_directories(dir / "a folder");
    const struct {
        const char* what;
        std::string args;
        std::string line;
    } cases[] = {
        {"a save onto a folder", "scenario trace {g} --save-at 1 {d}/'a folder'",
         "kesttool: cannot write " + (dir / "a folder").string() + " (a folder has its name)\n"},
        {"a save into a missing folder", "scenario trace {g} --save-at 1 {d}/missing/out.sav",
         "kesttool: cannot write " + (dir / "missing/out.sav").string() +
             " (its folder cannot be reached (No such file or directory))\n"},
        {"a song without a chart", "minigame play {g} {d}/mini --mode 0 --song 999999",
         "kesttool: song 999999 has no chart: the game's music table has no entry naming one\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.err.find(c.line), std::string::npos) << run.err;
    }
}

}  // namespace preview_test
