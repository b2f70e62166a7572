// How kesttool's previews end: a song longer than the idle limit plays to its result (the idle
// time counts from the last thing that happened, a song playing included); no end the tool can
// see leaves its copy of the saves in the temporary folder (a normal end, the game's fatal box,
// an interrupt), and the copy of a tool killed outright is swept by the next run, nothing else
// touched; memory that cannot be had is never a success. A wait of the script that never comes
// ends by its own time-out, and only then does the idle rule count; a preview that will not
// close stops after ten closes, saying so, with status 1.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"
#include "tools/common/wave_writer.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace preview_end_test {

using preview_fixture::Fill;
using preview_fixture::Quoted;
using preview_fixture::RunTool;

// The names in dir/tmp that the saves' copies use.
std::vector<std::string> Copies(const kest_test::TempDir& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir / "tmp", ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind("kesttool-saves-", 0) == 0) names.push_back(name);
    }
    return names;
}

// The song of the minigame's song 101 replaced by `seconds` of silent PCM.
void LongSong(const kest_test::TempDir& dir, uint32_t seconds) {
    constexpr uint32_t kRate = 8000;
    const kestwave::Bytes wave = kestwave::PcmWave16(std::vector<int16_t>(seconds * kRate, 0), 1, kRate);
    kest_test::WriteFile(GameDir(dir) / "data/music/zb_song01.wav", std::string(wave.begin(), wave.end()));
}

// A song longer than the idle limit plays to its result line, with or without a key script that
// stops long before the song does.
TEST(KesttoolPreviewEnd, ASongLongerThanTheIdleLimitPlaysToItsResult) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    LongSong(dir, 75);
    kest_test::WriteFile(dir / "keys.txt", "500 key d down\n+40 key d up\n1000 key f down\n+40 key f up\n");
    const struct {
        const char* what;
        const char* args;
    } cases[] = {
        {"no script", "minigame play {g} {d}/mini --mode 0 --song 101 --easy"},
        {"a key script of the first second", "minigame play {g} {d}/mini --mode 0 --song 101 --easy --script {d}/keys.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const size_t result = run.out.find("result best ");
        ASSERT_NE(result, std::string::npos) << run.out << run.err;
        // Nothing stopped the run before the song's result.
        EXPECT_EQ(run.out.rfind("stopped waiting", result), std::string::npos) << run.out;
        const std::string events = kest_test::ReadFile(dir / "mini/events.txt");
        const size_t end = events.find(" end ");
        ASSERT_NE(end, std::string::npos) << events;
        const size_t lineStart = events.rfind('\n', end) + 1;
        EXPECT_GE(std::stoll(events.substr(lineStart)), 75000) << events;
    }
}

// The number after `lead` in the text (-1 when it is not there).
long long NumberAfter(const std::string& text, const std::string& lead) {
    const size_t at = text.find(lead);
    return at == std::string::npos ? -1 : std::stoll(text.substr(at + lead.size()));
}

