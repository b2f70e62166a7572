// Runs that must not go wrong unseen, end to end: the real program, headless, on a copy of the
// demo folder. A run whose input script has run out ends 60 s of play after the later of the
// script's last line and the last thing that happened, with one line on standard error and in
// the system log and status 1; an "idle" line gives it longer. Copies started together on one folder: exactly one runs, the others leave at
// once saying so. Global save data that cannot be written is said with its cause, told on
// screen once, and a run whose last write failed ends with status 1. A quick save's "history"
// copy that was not written and a missing or unusable "game.ini" are logged.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

GameRun RunScript(const kest_test::TempDir& dir, const std::string& script, const std::string& env = "") {
    kest_test::WriteFile(dir / "script.txt", script);
    return RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "' " + env);
}

// The number after `lead` in the text (-1 when it is not there).
long long NumberAfter(const std::string& text, const std::string& lead) {
    const size_t at = text.find(lead);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + lead.size());
}

// A script that ran out, whatever it did before: the run ends 60 s of play after the later of
// its last line and the last thing that happened, saying which and where the play stood; the
// time of a later line (an "idle" one among them) moves the end. A wait ends by its own
// time-out and only then counts as a line that has run. Before, these runs never ended; then a
// wait that held ended the run 60 s after it started, whatever its time-out.
TEST(RunEnd, AHeadlessRunWhoseScriptRanOutEnds) {
    const std::string title = "outside the scenario (the title or one of its screens)";
    // The title's and the story's songs play once through after the earliest lines.
    const char* song = "the last song's first play-through";
    const struct {
        const char* name;
        std::string script;
        const char* counted;        // what the report counted from
        long long countedAtLeast;   // its time, at least
        std::string place;          // where the play stood
    } cases[] = {
        {"an empty script", "", song, 0, title},
        {"a script that only moves the pointer", "500 move 10 10\n700 move 20 20\n", song, 700, title},
        {"a script that leaves the game on its story", FromNewGame("3000 move 400 300\n"), song, kNewGameMs + 3000,
         "in the scenario at "},
        // The click turns the page after the story's song has played: the next page comes
        // after the script's last line.
        {"a page turned after the last line", FromNewGame("20000 button left down\n20000 button left up\n"), "the last page turned",
         kNewGameMs + 20000, "in the scenario at "},
        {"a script whose idle line asks for longer", "500 move 10 10\n70000 idle\n", "its last line", 70000, title},
        // The lines after a wait that never comes run after its time-out, the rule counts from
        // them: a wait's line runs when it ends.
        {"a wait for a text that never comes", "500 move 10 10\n1000 wait 5000 text never-appears\n+100 move 20 20\n",
         "its last line", 6100, title},
        {"a wait for a colour that never comes, clicking", "1000 wait 5000 pixel 0 0 010203 clicking 5 5\n", "its last line", 6000,
         title},
        // Lines past the time bound are bad lines: the script is empty.
        {"lines past the time bound", "+2147483647 idle\n+2147483647 idle\n", song, 0, title},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        const GameRun run = RunScript(dir, c.script, "timeout -s KILL 600");
        EXPECT_EQ(run.status, 1) << run.err.substr(0, 2000);
        const std::string lead = std::string("halvenne: the input script ran out: 60 s of play after ") + c.counted + " (at ";
        ASSERT_EQ(Count(run.err, lead), 1u) << run.err.substr(0, 2000);
        const long long countedAt = NumberAfter(run.err, lead);
        const long long endedAt = NumberAfter(run.err, " the game still runs at ");
        EXPECT_GE(countedAt, c.countedAtLeast);
        EXPECT_GE(endedAt, countedAt + 60000) << run.err;
        EXPECT_LT(endedAt, countedAt + 61000) << run.err;
        EXPECT_NE(run.err.find(" ms; the play stood " + c.place), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("the run ends (a line at the end of the script, e.g. \"+60000 idle\", gives it longer)"),
                  std::string::npos)
            << run.err;
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(Count(log, "the input script ran out: "), 1u) << log;
    }
}

