// The atomic file replace shared by the settings writer, the global save data and the saves.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/atomic_file_writer.h"
#include "platform/files.h"
#include "platform/path.h"
#include "platform/posix_io.h"

namespace kp {
namespace {

ReplaceFault g_fault = ReplaceFault::None;
size_t g_faultBytes = 0;
size_t g_faultTimes = 0;  // replaces left to fail; the hook turns itself off after the last

// A temporary file is the target's name, this mark and six random letters or digits: never
// named like a save (nothing ends in ".sav"), and told apart from the player's own files.
constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr size_t kTempRandom = 6;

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

// Removes the temporary files of `base` in `realFolder` that earlier replaces left when their
// process was killed before the rename (a reported failure removes its own). Run before each
// replace, it keeps at most one behind per target: the one a kill during this replace would
// leave. Only regular files named exactly like a temporary file of this target go.
void RemoveLeftovers(const std::string& realFolder, const std::string& base) {
    DIR* folder = opendir(realFolder.c_str());
    if (folder == nullptr) return;
    while (const struct dirent* e = readdir(folder)) {
        const std::string name = e->d_name;
        if (name.size() != base.size() + kTempMarkSize + kTempRandom || name.compare(0, base.size(), base) != 0 ||
            name.compare(base.size(), kTempMarkSize, kTempMark) != 0) {
            continue;
        }
        bool random = true;
        for (size_t i = base.size() + kTempMarkSize; i < name.size(); ++i) {
            random = random && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
        }
        struct stat st;
        if (random && fstatat(dirfd(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
            unlinkat(dirfd(folder), name.c_str(), 0);
        }
    }
    closedir(folder);
}

// Flushes the folder's entries so that the rename itself survives a power cut.
void SyncFolder(const std::string& realFolder) {
    const int fd = open(realFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool WriteChecked(int fd, const void* data, size_t size, ReplaceFault fault) {
    size_t limit = size;
    if (fault == ReplaceFault::Write && g_faultBytes < limit) limit = g_faultBytes;
    const std::string bytes(static_cast<const char*>(data), limit);
    if (!detail::WriteAll(fd, bytes)) return false;
    return limit == size;
}

// Where a write of `host` lands: its folder resolved once (kept inside the game folder for game
// names) and the name itself, never resolved. False when the name or the folder is refused.
bool ResolveWriteTarget(const std::string& host, detail::ReplaceScope scope, std::string& folder, std::string& base) {
    base = NameOf(host);
    if (base.empty() || base == "." || base == "..") return false;
    char real[PATH_MAX];
    if (realpath(FolderOf(host).c_str(), real) == nullptr) return false;
    folder = real;
    return scope != detail::ReplaceScope::GameFolder || IsGameDirOrInside(folder);
}

}  // namespace

void SetReplaceFaultForTest(ReplaceFault fault, size_t afterBytes, size_t times) {
    g_fault = times == 0 ? ReplaceFault::None : fault;
    g_faultBytes = afterBytes;
    g_faultTimes = times;
}

bool detail::ReplaceHostFile(const std::string& host, const void* data, size_t size, ReplaceScope scope) {
    // The folder is resolved once and everything happens in the folder it really is: the
    // temporary file, the rename and the clean-up of leftovers. The target's own name is never
    // resolved: a link there is replaced by the new file, and its target stays as it was.
    std::string folder, base;
    if (!ResolveWriteTarget(host, scope, folder, base)) return false;
    const std::string target = Join(folder, base);
    unsigned mode = 0644;
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            mode = st.st_mode & 07777;
        } else if (!S_ISLNK(st.st_mode)) {
            return false;  // a folder, a pipe or a device is never replaced by a file
        }
    }
    const ReplaceFault fault = g_fault;
    if (fault != ReplaceFault::None && --g_faultTimes == 0) g_fault = ReplaceFault::None;
    RemoveLeftovers(folder, base);
    std::string pattern = target + kTempMark + std::string(kTempRandom, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = fault == ReplaceFault::Create ? -1 : mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteChecked(fd, data, size, fault) && fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = ok && fault != ReplaceFault::Sync && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && fault != ReplaceFault::Rename && rename(name.data(), target.c_str()) == 0;
    if (!ok) {
        unlink(name.data());
        return false;
    }
    SyncFolder(folder);
    return true;
}

bool ReplaceFileAtomic(std::string_view cp932Path, const void* data, size_t size) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    return detail::ReplaceHostFile(host, data, size, detail::ReplaceScope::GameFolder);
}

bool ReplaceHostFileAtomic(const std::string& hostPath, const void* data, size_t size) {
    return detail::ReplaceHostFile(hostPath, data, size, detail::ReplaceScope::AnyFolder);
}

std::FILE* detail::CreateHostFile(const std::string& host, detail::ReplaceScope scope) {
    // As for a replace: the folder resolved once and kept inside the game folder, the name
    // itself never followed (a link there goes first), a folder, pipe or device refused.
    std::string folder, base;
    if (!ResolveWriteTarget(host, scope, folder, base)) return nullptr;
    const std::string target = Join(folder, base);
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            if (unlink(target.c_str()) != 0) return nullptr;
        } else if (!S_ISREG(st.st_mode)) {
            return nullptr;
        }
    }
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (file == nullptr) close(fd);
    return file;
}

std::FILE* CreateFileForWriting(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) return nullptr;
    return detail::CreateHostFile(host, detail::ReplaceScope::GameFolder);
}