// A script whose wait never comes ends the wait by its own time-out; the lines after it run
// then, and each preview ends 60 s of the virtual clock after the last of them, as after any
// script that ran out (the time it printed, where it prints one, says when). Before, the wait
// counted as the last line from its start whatever its time-out.
TEST(KesttoolPreviewEnd, AWaitThatNeverComesEndsByItsTimeOutThenTheIdleRule) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "wait.txt", "0 wait 5000 text never-appears\n+1000 idle\n");
    const struct {
        const char* what;
        const char* args;
        const char* last;  // in the output, after the idle rule's line where there is one
        const char* time;  // the lead of the virtual time printed at the end ("" for none)
    } cases[] = {
        {"title", "game title {g} --script {d}/wait.txt", "closed\n", ""},
        {"config", "game config {g} --script {d}/wait.txt", " close cancel\n", "\n"},
        {"saveload", "game saveload {g} --mode save --script {d}/wait.txt", " closed\n", "\n"},
        {"free play", "minigame play {g} {d}/mini --freeplay --script {d}/wait.txt", "closed at ", "closed at "},
        {"scenario play", "scenario play {g} {d}/play --script {d}/wait.txt", "stopped waiting at page in ", ""},
        {"scenario play --game", "scenario play {g} {d}/play --game --script {d}/wait.txt", "stopped waiting at name query in ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const kest_test::ToolRun run = RunTool(dir, Fill(c.args, dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_NE(run.out.find(c.last), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("script: the wait at 0 ms for the text \"never-appears\" timed out after 5000 ms"), std::string::npos)
            << run.err;
        if (*c.time != 0) {
            // The last line's time: the wait ended at 5000, the idle line ran at 6000, the closes
            // come a second apart.
            const size_t lineStart = run.out.rfind('\n', run.out.size() - 2);
            const long long at = NumberAfter(run.out.substr(lineStart == std::string::npos ? 0 : lineStart),
                                             lineStart == std::string::npos ? "" : c.time);
            EXPECT_GE(at, 66000) << run.out;
            EXPECT_LT(at, 80000) << run.out;
        }
    }
}

