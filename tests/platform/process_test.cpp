/*
 * Runs small shell scripts as game programs and takes named locks, checking both from the outside.
 * The program tests write scripts into a temporary game folder and judge by exit codes and by a
 * marker file the script leaves. The lock tests put the lock files in a temporary runtime folder
 * and ask from forked children, since a lock matters between processes.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/path.h"
#include "platform/process.h"
#include "support/support.h"

namespace fs = std::filesystem;

namespace {

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override { kp::SetGameDir(game.str()); }
    void TearDown() override { kp::SetGameDir(""); }
    void Program(const std::string& name, const std::string& body, bool executable = true) {
        kest_test::WriteFile(game / name, body);
        // Replaces the permissions outright: 0700 for a program, 0600 for a file that must not
        // run.
        fs::permissions(game / name, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    kest_test::TempDir game;
};

TEST_F(ProcessTest, RunsInTheGameFolderWithoutArgumentsAndWaits) {
    // An open file without close-on-exec must not reach the child.
    int leaked = open("/dev/null", O_RDONLY);
    // Descriptors 0 to 2 are the standard streams, which a child may rightly have, so the test
    // needs a higher one.
    ASSERT_GE(leaked, 3);
    // The marker is written after the sleep, so it exists on return only if the call waited. It
    // holds the argument count and working folder; an inherited descriptor adds a second line,
    // which breaks the comparison below.
    Program("config.exe",
            "#!/bin/sh\nsleep 0.2\necho \"$# $(pwd)\" > marker\n"
            "[ -e /proc/$$/fd/" + std::to_string(leaked) + " ] && echo leaked >> marker\nexit 3\n");
    int32_t code = -1;
    ASSERT_TRUE(kp::RunProgramAndWait("./config.exe", &code));
    EXPECT_EQ(code, 3);
    // The child had finished: its file is complete.
    EXPECT_EQ(kest_test::ReadFile(game / "marker"), "0 " + fs::canonical(game.path()).string() + "\n");
    close(leaked);

    Program("killed.exe", "#!/bin/sh\nkill -9 $$\n");
    // The name differs from the file in case, so it is found by the lookup that ignores case.
    ASSERT_TRUE(kp::RunProgramAndWait("KILLED.EXE", &code));
    // A program ended by a signal reports 128 plus the signal number, here 137, as shells do.
    EXPECT_EQ(code, 128 + 9);
}

TEST_F(ProcessTest, ReportsProgramsThatCannotStart) {
    kest_test::TempDir outside;
    kest_test::WriteFile(outside / "run.exe", "#!/bin/sh\ntouch ran\n");
    fs::permissions(outside / "run.exe", fs::perms::owner_all);
    fs::create_symlink(outside / "run.exe", game / "link.exe");
    Program("plain.txt", "#!/bin/sh\nexit 0\n", false);
    Program("garbage.exe", "not a program\n");  // executable bit, but no format the system runs
    fs::create_directory(game / "folder.exe");
    const char* names[] = {"missing.exe", "plain.txt", "garbage.exe", "folder.exe", "link.exe", "../run.exe", ""};
    for (const char* name : names) {
        // An arbitrary value that shows the exit code is left untouched when nothing was started.
        int32_t code = 12345;
        EXPECT_FALSE(kp::RunProgramAndWait(name, &code)) << name;
        EXPECT_EQ(code, 12345) << name;
        EXPECT_FALSE(kp::StartProgram(name)) << name;
    }
    EXPECT_FALSE(fs::exists(outside / "ran"));
}

TEST_F(ProcessTest, StartsDetachedWithoutWaiting) {
    // The sleep leaves time to see that the marker is still absent once StartProgram has returned.
    Program("config.exe", "#!/bin/sh\nsleep 0.3\necho $# > marker\n");
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(kp::StartProgram("./config.exe"));
    EXPECT_FALSE(fs::exists(game / "marker"));
    while (!fs::exists(game / "marker") && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The shell creates the file before echo fills it, so seeing it does not yet mean that its
    // content is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(kest_test::ReadFile(game / "marker"), "0\n");
    // No child of ours is left to reap: the program was handed to its own session.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

class LockTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1); }
    kest_test::TempDir runtime;
};

// Runs `check` in a forked child process and returns its answer.
bool InChild(bool (*check)()) {
    pid_t pid = fork();
    // The child leaves through _exit, which skips the exit handlers and buffered output it copied
    // from the test process. Status 1 stands for true, so a child that ends by a signal counts as
    // false.
    if (pid == 0) _exit(check() ? 1 : 0);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

TEST_F(LockTest, ASecondProcessFindsTheLockHeld) {
    EXPECT_FALSE(kp::IsNamedLockHeld("DRAVIN_APP"));
    kp::NamedLock* lock = kp::AcquireNamedLock("DRAVIN_APP");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(fs::exists(runtime / "kest-DRAVIN_APP.lock"));
    EXPECT_TRUE(InChild([] { return kp::IsNamedLockHeld("DRAVIN_APP"); }));
    EXPECT_TRUE(InChild([] { return kp::AcquireNamedLock("DRAVIN_APP") == nullptr; }));
    EXPECT_FALSE(InChild([] { return kp::IsNamedLockHeld("OTHER_APP"); }));
    EXPECT_TRUE(kp::IsNamedLockHeld("DRAVIN_APP"));
    // The holder cannot take its own lock a second time either.
    EXPECT_EQ(kp::AcquireNamedLock("DRAVIN_APP"), nullptr);
    kp::ReleaseNamedLock(lock);
    EXPECT_FALSE(InChild([] { return kp::IsNamedLockHeld("DRAVIN_APP"); }));
    // A holder that ends without releasing frees the lock with its process.
    EXPECT_TRUE(InChild([] { return kp::AcquireNamedLock("DRAVIN_APP") != nullptr; }));
    // The child above took the lock and ended without releasing it; a leftover lock file must not
    // block this one.
    lock = kp::AcquireNamedLock("DRAVIN_APP");
    EXPECT_NE(lock, nullptr);
    kp::ReleaseNamedLock(lock);
}

TEST_F(LockTest, RefusesNamesThatAreNotPlainWords) {
    // The name becomes part of a file name, as in kest-DRAVIN_APP.lock, so separators and dots
    // could point elsewhere.
    const char* names[] = {"", "../x", "a/b", "a b", ".", ".."};
    for (const char* name : names) {
        EXPECT_EQ(kp::AcquireNamedLock(name), nullptr) << name;
        EXPECT_FALSE(kp::IsNamedLockHeld(name)) << name;
    }
}

TEST_F(LockTest, FallsBackToAPrivateFolderWithoutARuntimeFolder) {
    unsetenv("XDG_RUNTIME_DIR");
    kp::NamedLock* lock = kp::AcquireNamedLock("KEST_TEST_FALLBACK");
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(InChild([] { return kp::IsNamedLockHeld("KEST_TEST_FALLBACK"); }));
    kp::ReleaseNamedLock(lock);
    // For user id 1000 this is /tmp/kest-1000, which must be open to its owner alone.
    auto dir = fs::path("/tmp") / ("kest-" + std::to_string(geteuid()));
    EXPECT_EQ(fs::status(dir).permissions() & fs::perms::all, fs::perms::owner_all);
    // This folder is not a temporary one that cleans up after itself, so the lock file is removed
    // by hand.
    fs::remove(dir / "kest-KEST_TEST_FALLBACK.lock");
}

}  // namespace