std::FILE* CreateHostFileForWriting(const std::string& hostPath) {
    return detail::CreateHostFile(hostPath, detail::ReplaceScope::AnyFolder);
}

// --- AtomicHostFileWriter: the same replace, its bytes given piece by piece ---

AtomicHostFileWriter::AtomicHostFileWriter(const std::string& hostPath) {
    std::string base;
    if (!ResolveWriteTarget(hostPath, detail::ReplaceScope::AnyFolder, folder_, base)) return;
    target_ = Join(folder_, base);
    struct stat st;
    if (lstat(target_.c_str(), &st) == 0) {
        if (S_ISREG(st.st_mode)) {
            mode_ = st.st_mode & 07777;
        } else if (!S_ISLNK(st.st_mode)) {
            return;  // a folder, a pipe or a device is never replaced by a file
        }
    }
    RemoveLeftovers(folder_, base);
    std::string pattern = target_ + kTempMark + std::string(kTempRandom, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The test hook fails this replace at its step, as it does for ReplaceHostFile.
    fault_ = g_fault;
    if (fault_ != ReplaceFault::None && --g_faultTimes == 0) g_fault = ReplaceFault::None;
    if (fault_ == ReplaceFault::Create) return;
    fd_ = mkostemp(name.data(), O_CLOEXEC);
    if (fd_ >= 0) temporary_ = name.data();
}

AtomicHostFileWriter::~AtomicHostFileWriter() { Abandon(); }

void AtomicHostFileWriter::Abandon() {
    if (fd_ < 0) return;
    close(fd_);
    unlink(temporary_.c_str());
    fd_ = -1;
}

bool AtomicHostFileWriter::Append(const void* data, size_t size) {
    if (fd_ < 0) return false;
    size_t limit = size;
    if (fault_ == ReplaceFault::Write && g_faultBytes < written_ + limit) {
        limit = g_faultBytes > written_ ? static_cast<size_t>(g_faultBytes - written_) : 0;
    }
    const bool ok = detail::WriteAll(fd_, std::string(static_cast<const char*>(data), limit)) && limit == size;
    written_ += limit;
    if (!ok) Abandon();
    return ok;
}

bool AtomicHostFileWriter::WriteAt(uint64_t offset, const void* data, size_t size) {
    if (fd_ < 0) return false;
    if (offset > written_ || size > written_ - offset) {
        Abandon();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, bytes + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Abandon();
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool AtomicHostFileWriter::Commit() {
    if (fd_ < 0) return false;
    bool ok = fchmod(fd_, static_cast<mode_t>(mode_)) == 0;
    ok = ok && fault_ != ReplaceFault::Sync && fsync(fd_) == 0;
    ok = (close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && fault_ != ReplaceFault::Rename && rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok) {
        unlink(temporary_.c_str());
        return false;
    }
    SyncFolder(folder_);
    return true;
}

}  // namespace kp