// A wait that holds longer than the idle limit is not cut by it: the lines after it run when it
// ends, here a close. Before, the preview was ended 60 s after the wait started.
TEST(KesttoolPreviewEnd, AWaitLongerThanTheIdleLimitIsWaitedFor) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "wait.txt", "0 wait 90000 text never-appears\n+100 answer ok\n+0 close\n");
    for (const char* args : {"game title {g} --script {d}/wait.txt", "scenario play {g} {d}/play --script {d}/wait.txt"}) {
        SCOPED_TRACE(args);
        const kest_test::ToolRun run = RunTool(dir, Fill(args, dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_EQ(run.out.find("stopped waiting"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("closed"), std::string::npos) << run.out;
        const long long at = NumberAfter(run.out, "closed at ");
        if (at >= 0) {
            EXPECT_GE(at, 90100) << run.out;
        }
    }
}

// A preview whose window will not close (each close's question answered cancel, more often than
// the tool closes) stops after ten closes a second apart: the idle rule's line, the line saying
// that it did not close, status 1. Before, it closed for as long as the answers lasted.
TEST(KesttoolPreviewEnd, APreviewThatWillNotCloseStopsAfterTenCloses) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    std::string cancels;
    for (int i = 0; i < 30; ++i) cancels += "0 answer cancel\n";
    kest_test::WriteFile(dir / "cancels.txt", cancels);
    for (const char* args : {"game title {g} --script {d}/cancels.txt", "minigame play {g} {d}/mini --freeplay --script {d}/cancels.txt",
                             "game saveload {g} --mode save --script {d}/cancels.txt"}) {
        SCOPED_TRACE(args);
        const kest_test::ToolRun run = RunTool(dir, Fill(args, dir));
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find("stopped waiting: nothing happened for 60000 ms\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find("closed"), std::string::npos) << run.out;
        size_t questions = 0;
        for (size_t at = run.err.find("messagebox: "); at != std::string::npos; at = run.err.find("messagebox: ", at + 1)) ++questions;
        EXPECT_EQ(questions, 10u) << run.err;
        EXPECT_NE(run.err.find("kesttool: the preview did not close after 10 window closes a second apart; the run stops\n"),
                  std::string::npos)
            << run.err;
        EXPECT_TRUE(Copies(dir).empty()) << "the copy of the saves was left behind";
    }
}

enum class End { kRun, kSignal, kKill };

// kesttool started with its temporary folder in dir/tmp, not waited for; its output goes to
// dir/out.txt and dir/err.txt.
pid_t StartTool(const kest_test::TempDir& dir, const std::vector<std::string>& args) {
    fs::create_directories(dir / "tmp");
    const std::string tmp = (dir / "tmp").string();
    const std::string out = (dir / "out.txt").string();
    const std::string err = (dir / "err.txt").string();
    const std::string program = std::string(KEST_BIN_DIR) + "/kesttool";
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child != 0) return child;
    setenv("TMPDIR", tmp.c_str(), 1);
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "w", stderr)) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Waits until the tool has made its copy of the saves (at most 120 s).
bool CopyMade(const kest_test::TempDir& dir) {
    const auto start = std::chrono::steady_clock::now();
    while (Copies(dir).empty()) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Every end the tool sees removes its copy of the saves: a normal end, the game's fatal box
// (status 1, as scenario trace and play end on it) and SIGINT, SIGTERM, SIGHUP, once or twice
// back to back (the tool then ends by the signal itself).
TEST(KesttoolPreviewEnd, NoEndLeavesTheCopyOfTheSavesBehind) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    // A script that keeps the title waiting for an hour of play: only the signal ends it.
    kest_test::WriteFile(dir / "long.txt", "3600000 move 1 1\n");
    const std::string game = GameDir(dir).string();
    const std::string junkModule = (dir / "junk.dll").string();
    kest_test::WriteFile(junkModule, "not a module");
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool junk;  // module/secure.dll replaced by junk: the game's fatal box
        int signal;  // 0: the run ends by itself
        int status;  // when it ends by itself
        bool twice = false;  // the signal sent twice, back to back (as `timeout` sends it: to the
                             // run, then to its process group)
    } cases[] = {
        {"a normal end", {"game", "textwin", game, (dir / "t.png").string(), "text"}, false, 0, 0},
        {"the fatal box of game title", {"game", "title", game}, true, 0, 1},
        {"the fatal box of minigame play", {"minigame", "play", game, (dir / "mini").string(), "--freeplay"}, true, 0, 1},
        {"the fatal box of game textwin", {"game", "textwin", game, (dir / "t.png").string(), "text"}, true, 0, 1},
        {"SIGINT", {"game", "title", game, "--script", (dir / "long.txt").string()}, false, SIGINT, 0},
        {"SIGTERM", {"game", "title", game, "--script", (dir / "long.txt").string()}, false, SIGTERM, 0},
        {"SIGHUP", {"game", "title", game, "--script", (dir / "long.txt").string()}, false, SIGHUP, 0},
        {"SIGTERM twice, back to back", {"game", "title", game, "--script", (dir / "long.txt").string()}, false, SIGTERM, 0, true},
    };
    const fs::path secure = GameDir(dir) / "module/secure.dll";
    const std::string goodModule = kest_test::ReadFile(secure);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kest_test::WriteFile(secure, c.junk ? kest_test::ReadFile(junkModule) : goodModule);
        const pid_t child = StartTool(dir, c.args);
        if (c.signal != 0) {
            ASSERT_TRUE(CopyMade(dir)) << kest_test::ReadFile(dir / "err.txt");
            kill(child, c.signal);
            if (c.twice) kill(child, c.signal);
        }
        int raw = 0;
        waitpid(child, &raw, 0);
        const std::string err = kest_test::ReadFile(dir / "err.txt");
        if (c.signal != 0) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == c.signal) << raw << "\n" << err;
        } else {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == c.status) << raw << "\n" << err;
        }
        if (c.junk) {
            EXPECT_NE(err.find("messagebox: "), std::string::npos) << err;
        }
        EXPECT_TRUE(Copies(dir).empty()) << "left behind: " << Copies(dir).front();
    }
}

// The files in the run's copy of the saves (its save folders and the files beside them).
size_t FilesInCopies(const kest_test::TempDir& dir) {
    size_t files = 0;
    std::error_code ec;
    for (const std::string& copy : Copies(dir)) {
        for (fs::recursive_directory_iterator e(dir / "tmp" / copy, ec), end; !ec && e != end; e.increment(ec)) {
            files += e->is_regular_file(ec) ? 1 : 0;
        }
    }
    return files;
}