// A run that a later line keeps busy is not cut at 60 s: it ends by its own close, also when
// that line comes after a wait that holds longer than 60 s and ends by its time-out.
TEST(RunEnd, ALaterLineIsWaitedFor) {
    const struct {
        const char* name;
        const char* script;
    } cases[] = {
        {"a line at 90 s", "500 move 10 10\n90000 answer ok\n90000 close\n"},
        {"a line after a wait of 90 s", "1000 wait 90000 text NEVER-COMES\n+100 close\n+200 answer yes\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        const GameRun run = RunScript(dir, c.script);
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
        EXPECT_EQ(run.err.find("the input script ran out"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("messagebox: "), std::string::npos) << "the close box was shown";
    }
}

// Copies started together on one folder: the lock is taken where it is checked, so exactly one
// runs. The settings program (started when "game.ini" is missing) holds the copy that runs
// until the others have left: before, every copy passed the check before any took the lock.
TEST(RunEnd, OfCopiesStartedTogetherExactlyOneRuns) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    if (HasFatalFailure()) return;
    const fs::path game = GameDir(dir);
    fs::remove(game / "game.ini");
    kest_test::WriteFile(game / "config.exe",
                         "#!/bin/sh\necho ran >> ran.txt\nwhile [ ! -e go ]; do sleep 0.01; done\nprintf '[GAME]\\n' > game.ini\n");
    fs::permissions(game / "config.exe", fs::perms::owner_all);
    ClosingAt(dir);
    const std::string runtime = OwnRuntimeDir(dir).string();
    const std::string program = std::string(KEST_GAME_BUILD_DIR) + "/halvenne";
    constexpr int kCopies = 4;
    std::vector<pid_t> copies;
    for (int i = 0; i < kCopies; ++i) {
        const std::string err = (dir / ("err" + std::to_string(i) + ".txt")).string();
        const pid_t child = fork();
        if (child == 0) {
            setenv("KEST_PLATFORM", "headless", 1);
            setenv("KEST_GAME_DIR", game.c_str(), 1);
            setenv("KEST_SCRIPT", (dir / "closing.txt").c_str(), 1);
            if (chdir("/") != 0 || !freopen("/dev/null", "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_GT(child, 0);
        copies.push_back(child);
    }
    // Until all but one have ended, or more than one runs the settings program (the fault).
    auto ended = [&] {
        int n = 0;
        for (pid_t child : copies) {
            siginfo_t info{};
            n += waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child;
        }
        return n;
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
    while (ended() < kCopies - 1 && Count(kest_test::ReadFile(game / "ran.txt"), "ran") < 2 &&
           std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kest_test::WriteFile(game / "go", "");
    int ran = 0, left = 0;
    for (int i = 0; i < kCopies; ++i) {
        int status = 0;
        waitpid(copies[static_cast<size_t>(i)], &status, 0);
        const std::string err = kest_test::ReadFile(dir / ("err" + std::to_string(i) + ".txt"));
        if (err == "halvenne: another copy of the game is running (it holds the lock \"DRAVIN_APP\"); this one leaves\n") {
            ++left;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        } else {
            ++ran;
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << err.substr(0, 2000);
        }
    }
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(left, kCopies - 1);
    EXPECT_EQ(kest_test::ReadFile(game / "ran.txt"), "ran\n") << "the settings program ran once";
}

// Global data that cannot be written: the first failure is said with its cause on standard
// error and in the log, the player is told on screen once, and the run, whose last write failed
// too, ends with status 1. Before, the run ended with 0 and the progress was dropped unseen.
TEST(RunEnd, ProgressThatCannotBeSavedIsToldOnceAndFailsTheRun) {
    const struct {
        const char* name;
        void (*spoil)(const kest_test::TempDir& dir);
        std::string cause;  // empty: the data is written
        bool readOnly;      // the game folder read-only: its log cannot be written either
    } cases[] = {
        {"a writable folder", [](const kest_test::TempDir&) {}, "", false},
        {"a read-only game folder", [](const kest_test::TempDir& dir) { fs::create_directories(GameDir(dir) / "save"); },
         "no file can be made in its folder (", true},
        {"save a file", [](const kest_test::TempDir& dir) { kest_test::WriteFile(GameDir(dir) / "save", "x"); },
         "no file can be made in its folder (Not a directory)", false},
        {"the data a FIFO",
         [](const kest_test::TempDir& dir) {
             fs::create_directories(GameDir(dir) / "save");
             ASSERT_EQ(mkfifo((GameDir(dir) / "save" / "data0000.sav").c_str(), 0600), 0);
         },
         "something that is not a regular file has its name", false},
        {"the data a folder", [](const kest_test::TempDir& dir) { fs::create_directories(GameDir(dir) / "save" / "data0000.sav"); },
         "a folder has its name", false},
        {"save a link out of the folder",
         [](const kest_test::TempDir& dir) {
             fs::create_directories(dir / "elsewhere");
             fs::create_directory_symlink(dir / "elsewhere", GameDir(dir) / "save");
         },
         "its folder leads out of the game folder", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        fs::remove_all(GameDir(dir) / "save");
        c.spoil(dir);
        // Read-only: for a user, by the folders' modes; the superuser writes past those, so its
        // run gets a read-only mount of the folder in a namespace of its own (when it can have one).
        std::string readOnly;
        if (c.readOnly && geteuid() != 0) {
            for (const auto& e : fs::recursive_directory_iterator(GameDir(dir))) {
                if (e.is_directory()) fs::permissions(e.path(), fs::perms::owner_write, fs::perm_options::remove);
            }
            fs::permissions(GameDir(dir), fs::perms::owner_write, fs::perm_options::remove);
        } else if (c.readOnly) {
            if (std::system("unshare -m true > /dev/null 2>&1") != 0) continue;
            const std::string game = GameDir(dir).string();
            readOnly = "unshare -m sh -c 'mount --bind " + game + " " + game + " && mount -o remount,bind,ro " + game + " " + game +
                       " && exec \"$0\"'";
        }
        const GameRun run = RunScript(dir, FromNewGame("3000 move 400 300\n8000 answer ok\n8000 close\n"), "timeout -s KILL 600 " + readOnly);
        // The log may be what cannot be written: what it holds is checked where there is one.
        const fs::path logFile = GameDir(dir) / "log_system.txt";
        const std::string log = fs::exists(logFile) ? kest_test::ReadFile(logFile) : "";
        fs::permissions(GameDir(dir), fs::perms::owner_all, fs::perm_options::add);
        const std::string first = "global save data: cannot write save/data0000.sav: " + c.cause;
        if (c.cause.empty()) {
            EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
            EXPECT_EQ(run.err.find("global save data"), std::string::npos) << run.err;
            EXPECT_EQ(log.find("global save data"), std::string::npos) << log;
            continue;
        }
        EXPECT_EQ(run.status, 1) << run.err.substr(0, 2000);
        EXPECT_EQ(Count(run.err, "global save data: cannot write "), 1u) << run.err;
        EXPECT_EQ(Count(run.err, first), 1u) << run.err;
        EXPECT_EQ(Count(run.err, "halvenne: global save data: the last write of save/data0000.sav failed"), 1u) << run.err;
        // Every line of the program's own names it first (the boxes are the headless backend's
        // record of what a window would show).
        std::istringstream errLines(run.err);
        for (std::string line; std::getline(errLines, line);) {
            if (line.rfind("messagebox: ", 0) != 0) {
                EXPECT_EQ(line.rfind("halvenne: ", 0), 0u) << line;
            }
        }
        if (c.readOnly) {
            EXPECT_EQ(log, "") << "no log in a read-only folder: standard error alone says it";
            continue;
        }
        EXPECT_EQ(Count(log, first), 1u) << log;
        EXPECT_EQ(Count(log, "the player is told on screen that the progress is not saved"), 1u) << log;
    }
}

// A quick save whose "history" copy has no folder, and "game.ini" missing, a FIFO or a folder:
// one line each in the log (before, nothing).
TEST(RunEnd, AnUnwrittenHistoryCopyAndAnUnusableGameIniAreLogged) {
    const struct {
        const char* name;
        void (*spoil)(const fs::path& game);
        bool quickSave;
        std::string logged;
    } cases[] = {
        {"savestream a file", [](const fs::path& game) { fs::remove_all(game / "savestream"); kest_test::WriteFile(game / "savestream", "x"); },
         true, "quick save: the \"history\" copy was not written: the save folder "},
        {"game.ini missing", [](const fs::path& game) { fs::remove(game / "game.ini"); }, false,
         "settings: \"./game.ini\" is missing (the settings program did not write it): the minigame settings are not read; "
         "their defaults apply"},
        {"game.ini a FIFO",
         [](const fs::path& game) {
             fs::remove(game / "game.ini");
             ASSERT_EQ(mkfifo((game / "game.ini").c_str(), 0600), 0);
         },
         false, "settings: \"./game.ini\" is not a regular file (a FIFO or a device)"},
        {"game.ini a folder",
         [](const fs::path& game) {
             fs::remove(game / "game.ini");
             fs::create_directories(game / "game.ini");
         },
         false, "settings: \"./game.ini\" is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        c.spoil(GameDir(dir));
        const std::string script = c.quickSave ? FromNewGame("3000 move 400 300\n" + ClickBarButton(4000, 6) + "8000 answer ok\n8000 close\n")
                                               : "2000 answer ok\n2000 close\n";
        const GameRun run = RunScript(dir, script, "timeout -s KILL 600");
        EXPECT_EQ(run.status, 0) << run.err.substr(0, 2000);
        const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
        EXPECT_EQ(Count(log, c.logged), 1u) << log;
    }
}

}  // namespace
