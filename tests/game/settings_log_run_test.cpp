// The real program on its own settings and log: a log_system.txt that cannot be written is said
// once on standard error, with the cause, and the lines meant for it go there (the run goes on,
// and a FIFO at the name blocks nothing); values of config.cfg the game cannot use are named once
// with what it uses, and the file is written back as before; a config.cfg cut before a section
// the start needs is named with the section before the faults it leads to.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The demo's config.cfg with [config] use_sse replaced: a line only the log would show.
void SpoilUseSse(const fs::path& game) { SetIniValue(game / "config.cfg", "use_sse", "maybe"); }

TEST(SettingsLogRun, ALogThatCannotBeWrittenIsSaidOnceAndItsLinesGoToStandardError) {
    const struct {
        const char* name;
        std::function<void(const fs::path& log)> make;
        std::string cause;
    } cases[] = {
        {"a folder", [](const fs::path& log) { fs::create_directory(log); }, "a folder has its name"},
        {"a FIFO", [](const fs::path& log) { ASSERT_EQ(mkfifo(log.c_str(), 0600), 0); },
         "something that is not a regular file has its name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        SpoilUseSse(GameDir(dir));
        c.make(GameDir(dir) / "log_system.txt");
        if (::testing::Test::HasFatalFailure()) return;
        const GameRun run = RunGame(dir, ClosingAt(dir) + " timeout -s KILL 120");
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string notice = "halvenne: log_system.txt cannot be written (" + c.cause +
                                   "): its lines go to standard error while it cannot be written\n";
        EXPECT_EQ(Occurrences(run.err, notice), 1u) << run.err;
        EXPECT_EQ(run.err.rfind(notice, 0), 0u) << "said before the first line it would lose: " << run.err;
        EXPECT_EQ(Occurrences(run.err, "halvenne: settings: config.cfg [config] use_sse \"maybe\" is none of true, "
                                       "false: the game uses \"true\"\n"),
                  1u)
            << run.err;
        EXPECT_FALSE(fs::is_regular_file(GameDir(dir) / "log_system.txt")) << "what stands at the name stays";
    }
}

TEST(SettingsLogRun, WhatTheSettingsFileCannotGiveIsNamedBeforeWhatItCauses) {
    // Values the game cannot use: named once in the log; the file is written back with the
    // mode and place in use, as before.
    {
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        const fs::path cfg = GameDir(dir) / "config.cfg";
        SpoilUseSse(GameDir(dir));
        SetIniValue(cfg, "pos", "-99999999999,abc");
        SetIniValue(cfg, "screen", "\x1b[31mbig");
        const GameRun run = RunGame(dir, ClosingAt(dir));
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        for (const std::string line : {
                 "settings: config.cfg [setting] screen \"\\x1b[31mbig\" is none of window, full16, full32: the game "
                 "uses the screen mode in use (\"window\")\n",
                 "settings: config.cfg [config] use_sse \"maybe\" is none of true, false: the game uses \"true\"\n",
                 "settings: config.cfg [setting] pos \"-99999999999,abc\" is not two whole numbers x,y: the game uses "
                 "0,0\n",
             }) {
            EXPECT_EQ(Occurrences(log, line), 1u) << line << log;
        }
        const std::string written = kest_test::ReadFile(cfg);
        EXPECT_NE(written.find("\nscreen=window"), std::string::npos) << written;
        EXPECT_NE(written.find("\npos=0,0"), std::string::npos) << written;
        EXPECT_NE(written.find("\nuse_sse=maybe"), std::string::npos) << "a key the game only reads stays" << written;
    }
    // Cut before its [archive] section: the section is the first thing said, on standard error
    // and in the log; the start then ends as it did (no script file), with status 1.
    {
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        const fs::path cfg = GameDir(dir) / "config.cfg";
        const std::string whole = kest_test::ReadFile(cfg);
        kest_test::WriteFile(cfg, whole.substr(0, whole.find("[archive]")));
        const GameRun run = RunGame(dir, ClosingAt(dir));
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string line =
            "settings: \"config.cfg\" has no [archive] section (pic, scenario, se, voice, music, score): the game looks "
            "for those folders' files in the game folder itself\n";
        EXPECT_EQ(run.err.rfind("halvenne: " + line, 0), 0u) << run.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(log.rfind(line, 0), 0u) << log;
        EXPECT_EQ(Occurrences(log, line), 1u) << log;
    }
}

// Lines of the log that say what happened, each once, and never the line that would mislead:
// each case spoils one thing of the demo's settings.
TEST(SettingsLogRun, TheLogSaysWhatTheGameDid) {
    const struct {
        const char* name;
        std::function<void(const fs::path& cfg)> spoil;
        int status;
        std::string line;     // in the log once
        std::string notLine;  // nowhere in the log
    } cases[] = {
        {"the scripts' key missing",
         [](const fs::path& cfg) {
             std::string text = kest_test::ReadFile(cfg);
             const size_t at = text.find("\nscenario=");
             ASSERT_NE(at, std::string::npos);
             text.erase(at + 1, text.find('\n', at + 1) - at);
             kest_test::WriteFile(cfg, text);
         },
         1,
         "settings: \"config.cfg\" [archive] lacks the key scenario: the game looks for those folders' files in the game "
         "folder itself\n",
         "the project lists no script file"},
        {"a position that is no two numbers",
         [](const fs::path& cfg) { SetIniValue(cfg, "pos", "-99999999999,abc"); },
         0,
         "settings: config.cfg [setting] pos \"-99999999999,abc\" is not two whole numbers x,y: the game uses 0,0\n",
         "-2147483648"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        c.spoil(GameDir(dir) / "config.cfg");
        if (::testing::Test::HasFatalFailure()) return;
        const GameRun run = RunGame(dir, ClosingAt(dir));
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(Occurrences(log, c.line), 1u) << log;
        EXPECT_EQ(log.find(c.notLine), std::string::npos) << log;
    }
}

}  // namespace