// A moment of a run, seen from outside: the run's copy holds at least `files` files (-1: the
// copy is made), or its output has `line`.
struct Moment {
    const char* what;
    int files;
    const char* line;
};

// Waits (at most 120 s) until the run `child` reaches `moment` or has ended by itself.
void WaitFor(const kest_test::TempDir& dir, pid_t child, const Moment& moment) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (moment.line != nullptr ? kest_test::ReadFile(dir / "out.txt").find(moment.line) != std::string::npos
                                   : !Copies(dir).empty() && FilesInCopies(dir) >= static_cast<size_t>(std::max(moment.files, 0))) {
            return;
        }
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == child) return;
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(120)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

class KesttoolPreviewSignal : public ::testing::TestWithParam<int> {};

// SIGINT, SIGTERM and SIGHUP remove the copy of the saves at every moment of a run: as soon as
// the copy is made, while the run's quick saves are written into it (each a temporary file
// renamed into place, and a history copy), and at the run's end. The tool then ends by the
// signal itself (at the end it may have ended by itself first: status 0).
TEST_P(KesttoolPreviewSignal, RemovesTheCopyAtEveryMomentOfARun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    // Twenty quick saves from the toolbar, 600 ms of play apart, then the close.
    std::string saves;
    for (int32_t i = 0; i < 20; ++i) saves += ClickBarButton(600 + 600 * i, 6);
    kest_test::WriteFile(dir / "saves.txt", PlayFromNewGame(saves + "13000 close\n"));
    const std::vector<std::string> args = {"scenario", "play", GameDir(dir).string(), (dir / "play").string(), "--game",
                                           "--script", (dir / "saves.txt").string()};
    const size_t seeded = [&] {
        // The files of the copy before any save: a run that ends by itself shows them.
        const pid_t child = StartTool(dir, args);
        size_t most = 0;
        int raw = 0;
        while (waitpid(child, &raw, WNOHANG) == 0) {
            most = std::max(most, FilesInCopies(dir));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << kest_test::ReadFile(dir / "err.txt");
        EXPECT_NE(kest_test::ReadFile(dir / "out.txt").find("closed at 14000 ms"), std::string::npos) << kest_test::ReadFile(dir / "out.txt");
        EXPECT_TRUE(Copies(dir).empty());
        return most;
    }();
    ASSERT_GT(seeded, 10u) << "the quick saves did not reach the copy";
    const int signal = GetParam();
    const Moment moments[] = {
        {"the copy made", -1, nullptr},
        {"the first quick saves", static_cast<int>(seeded / 8), nullptr},
        {"a quarter of the saves", static_cast<int>(seeded / 4), nullptr},
        {"half of the saves", static_cast<int>(seeded / 2), nullptr},
        {"the last saves", static_cast<int>(seeded - 2), nullptr},
        {"the end", 0, "closed at "},
    };
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.what);
        const pid_t child = StartTool(dir, args);
        WaitFor(dir, child, moment);
        kill(child, signal);
        int raw = 0;
        waitpid(child, &raw, 0);
        const bool ended = WIFEXITED(raw) && WEXITSTATUS(raw) == 0 && moment.line != nullptr;
        EXPECT_TRUE((WIFSIGNALED(raw) && WTERMSIG(raw) == signal) || ended) << raw << "\n" << kest_test::ReadFile(dir / "err.txt");
        EXPECT_TRUE(Copies(dir).empty()) << "left behind: " << Copies(dir).front() << " with " << FilesInCopies(dir) << " files";
        fs::remove_all(dir / "tmp");
    }
}

INSTANTIATE_TEST_SUITE_P(Signals, KesttoolPreviewSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "SIGINT" : info.param == SIGTERM ? "SIGTERM" : "SIGHUP");
                         });

