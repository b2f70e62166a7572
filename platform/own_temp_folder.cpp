// Temporary folders of this process and their removal at every end it can see (see
// own_temp_folder.h).
#include "platform/own_temp_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/handled_signals.h"

namespace kp {
namespace {

// The folders made and not yet removed. Plain arrays, so that a signal handler reads them
// without locks or allocation; they are changed only with the handled signals blocked, and a
// slot is cleared only once its folder is gone.
constexpr int kMaxFolders = 8;
char g_folders[kMaxFolders][PATH_MAX];
volatile sig_atomic_t g_used[kMaxFolders];
// The process that made them: a child forked before it starts another program keeps the
// handlers and the table, and must not remove what is its parent's.
volatile pid_t g_owner = 0;

// A copy of saves is two levels deep; a deeper tree is left as it is rather than walked without
// bound.
constexpr int kMaxDepth = 8;

using detail::HandledSignalsBlocked;

// Called after each entry a removal takes away (SetOwnTempRemovalHookForTest).
void (*volatile g_removalHook)() = nullptr;

// The kernel's directory record, read with getdents64: opendir and readdir may allocate, which a
// signal handler must not.
struct DirRecord {
    uint64_t ino;
    int64_t off;
    unsigned short reclen;
    unsigned char type;
    char name[1];
};

// Removes `name` in the folder `dirFd`: a file or link by unlinking it, a folder with what it
// holds. Only calls that are safe in a signal handler.
bool RemoveTreeAt(int dirFd, const char* name, int depth) {
    if (unlinkat(dirFd, name, 0) == 0 || errno == ENOENT) return true;
    if (errno != EISDIR && errno != EPERM) return false;
    if (depth >= kMaxDepth) return false;
    const int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    alignas(8) char buffer[1024];
    // Entries removed while the folder is read may hide others from the same read: read again
    // from the start until a pass finds nothing left.
    for (int pass = 0; pass < 4; ++pass) {
        bool found = false;
        lseek(fd, 0, SEEK_SET);
        for (;;) {
            const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (long at = 0; at < n;) {
                const auto* record = reinterpret_cast<const DirRecord*>(buffer + at);
                at += record->reclen;
                const char* entry = record->name;
                if (entry[0] == '.' && (entry[1] == '\0' || (entry[1] == '.' && entry[2] == '\0'))) continue;
                found = true;
                RemoveTreeAt(fd, entry, depth + 1);
                if (void (*hook)() = g_removalHook) hook();
            }
        }
        if (!found) break;
    }
    close(fd);
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0;
}

std::string TempRoot() {
    const char* env = std::getenv("TMPDIR");
    std::string root = env != nullptr && *env != '\0' ? env : "/tmp";
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

// The process id in "<prefix><pid>-...", or 0 when the name is not of that shape.
pid_t OwnerOf(const char* name, const std::string& prefix) {
    if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0) return 0;
    const char* p = name + prefix.size();
    long long pid = 0;
    const char* digits = p;
    while (*p >= '0' && *p <= '9' && pid <= INT_MAX) pid = pid * 10 + (*p++ - '0');
    if (p == digits || *p != '-' || pid <= 0 || pid > INT_MAX) return 0;
    return static_cast<pid_t>(pid);
}

// Removes the folders of `prefix` in `root` whose process is gone: real folders of this user
// only, never a link or another's folder.
void SweepGone(const std::string& root, const std::string& prefix) {
    DIR* dir = opendir(root.c_str());
    if (dir == nullptr) return;
    const int fd = dirfd(dir);
    while (const dirent* entry = readdir(dir)) {
        const pid_t pid = OwnerOf(entry->d_name, prefix);
        if (pid == 0 || pid == getpid()) continue;
        struct stat st;
        if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) continue;
        if (kill(pid, 0) == 0 || errno != ESRCH) continue;
        RemoveTreeAt(fd, entry->d_name, 0);
    }
    closedir(dir);
}

// Set by the first handled signal that ends the process. Lock-free, so the handler may use it.
std::atomic<int> g_ending{0};
static_assert(std::atomic<int>::is_always_lock_free);

void OnSignal(int sig) {
    const int saved = errno;
    // A second signal while the first one's handler runs (two back to back, or `timeout`, which
    // signals the run and then its whole process group) waits: the handler stays in place and
    // every handled signal is blocked while it runs. Resetting it when the first one came in
    // (SA_RESETHAND) let a second one that arrived before the handler's mask took hold end the
    // process with the default action, the copy of the saves half removed or untouched. A
    // handler that finds another one at work (on another thread) leaves the end to it.
    if (g_ending.exchange(1) != 0) {
        errno = saved;
        return;
    }
    // A write open in the game folder (a save under --keep-saves) leaves no temporary beside
    // its target; the target stays as it was.
    detail::DiscardOpenReplacesNow();
    RemoveOwnTempFoldersNow();
    // Only now the default action: raised again, the signal ends the process as it would have,
    // once this handler returns (so do the ones that came meanwhile).
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    raise(sig);
    errno = saved;
}

}  // namespace

std::string MakeOwnTempFolder(const std::string& prefix, std::string& error) {
    const std::string root = TempRoot();
    SweepGone(root, prefix);
    std::string pattern = root + "/" + prefix + std::to_string(getpid()) + "-XXXXXX";
    HandledSignalsBlocked blocked;
    int slot = 0;
    while (slot < kMaxFolders && g_used[slot]) ++slot;
    if (slot == kMaxFolders || pattern.size() >= PATH_MAX) {
        error = "too many temporary folders";
        return std::string();
    }
    if (mkdtemp(pattern.data()) == nullptr) {
        error = std::strerror(errno);
        return std::string();
    }
    static const bool atExit = (std::atexit(RemoveOwnTempFoldersNow), true);
    (void)atExit;
    std::memcpy(g_folders[slot], pattern.c_str(), pattern.size() + 1);
    g_owner = getpid();
    g_used[slot] = 1;
    return pattern;
}

void RemoveOwnTempFolder(const std::string& folder) {
    if (folder.empty()) return;
    HandledSignalsBlocked blocked;
    RemoveTreeAt(AT_FDCWD, folder.c_str(), 0);
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        if (g_used[slot] && folder == g_folders[slot]) g_used[slot] = 0;
    }
}

void RemoveOwnTempFoldersNow() {
    if (g_owner != getpid()) return;
    // From atexit or the fatal hook, an interrupt in the middle would find the slot already
    // cleared and end the process with the folder half removed: the signal waits until the
    // removal is done, and a slot is cleared only after its folder went.
    HandledSignalsBlocked blocked;
    for (int slot = 0; slot < kMaxFolders; ++slot) {
        if (!g_used[slot]) continue;
        RemoveTreeAt(AT_FDCWD, g_folders[slot], 0);
        g_used[slot] = 0;
    }
}

void SetOwnTempRemovalHookForTest(void (*hook)()) { g_removalHook = hook; }

void RemoveOwnTempFoldersOnSignals() {
    // The handler may interrupt a micro-thread on its small stack: it runs on its own.
    static char altStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = sizeof altStack;
    sigaltstack(&stack, nullptr);
    for (int sig : detail::kHandledSignals) {
        struct sigaction old {};
        sigaction(sig, nullptr, &old);
        // A signal the caller ignores (nohup) stays ignored.
        if (old.sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnSignal;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_ONSTACK;
        sigaction(sig, &action, nullptr);
    }
}

}  // namespace kp
