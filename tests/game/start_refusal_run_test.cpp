// The game runs headless only when asked: the real program started without a display, on a
// display that names no server, with an unknown KEST_PLATFORM, or headless without an input
// script, says why in one line on standard error and in "log_system.txt" and ends at once with
// status 1, before it reads anything of its folder. A start that cannot find its settings or
// its folder says which and why in one line before its fatal box; a settings file that begins
// with a byte-order mark is read past it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <string>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(StartRefusalRun, WithoutAWindowOrAScriptTheGameSaysWhyAndEnds) {
    const std::string howHeadless = "; set KEST_PLATFORM=headless to run without a window";
    const struct {
        const char* name;
        std::string env;  // after `env -u DISPLAY -u WAYLAND_DISPLAY -u KEST_PLATFORM -u KEST_SCRIPT`
        std::string lead;  // the line (without "halvenne: ") begins so ...
        std::string tail;  // ... and ends so (SDL's own words may come between)
    } cases[] = {
        {"no display", "", "no display (DISPLAY and WAYLAND_DISPLAY are unset)" + howHeadless, ""},
        {"a display that names no server", "DISPLAY=:999", "cannot open a window on DISPLAY=\":999\" (SDL: ", ")" + howHeadless},
        {"a window asked for without a display", "KEST_PLATFORM=sdl", "cannot open a window without a display (", ")" + howHeadless},
        {"an unknown backend", "DISPLAY=:999 KEST_PLATFORM=window",
         "unknown KEST_PLATFORM \"window\"; it takes sdl (a window) or headless (no window)", ""},
        {"headless without a script", "KEST_PLATFORM=headless",
         "KEST_PLATFORM=headless without an input script (KEST_SCRIPT is unset): nothing would end the run; name a "
         "script in KEST_SCRIPT, or unset KEST_PLATFORM to play in a window",
         ""},
        {"headless with a script that cannot be read", "KEST_PLATFORM=headless KEST_SCRIPT=/nonexistent/script.txt",
         "the input script \"/nonexistent/script.txt\" (KEST_SCRIPT) cannot be read (No such file or directory); a headless run needs one to end", ""},
        // Only a regular file of at most 16 MiB: before, a folder ran for ever, a FIFO blocked
        // the start, a device was read without end.
        {"headless with a folder for a script", "KEST_PLATFORM=headless KEST_SCRIPT=/tmp",
         "the input script \"/tmp\" (KEST_SCRIPT) is a folder; a headless run needs one to end", ""},
        {"headless with a FIFO for a script", "KEST_PLATFORM=headless KEST_SCRIPT=@fifo",
         "the input script \"@fifo\" (KEST_SCRIPT) is a FIFO; a headless run needs one to end", ""},
        {"headless with a device for a script", "KEST_PLATFORM=headless KEST_SCRIPT=/dev/zero",
         "the input script \"/dev/zero\" (KEST_SCRIPT) is a device; a headless run needs one to end", ""},
        {"headless with a script over 16 MiB", "KEST_PLATFORM=headless KEST_SCRIPT=@large",
         "the input script \"@large\" (KEST_SCRIPT) is larger than 16 MiB (16777217 bytes); a headless run needs one to end", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        // An empty game folder: the refusal comes before the game reads anything of it. The
        // time-out only ends a run that would otherwise never end.
        fs::create_directories(GameDir(dir));
        // "@fifo" and "@large" stand for a FIFO and a sparse file one byte over the bound, made here.
        auto made = [&](std::string text) {
            for (const char* name : {"@fifo", "@large"}) {
                for (size_t at = text.find(name); at != std::string::npos; at = text.find(name)) {
                    text.replace(at, std::string(name).size(), (dir / (name + 1)).string());
                }
            }
            return text;
        };
        if (c.env.find("@fifo") != std::string::npos) {
            ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        }
        if (c.env.find("@large") != std::string::npos) {
            kest_test::WriteFile(dir / "large", "");
            fs::resize_file(dir / "large", (16u << 20) + 1);
        }
        const std::string command = "cd / && env -u DISPLAY -u WAYLAND_DISPLAY -u KEST_PLATFORM -u KEST_SCRIPT XDG_RUNTIME_DIR='" +
                                    OwnRuntimeDir(dir).string() + "' KEST_GAME_DIR='" + GameDir(dir).string() + "' " + made(c.env) +
                                    " timeout -s KILL 120 '" + std::string(KEST_GAME_BUILD_DIR) + "/halvenne' > '" +
                                    (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() + "'";
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        const std::string err = kest_test::ReadFile(dir / "err.txt");
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(kest_test::ReadFile(dir / "out.txt"), "");
        // One line, the same in both places.
        ASSERT_EQ(err.rfind("halvenne: ", 0), 0u) << err;
        EXPECT_EQ(err, "halvenne: " + log) << err;
        EXPECT_EQ(log.rfind(made(c.lead), 0), 0u) << log;
        EXPECT_GE(log.size(), c.lead.size() + c.tail.size() + 1) << log;
        EXPECT_EQ(log.substr(log.size() - c.tail.size() - 1), c.tail + "\n") << log;
        EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
    }
}

// The settings file that cannot give the modules' folder, and a game folder that is not there:
// one line on standard error (and in the log, where there is a folder for it) names the file
// or the folder and why, before the fatal box of the module that then cannot be loaded, which
// stays as it is (status 255); without a folder for the log, standard error says so and takes
// the log's lines. A byte-order mark is read past: the game starts.
TEST(StartRefusalRun, ASettingsFileOrAGameFolderThatCannotStartTheGameIsNamed) {
    constexpr int kFatal = 255;
    const std::string noFolders =
        ": no module folder and no archive folder is set, so the game looks for them in the game folder itself; the "
        "file is not created at exit";
    const std::string noKeys =
        ": it names no module folder ([system] module) and no archive folder ([archive] pic, scenario, se, voice, music, "
        "score)";
    const struct {
        const char* name;
        std::function<void(const fs::path& game)> make;  // spoils the copy of the demo
        std::string folder;  // KEST_GAME_DIR, under the test's folder ("": the demo's copy)
        int status;
        std::string line;  // the lines of standard error, without the first "halvenne: "
        bool logged;       // also in "log_system.txt"
    } cases[] = {
        {"a byte-order mark",
         [](const fs::path& game) {
             kest_test::WriteFile(game / "config.cfg", "\xEF\xBB\xBF" + kest_test::ReadFile(game / "config.cfg"));
         },
         "", 0, "", true},
        {"missing", [](const fs::path& game) { fs::remove(game / "config.cfg"); }, "", kFatal,
         "settings: \"config.cfg\" is missing" + noFolders, true},
        {"empty", [](const fs::path& game) { kest_test::WriteFile(game / "config.cfg", ""); }, "", kFatal,
         "settings: \"config.cfg\" is empty" + noKeys, true},
        {"a FIFO",
         [](const fs::path& game) {
             fs::remove(game / "config.cfg");
             ASSERT_EQ(mkfifo((game / "config.cfg").c_str(), 0600), 0);
         },
         "", kFatal, "settings: \"config.cfg\" is a FIFO" + noFolders, true},
        {"a folder",
         [](const fs::path& game) {
             fs::remove(game / "config.cfg");
             fs::create_directory(game / "config.cfg");
         },
         "", kFatal, "settings: \"config.cfg\" is a folder" + noFolders, true},
        {"a link to nothing",
         [](const fs::path& game) {
             fs::remove(game / "config.cfg");
             fs::create_symlink("gone.cfg", game / "config.cfg");
         },
         "", kFatal, "settings: \"config.cfg\" is a link to nothing" + noFolders, true},
        {"grown past the settings reader's bound by junk lines",
         [](const fs::path& game) {
             std::string bytes = kest_test::ReadFile(game / "config.cfg");
             while (bytes.size() < (20u << 20)) bytes += "junk=1\n";
             bytes.resize(20u << 20);
             kest_test::WriteFile(game / "config.cfg", bytes);
         },
         "", kFatal,
         "settings: \"config.cfg\" is larger than the settings reader's bound of 16 MiB (20971520 bytes): none of it is "
         "read",
         true},
        {"a zero byte in the module path",
         [](const fs::path& game) {
             std::string bytes = kest_test::ReadFile(game / "config.cfg");
             const size_t at = bytes.find("module=./module/");
             ASSERT_NE(at, std::string::npos);
             bytes.replace(at, 16, std::string("module=./mod\0ule/", 17));
             kest_test::WriteFile(game / "config.cfg", bytes);
         },
         "", kFatal,
         "settings: \"config.cfg\" holds a zero byte in line 2, in the value of [system] module (\"./mod\\x00ule/\"): a "
         "settings file is text, and a value ends at a zero byte",
         true},
        // No log can be written there: standard error says so, and takes its lines.
        {"KEST_GAME_DIR naming nothing", [](const fs::path&) {}, "nothing", kFatal,
         "the game folder \"@/nothing\" (KEST_GAME_DIR) does not exist: nothing of the game can be read\n"
         "halvenne: log_system.txt cannot be written (its folder cannot be reached (No such file or directory)): its "
         "lines go to standard error while it cannot be written\n"
         "halvenne: module \"loader.dll\" cannot be loaded: its folder is missing or is not a folder",
         false},
        {"KEST_GAME_DIR naming a file", [](const fs::path& game) { kest_test::WriteFile(game / "../a file", "x"); },
         "a file", kFatal,
         "the game folder \"@/a file\" (KEST_GAME_DIR) is not a folder: nothing of the game can be read\n"
         "halvenne: log_system.txt cannot be written (no file can be made in its folder (Not a directory)): its lines "
         "go to standard error while it cannot be written\n"
         "halvenne: module \"loader.dll\" cannot be loaded: its folder is missing or is not a folder",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        c.make(GameDir(dir));
        if (::testing::Test::HasFatalFailure()) return;
        // A start that gets past its modules is closed at the title.
        kest_test::WriteFile(dir / "script.txt", "8000 answer ok\n8000 close\n");
        std::string env = "KEST_SCRIPT='" + (dir / "script.txt").string() + "'";
        if (!c.folder.empty()) env += " KEST_GAME_DIR='" + (dir / c.folder).string() + "'";
        const GameRun run = RunGame(dir, env);
        EXPECT_EQ(run.status, c.status) << run.err;
        std::string line = c.line;
        if (const size_t at = line.find('@'); at != std::string::npos) line.replace(at, 1, dir.str());
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        if (c.status == 0) {
            // Read past, and named in the log only.
            EXPECT_EQ(run.err.find("halvenne: "), std::string::npos) << run.err;
            EXPECT_NE(log.find("settings: \"config.cfg\" starts with a UTF-8 byte-order mark: the mark is read past"),
                      std::string::npos)
                << log;
            continue;
        }
        // The line, then the box as it was; nothing else.
        EXPECT_EQ(run.err, "halvenne: " + line +
                               "\nmessagebox: システムエラー: 必要モジュールの呼び出しに失敗しました(3)\n"
                               "messagebox: システムエラー: システムを終了します\n");
        if (c.logged) {
            EXPECT_EQ(log.rfind(line + "\n", 0), 0u) << log;
            EXPECT_EQ(log.find(line, 1), std::string::npos) << "once: " << log;
        }
    }
}

}  // namespace