// A copy left by a tool killed outright is swept by the next run that makes one; what is not
// such a copy stays: a copy of a process still running, a link of the copies' pattern (and what
// it points to), other names.
TEST(KesttoolPreviewEnd, TheCopyOfAKilledToolIsSweptByTheNextRun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "long.txt", "3600000 move 1 1\n");
    const pid_t child = StartTool(dir, {"game", "title", GameDir(dir).string(), "--script", (dir / "long.txt").string()});
    ASSERT_TRUE(CopyMade(dir));
    kill(child, SIGKILL);
    int raw = 0;
    waitpid(child, &raw, 0);
    const std::vector<std::string> killed = Copies(dir);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(killed[0].rfind("kesttool-saves-" + std::to_string(child) + "-", 0), 0u) << killed[0];

    const fs::path tmp = dir / "tmp";
    const std::string live = "kesttool-saves-" + std::to_string(getpid()) + "-live00";
    kest_test::WriteFile(tmp / live / "game.ini", "kept");
    kest_test::WriteFile(dir / "target/file", "kept");
    fs::create_directory_symlink(dir / "target", tmp / ("kesttool-saves-" + std::to_string(child) + "-link00"));
    kest_test::WriteFile(tmp / ("other-" + std::to_string(child) + "-x/file"), "kept");
    kest_test::WriteFile(tmp / ("kesttool-saves-" + std::to_string(child) + "-file00"), "kept");

    const kest_test::ToolRun run = RunTool(dir, Fill("game textwin {g} {d}/t.png text", dir));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(tmp / killed[0]));
    EXPECT_EQ(kest_test::ReadFile(tmp / live / "game.ini"), "kept");
    EXPECT_TRUE(fs::is_symlink(tmp / ("kesttool-saves-" + std::to_string(child) + "-link00")));
    EXPECT_EQ(kest_test::ReadFile(dir / "target/file"), "kept");
    EXPECT_EQ(kest_test::ReadFile(tmp / ("other-" + std::to_string(child) + "-x/file")), "kept");
    EXPECT_EQ(kest_test::ReadFile(tmp / ("kesttool-saves-" + std::to_string(child) + "-file00")), "kept");
    EXPECT_EQ(Copies(dir).size(), 3u);  // the live copy, the link and the file
}

// A capture line whose picture cannot be written fails the run, whatever else the command made
// of it: under a memory limit the capture is what runs out first, and its run ended as a close.
TEST(KesttoolPreviewEnd, ACaptureThatIsNotWrittenFailsTheRun) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    kest_test::WriteFile(dir / "capture.txt", "1000 capture " + (dir / "no-such-folder" / "frame.png").string() +
                                                  "\n1200 answer ok\n1200 close\n");
    const kest_test::ToolRun run = RunTool(dir, Fill("game title {g} --script {d}/capture.txt", dir));
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("kesttool: 1 capture line(s) of the input script could not be written\n"), std::string::npos)
        << run.err;
}

struct Limited {
    int status;  // -1 when a signal ended it
    std::string out;
    std::string err;
    bool captured;  // the script's capture was written
};

// The command under a virtual memory limit of `limitKb` (0: none), through a shell as a user
// would.
Limited RunLimited(const kest_test::TempDir& dir, uint64_t limitKb, const std::string& args) {
    fs::remove(dir / "frame.png");
    fs::create_directories(dir / "tmp");
    const std::string limit = limitKb == 0 ? std::string() : "ulimit -v " + std::to_string(limitKb) + "; ";
    const std::string line = "cd / && TMPDIR=" + Quoted(dir / "tmp") + " sh -c \"" + limit + "exec " + std::string(KEST_BIN_DIR) +
                             "/kesttool " + args + "\" > " + Quoted(dir / "out.txt") + " 2> " + Quoted(dir / "err.txt");
    const int raw = std::system(line.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kest_test::ReadFile(dir / "out.txt"), kest_test::ReadFile(dir / "err.txt"),
            fs::exists(dir / "frame.png")};
}

