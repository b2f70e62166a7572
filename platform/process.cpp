/*
 * Starts programs that lie inside the game folder and keeps locks between processes with flock on
 * files in the runtime folder. Both ways of starting first pass ResolveProgram; one then spawns
 * and waits for the exit code, the other forks twice, so that the program is not the caller's
 * child, and learns of a failed exec through a pipe. Taking and probing a lock share OpenLockFile,
 * and the lock lives as long as the open descriptor unless released. IgnoreFileSizeSignal sets a
 * state that exec would pass on, so both starts undo it for the new program.
 */
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/path.h"
#include "platform/runtime_folder.h"

extern char** environ;

struct KpLockObject {
    int fd = -1;
};

namespace kp {
using detail::RuntimeFolder;
namespace {

// Resolves a program name to its real host path and the real game folder; false when the
// name is refused, missing, not an executable file, or outside the game folder.
bool ResolveProgram(std::string_view cp932Path, std::string& program, std::string& folder) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    char buf[PATH_MAX];
    // Links are resolved before the folder check, so a link inside the game folder that leads out
    // of it is refused.
    if (!realpath(host.c_str(), buf)) return false;
    program = buf;
    if (!IsInsideGameDir(program)) return false;
    struct stat st;
    if (stat(program.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || access(program.c_str(), X_OK) != 0) return false;
    if (!realpath(GameDir().c_str(), buf)) return false;
    folder = buf;
    return true;
}

// An exit with 3 gives 3; an end by signal 9 gives 128 + 9 = 137.
int32_t ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// No slash gets through, so the name stays a single file name inside the runtime folder; at 100
// characters it grows to 110 with the prefix and ending.
bool ValidLockName(std::string_view name) {
    if (name.empty() || name.size() > 100 || name == "." || name == "..") return false;
    for (char c : name) {
        bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    return true;
}

int OpenLockFile(std::string_view name) {
    if (!ValidLockName(name)) return -1;
    std::string dir;
    if (!RuntimeFolder(dir)) return -1;
    std::string path = dir + "/kest-" + std::string(name) + ".lock";
    // Without O_CLOEXEC a started program could inherit the descriptor and keep the lock alive
    // after this process ends.
    return open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

}  // namespace

bool RunProgramAndWait(std::string_view cp932Path, int32_t* exitCode) {
    std::string program, folder;
    if (!ResolveProgram(cp932Path, program, folder)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The started program gets the default action of the file-size signal back.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    int err = posix_spawn(&pid, program.c_str(), &actions, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error instead of setting errno.
    if (err != 0) return false;
    int status = 0;
    pid_t r;
    do {
        r = waitpid(pid, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r != pid) return false;
    if (exitCode) *exitCode = ExitCodeOf(status);
    return true;
}

bool StartProgram(std::string_view cp932Path) {
    std::string program, folder;
    if (!ResolveProgram(cp932Path, program, folder)) return false;
    char* argv[] = {program.data(), nullptr};
    // The grandchild reports a failed exec through this pipe; a successful exec closes it.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) return false;
    pid_t middle = fork();
    if (middle < 0) {
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (middle == 0) {
        // Only async-signal-safe calls from here on.
        setsid();
        pid_t child = fork();
        // The middle process ends at once, so the grandchild is adopted and reaped elsewhere; its
        // exit status tells whether the second fork worked.
        if (child != 0) _exit(child < 0 ? 1 : 0);
        int e = 0;
        if (chdir(folder.c_str()) != 0) e = errno;
        if (e == 0) {
            // The descriptors are only marked to close on exec, not closed now: report[1] is still
            // needed if execve fails.
            syscall(SYS_close_range, 3u, ~0u, CLOSE_RANGE_CLOEXEC);
            signal(SIGXFSZ, SIG_DFL);
            execve(program.c_str(), argv, environ);
            e = errno;
        }
        ssize_t ignored = write(report[1], &e, sizeof e);
        (void)ignored;
        _exit(127);
    }
    // The caller's own write end must go first, or the read below would never see the end of the
    // pipe.
    close(report[1]);
    int status = 0;
    while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    bool started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    int e = 0;
    ssize_t n;
    do {
        n = read(report[0], &e, sizeof e);
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    // Both tests are needed: when the second fork fails, the pipe also closes with nothing
    // written, so n is 0 there too.
    return started && n == 0;
}

void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

NamedLock* AcquireNamedLock(std::string_view name, bool* heldByAnother) {
    if (heldByAnother != nullptr) *heldByAnother = false;
    int fd = OpenLockFile(name);
    if (fd < 0) return nullptr;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // errno is read before close, which may change it.
        if (heldByAnother != nullptr) *heldByAnother = (errno == EWOULDBLOCK);
        close(fd);
        return nullptr;
    }
    auto* lock = new KpLockObject;
    lock->fd = fd;
    return lock;
}

void ReleaseNamedLock(NamedLock* lock) {
    if (!lock) return;
    flock(lock->fd, LOCK_UN);
    close(lock->fd);
    delete lock;
}

// Probes by taking the lock without waiting and letting it go again. The answer holds for that
// moment only; to act on it, use AcquireNamedLock.
bool IsNamedLockHeld(std::string_view name) {
    int fd = OpenLockFile(name);
    if (fd < 0) return false;
    bool held = false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        held = (errno == EWOULDBLOCK);
    } else {
        flock(fd, LOCK_UN);
    }
    close(fd);
    return held;
}

}  // namespace kp
