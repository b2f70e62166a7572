// What SIGINT, SIGTERM and SIGHUP leave behind in a tool that handles them
// (kp::RemoveOwnTempFoldersOnSignals): a write open in the game folder leaves no temporary file
// and its target whole; a removal of the tool's temporary folder that one of them cuts into
// (the removal at std::exit, from the fatal hook, or the tool's own) still runs to its end, and
// the process then ends by the signal. Each case runs in a forked child that raises the signal
// at a chosen moment, so nothing here depends on timing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/own_temp_folder.h"
#include "platform/path.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs `body` in a forked child and returns its raw wait status.
template <typename Body>
int InChild(Body body) {
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    int raw = 0;
    waitpid(pid, &raw, 0);
    return raw;
}

// The signal comes while a save is being written: its temporary beside the target goes, the
// target keeps its old bytes. A file committed before it and a second write open at the same
// time are handled alike: the committed one stays new, the open one leaves nothing.
TEST(Interrupt, DiscardsTheOpenTemporaryOfAWrite) {
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        kest_test::TempDir dir;
        kest_test::WriteFile(dir / "save/data002.sav", "old save");
        kest_test::WriteFile(dir / "save/global.sav", "old global");
        const int raw = InChild([&] {
            kp::SetGameDir(dir.str());
            kp::RemoveOwnTempFoldersOnSignals();
            if (!kp::ReplaceFileAtomic("save/data001.sav", "committed", 9)) _exit(2);
            kp::AtomicFileWriter save;
            kp::AtomicFileWriter global;
            if (!save.Open("save/data002.sav") || !global.Open("save/global.sav")) _exit(3);
            save.Write("new sa", 6);
            global.Write("new global", 10);
            std::fflush(save.Stream());
            raise(sig);
            _exit(4);
        });
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == sig) << raw;
        EXPECT_EQ(Names(dir / "save"), (std::vector<std::string>{"data001.sav", "data002.sav", "global.sav"}));
        EXPECT_EQ(kest_test::ReadFile(dir / "save/data001.sav"), "committed");
        EXPECT_EQ(kest_test::ReadFile(dir / "save/data002.sav"), "old save");
        EXPECT_EQ(kest_test::ReadFile(dir / "save/global.sav"), "old global");
    }
}

// Raises SIGTERM once, from inside the removal of the folder.
void RaiseOnce() {
    static bool raised = false;
    if (raised) return;
    raised = true;
    raise(SIGTERM);
}

// Raises SIGTERM again from inside the removal the handler of a first one runs, with the signal
// let through: a second signal that comes before the handler's mask holds it (two sent back to
// back, or `timeout`'s to the run and then to its process group).
void RaiseAgainLetThrough() {
    static bool raised = false;
    if (raised) return;
    raised = true;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTERM);
}

// A signal in the middle of a removal waits for its end: the folder goes whole, then the signal
// ends the process. Before, the removal at exit or from the fatal hook cleared its slot first,
// and the handler, finding nothing left to remove, ended the process with the folder half gone;
// and a second signal during the handler's own removal found the default action already back
// and ended the process there.
TEST(Interrupt, ARemovalOfTheTemporaryFolderRunsWhole) {
    enum class End { Exit, FatalHook, OwnRemoval, SecondSignal };
    for (const End end : {End::Exit, End::FatalHook, End::OwnRemoval, End::SecondSignal}) {
        SCOPED_TRACE(static_cast<int>(end));
        kest_test::TempDir dir;
        fs::create_directory(dir / "tmp");
        const int raw = InChild([&] {
            setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            kp::RemoveOwnTempFoldersOnSignals();
            std::string error;
            const std::string folder = kp::MakeOwnTempFolder("kesttool-saves-", error);
            if (folder.empty()) _exit(2);
            for (const char* name : {"game.ini", "save/data001.sav", "save/data002.sav", "save/global.sav", "savestream/a"}) {
                kest_test::WriteFile(fs::path(folder) / name, "copy");
            }
            kp::SetOwnTempRemovalHookForTest(end == End::SecondSignal ? RaiseAgainLetThrough : RaiseOnce);
            switch (end) {
            case End::Exit: std::exit(3);
            case End::FatalHook: kp::RemoveOwnTempFoldersNow(); _exit(3);
            case End::OwnRemoval: kp::RemoveOwnTempFolder(folder); _exit(3);
            case End::SecondSignal: raise(SIGTERM); _exit(3);
            }
        });
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM) << raw;
        EXPECT_EQ(Names(dir / "tmp"), std::vector<std::string>{});
    }
}

}  // namespace