class KesttoolPreviewMemory : public ::testing::TestWithParam<const char*> {};

// Under a memory limit, a preview whose script captures a frame either writes it and succeeds,
// or fails with status 1; where an allocation fails, the run says "kesttool: out of memory".
// Never does a failure end as a close with status 0. The limits come from the run itself: from
// the peak of one without a limit, halved and bisected down to where the run stops succeeding,
// so that the failing allocation is the last the run needs (the capture's, which printed
// "closed" with status 0).
TEST_P(KesttoolPreviewMemory, AnAllocationFailureIsNeverASuccess) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves more address space than any small limit allows";
#endif
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    // The title is left by the window's close, the page by Escape.
    const std::string leave = std::string(GetParam()) == "game title" ? "1200 answer ok\n1200 close\n" : "1200 key escape down\n1250 key escape up\n";
    kest_test::WriteFile(dir / "capture.txt", "1000 capture " + (dir / "frame.png").string() + "\n" + leave);
    const std::string args = Fill(std::string(GetParam()) + " {g} --script {d}/capture.txt", dir);
    const Limited free = RunLimited(dir, 0, args);
    ASSERT_TRUE(free.captured) << free.out << free.err;
    // The free run's peak resident size (the largest of this test's children so far).
    struct rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const uint64_t peakKb = static_cast<uint64_t>(usage.ru_maxrss);
    ASSERT_GT(peakKb, 0u);
    bool outOfMemory = false;  // a failing run said so
    auto judge = [&](uint64_t kb) {
        const Limited run = RunLimited(dir, kb, args);
        SCOPED_TRACE("ulimit -v " + std::to_string(kb));
        if (run.status == 0) {
            EXPECT_TRUE(run.captured) << "a failure ended as a success:\n" << run.out << run.err.substr(0, 2000);
            return true;
        }
        EXPECT_EQ(run.status, 1) << run.out << run.err.substr(0, 2000);
        EXPECT_EQ(run.err.find("terminate called"), std::string::npos) << run.err.substr(0, 2000);
        // A picture that could not be had shows its error box and the run goes on to its close:
        // its end line (out of memory, or the count of boxes) makes the failure.
        if (run.err.find("kesttool: the run showed ") == std::string::npos &&
            run.err.find("messagebox: エラー: ロード失敗 Load (8007000e)\n") == std::string::npos) {
            EXPECT_EQ(run.out.find("closed"), std::string::npos) << run.out;
        }
        outOfMemory = outOfMemory || run.err.find("kesttool: out of memory\n") != std::string::npos;
        return false;
    };
    // A limit that lets the run succeed: the address space is larger than the resident peak, so
    // start from four times it and double while it is not enough.
    uint64_t good = 4 * peakKb;
    for (int grown = 0; !judge(good); ++grown) {
        ASSERT_LT(grown, 4) << "no limit up to " << good << " KB lets the run succeed";
        good *= 2;
    }
    // Halved while it still succeeds: the first that fails lies above what the program needs to
    // load at all. Then bisected to 256 KB, where the last allocation the run needs fails.
    uint64_t bad = good / 2;
    while (judge(bad)) {
        good = bad;
        bad /= 2;
        ASSERT_GT(bad, peakKb / 8) << "the run succeeds under a limit far below its resident peak";
    }
    while (good - bad > 256) {
        const uint64_t mid = (good + bad) / 2;
        if (judge(mid)) good = mid; else bad = mid;
        if (HasFailure()) return;
    }
    EXPECT_TRUE(outOfMemory) << "no failing run said \"kesttool: out of memory\"";
}

INSTANTIATE_TEST_SUITE_P(Previews, KesttoolPreviewMemory, ::testing::Values("game title", "game config"),
                         game_test::CommandCaseName);

}  // namespace preview_end_test
