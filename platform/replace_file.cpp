// The atomic file replace: every file the game and the tool write, whole (settings, saves, the
// tool's outputs), in pieces (archives, reports, event logs) or growing (the logs).
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdint>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/handled_signals.h"
#include "platform/path.h"
#include "platform/posix_io.h"

namespace kp {
namespace {

ReplaceFault g_fault = ReplaceFault::None;
size_t g_faultBytes = 0;
size_t g_faultTimes = 0;  // replaces left to fail; the hook turns itself off after the last

// Why the last replace failed (LastReplaceFailure); cleared when a replace starts, so that a
// failure never shows the cause of an earlier one.
std::string g_lastFailure;
void Starting() { g_lastFailure.clear(); }
void Failed(std::string why) { g_lastFailure = std::move(why); }
void FailedErrno(const char* what) { Failed(std::string(what) + " (" + std::strerror(errno) + ")"); }

// A temporary file is the target's name, this mark and six random letters or digits: never
// named like a save (nothing ends in ".sav"), and told apart from the player's own files.
constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr size_t kTempRandom = 6;

// The temporary files open at this moment, for the interrupt handler to remove
// (detail::DiscardOpenReplacesNow): fixed buffers and lock-free states, so that the handler
// reads them without locks or allocation. A slot is free (0), being filled (1) or holds a path
// (2); its path is recorded with the handled signals held back from the file's creation on, so
// that no interrupt falls between the two, and forgotten once the file is renamed or removed.
// More writes open at once than there are slots go unrecorded: a kill then leaves their
// temporary for the next replace of the same target to sweep, as before.
constexpr int kMaxOpenTemporaries = 16;
char g_openTemporaries[kMaxOpenTemporaries][PATH_MAX];
std::atomic<int> g_openState[kMaxOpenTemporaries];
// The process that recorded each: a child forked before it starts a program keeps the handler
// and the table, and must not remove its parent's files.
std::atomic<pid_t> g_openOwner[kMaxOpenTemporaries];
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

void RecordTemporary(const char* path) {
    const size_t size = std::strlen(path) + 1;
    if (size > PATH_MAX) return;
    for (int slot = 0; slot < kMaxOpenTemporaries; ++slot) {
        int expected = 0;
        if (!g_openState[slot].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(g_openTemporaries[slot], path, size);
        g_openOwner[slot].store(getpid());
        g_openState[slot].store(2);
        return;
    }
}

void ForgetTemporary(const std::string& path) {
    for (int slot = 0; slot < kMaxOpenTemporaries; ++slot) {
        if (g_openState[slot].load() == 2 && path == g_openTemporaries[slot]) {
            g_openState[slot].store(0);
            return;
        }
    }
}

std::string FolderOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
}

std::string NameOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// A name longer than its folder's file system takes: said as such, not as a missing file.
// `forTemporary`: the name fits, but the temporary beside it (the name, kTempMark and the random
// letters) does not.
void FailedNameTooLong(const std::string& base, bool forTemporary = false) {
    Failed("its name is too long: " + std::to_string(base.size()) + " bytes" +
           (forTemporary ? ", and its temporary beside it takes " + std::to_string(kTempMarkSize + kTempRandom) + " more"
                         : ""));
}

// Whether `name` is a temporary file's name: a target's name, the mark and the random letters
// or digits. `base` names the target; empty for any target ("." and ".." never are one).
bool IsTemporaryName(std::string_view name, std::string_view base) {
    const size_t tail = kTempMarkSize + kTempRandom;
    if (name.size() <= tail) return false;
    const std::string_view target = name.substr(0, name.size() - tail);
    if (base.empty() ? (target == "." || target == "..") : target != base) return false;
    if (name.compare(target.size(), kTempMarkSize, kTempMark) != 0) return false;
    for (size_t i = name.size() - kTempRandom; i < name.size(); ++i) {
        if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
    }
    return true;
}

// Removes the temporary files in `realFolder` that earlier replaces left when their process
// was killed before the rename (a reported failure removes its own): those of `base`, or of
// every target when `base` is empty. Run before each replace of `base`, it keeps at most one
// behind per target: the one a kill during this replace would leave. Only regular files named
// exactly like a temporary file go: no link, no folder. Returns how many went.
size_t RemoveLeftovers(const std::string& realFolder, std::string_view base) {
    DIR* folder = opendir(realFolder.c_str());
    if (folder == nullptr) return 0;
    size_t removed = 0;
    while (const struct dirent* e = readdir(folder)) {
        const std::string name = e->d_name;
        if (!IsTemporaryName(name, base)) continue;
        struct stat st;
        if (fstatat(dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            unlinkat(dirfd(folder), name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    closedir(folder);
    return removed;
}

// Flushes the folder's entries so that the rename itself survives a power cut.
void SyncFolder(const std::string& realFolder) {
    const int fd = open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Where a write of `host` lands: its folder resolved once (kept inside the game folder for game
// names) and the name itself, never resolved. False when the name or the folder is refused, or
// when something other than a regular file or a link is at the name (a folder, a pipe or a
// device is never replaced by a file). `mode` is what the new file gets: an existing regular
// file's mode, else 0644.
bool ResolveWriteTarget(const std::string& host, detail::ReplaceScope scope, std::string& folder, std::string& base,
                        mode_t& mode) {
    base = NameOf(host);
    if (base.empty() || base == "." || base == "..") {
        Failed("the name is not a file name");
        return false;
    }
    char real[PATH_MAX];
    if (realpath(FolderOf(host).c_str(), real) == nullptr) {
        FailedErrno("its folder cannot be reached");
        return false;
    }
    folder = real;
    if (scope == detail::ReplaceScope::GameFolder && !IsGameDirOrInside(folder)) {
        Failed("its folder leads out of the game folder");
        return false;
    }
    mode = 0644;
    struct stat st;
    if (lstat(Join(folder, base).c_str(), &st) != 0) {
        if (errno != ENAMETOOLONG) return true;
        FailedNameTooLong(base);
        return false;
    }
    if (S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
    if (S_ISDIR(st.st_mode)) Failed("a folder has its name");
    else if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) Failed("something that is not a regular file has its name");
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode);
}

// Makes the temporary file of `base` in `folder` (after removing the leftovers of killed
// writes) with the mode it will keep; null on failure. `temp` receives its path.
std::FILE* MakeTemporary(const std::string& folder, const std::string& base, mode_t mode, std::string& temp) {
    RemoveLeftovers(folder, base);
    const std::string pattern = Join(folder, base) + kTempMark + std::string(kTempRandom, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = -1;
    {
        detail::HandledSignalsBlocked blocked;
        fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd >= 0) RecordTemporary(name.data());
    }
    if (fd < 0) {
        // A name that fits its folder may leave no room for the temporary's mark after it.
        if (errno == ENAMETOOLONG) FailedNameTooLong(base, true);
        else FailedErrno("no file can be made in its folder");
        return nullptr;
    }
    temp = name.data();
    std::FILE* file = fchmod(fd, mode) == 0 ? fdopen(fd, "wb") : nullptr;
    if (file == nullptr) {
        FailedErrno("no file can be made in its folder");
        close(fd);
        unlink(temp.c_str());
        ForgetTemporary(temp);
    }
    return file;
}

}  // namespace

void detail::DiscardOpenReplacesNow() {
    const pid_t self = getpid();
    for (int slot = 0; slot < kMaxOpenTemporaries; ++slot) {
        if (g_openState[slot].load() == 2 && g_openOwner[slot].load() == self) unlink(g_openTemporaries[slot]);
    }
}

size_t RemoveReplaceLeftovers(std::string_view cp932Folder) {
    std::string host;
    if (!MapFolderPath(cp932Folder, host)) return 0;
    // Resolved once, like a replace's folder: one that leads out of the game folder is left alone.
    char real[PATH_MAX];
    if (realpath(host.c_str(), real) == nullptr || !IsGameDirOrInside(real)) return 0;
    return RemoveLeftovers(real, std::string_view());
}

const std::string& LastReplaceFailure() { return g_lastFailure; }

void SetReplaceFaultForTest(ReplaceFault fault, size_t afterBytes, size_t times) {
    g_fault = times == 0 ? ReplaceFault::None : fault;
    g_faultBytes = afterBytes;
    g_faultTimes = times;
}

bool AtomicFileWriter::OpenHost(const std::string& host, bool insideGameFolder) {
    Discard();
    Starting();
    // The folder is resolved once and everything happens in the folder it really is: the
    // temporary file, the rename and the clean-up of leftovers. The target's own name is never
    // resolved: a link there is replaced by the new file, and its target stays as it was.
    const auto scope = insideGameFolder ? detail::ReplaceScope::GameFolder : detail::ReplaceScope::AnyFolder;
    std::string base;
    mode_t mode = 0644;
    if (!ResolveWriteTarget(host, scope, folder_, base, mode)) return false;
    target_ = Join(folder_, base);
    file_ = MakeTemporary(folder_, base, mode, temp_);
    failed_ = false;
    return file_ != nullptr;
}

bool AtomicFileWriter::Open(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) {
        Discard();
        Failed("the name is refused (it leaves the game folder)");
        return false;
    }
    return OpenHost(host, true);
}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

bool AtomicFileWriter::Write(const void* data, size_t size) {
    if (file_ == nullptr) return false;
    if (size > 0 && std::fwrite(data, 1, size, file_) != size) {
        if (!failed_) FailedErrno("writing it failed");
        failed_ = true;
    }
    return !failed_;
}

bool AtomicFileWriter::Commit() {
    if (file_ == nullptr) return false;
    bool ok = !failed_ && std::ferror(file_) == 0 && std::fflush(file_) == 0 && fsync(fileno(file_)) == 0;
    if (!ok && !failed_) FailedErrno("writing it to the disk failed");
    const bool closed = std::fclose(file_) == 0;
    if (ok && !closed) FailedErrno("writing it to the disk failed");
    ok = ok && closed;
    file_ = nullptr;
    if (ok && rename(temp_.c_str(), target_.c_str()) != 0) {
        FailedErrno("the new file cannot take its name");
        ok = false;
    }
    // Forgotten only once renamed or removed: an interrupt before that removes it; one after
    // the rename finds the name gone.
    if (!ok) {
        unlink(temp_.c_str());
        ForgetTemporary(temp_);
        return false;
    }
    ForgetTemporary(temp_);
    SyncFolder(folder_);
    return true;
}

void AtomicFileWriter::Discard() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(temp_.c_str());
    ForgetTemporary(temp_);
}

bool detail::ReplaceHostFile(const std::string& host, const void* data, size_t size, ReplaceScope scope) {
    AtomicFileWriter writer;  // removes its temporary on every early return
    if (!writer.OpenHost(host, scope == ReplaceScope::GameFolder)) return false;
    const ReplaceFault fault = g_fault;
    if (fault != ReplaceFault::None && --g_faultTimes == 0) g_fault = ReplaceFault::None;
    const size_t written = fault == ReplaceFault::Write && g_faultBytes < size ? g_faultBytes : size;
    if (fault != ReplaceFault::None) Failed("a fault made for a test");
    if (fault == ReplaceFault::Create || !writer.Write(data, written) || written != size) return false;
    if (fault == ReplaceFault::Sync || fault == ReplaceFault::Rename) return false;
    return writer.Commit();
}

bool ReplaceFileAtomic(std::string_view cp932Path, const void* data, size_t size) {
    std::string host;
    if (!MapPath(cp932Path, host)) {
        Failed("the name is refused (it leaves the game folder)");
        return false;
    }
    return detail::ReplaceHostFile(host, data, size, detail::ReplaceScope::GameFolder);
}

bool ReplaceHostFileAtomic(const std::string& hostPath, const void* data, size_t size) {
    return detail::ReplaceHostFile(hostPath, data, size, detail::ReplaceScope::AnyFolder);
}

namespace {

// A fresh empty file put at the name at once and kept open for writing in place.
std::FILE* CreateHostFile(const std::string& host, detail::ReplaceScope scope) {
    Starting();
    std::string folder, base, temp;
    mode_t mode = 0644;
    if (!ResolveWriteTarget(host, scope, folder, base, mode)) return nullptr;
    std::FILE* file = MakeTemporary(folder, base, mode, temp);
    if (file == nullptr) return nullptr;
    if (rename(temp.c_str(), Join(folder, base).c_str()) != 0) {
        FailedErrno("the new file cannot take its name");
        std::fclose(file);
        unlink(temp.c_str());
        ForgetTemporary(temp);
        return nullptr;
    }
    ForgetTemporary(temp);
    return file;
}

}  // namespace

std::FILE* CreateFileForWriting(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) {
        Failed("the name is refused (it leaves the game folder)");
        return nullptr;
    }
    return CreateHostFile(host, detail::ReplaceScope::GameFolder);
}

std::FILE* CreateHostFileForWriting(const std::string& hostPath) {
    return CreateHostFile(hostPath, detail::ReplaceScope::AnyFolder);
}

}  // namespace kp
