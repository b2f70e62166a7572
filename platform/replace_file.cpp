// The atomic file replace shared by the settings writer, the global save data and the saves.
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/path.h"
#include "platform/posix_io.h"

namespace kp {
namespace {

ReplaceFault g_fault = ReplaceFault::None;
size_t g_faultBytes = 0;

// A temporary file is the target's name, this mark and six random letters or digits: never
// named like a save (nothing ends in ".sav"), and told apart from the player's own files.
constexpr char kTempMark[] = ".tmp";
constexpr size_t kTempMarkSize = sizeof kTempMark - 1;
constexpr size_t kTempRandom = 6;

std::string FolderOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
}

// Removes the temporary files of `host` that earlier replaces left when their process was
// killed before the rename (a reported failure removes its own). Run before each replace, it
// keeps at most one behind per target: the one a kill during this replace would leave. Only
// regular files named exactly like a temporary file of this target go.
void RemoveLeftovers(const std::string& host) {
    const size_t slash = host.rfind('/');
    const std::string base = slash == std::string::npos ? host : host.substr(slash + 1);
    DIR* folder = opendir(FolderOf(host).c_str());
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

// Flushes the folder entry of `host` so that the rename itself survives a power cut.
void SyncFolderOf(const std::string& host) {
    const int fd = open(FolderOf(host).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool WriteChecked(int fd, const void* data, size_t size) {
    size_t limit = size;
    if (g_fault == ReplaceFault::Write && g_faultBytes < limit) limit = g_faultBytes;
    const std::string bytes(static_cast<const char*>(data), limit);
    if (!detail::WriteAll(fd, bytes)) return false;
    return limit == size;
}

}  // namespace

void SetReplaceFaultForTest(ReplaceFault fault, size_t afterBytes) {
    g_fault = fault;
    g_faultBytes = afterBytes;
}

bool detail::ReplaceHostFile(const std::string& hostIn, const void* data, size_t size, unsigned mode) {
    std::string host = hostIn;
    char real[PATH_MAX];
    if (realpath(hostIn.c_str(), real)) host = real;  // write through a link to its target
    RemoveLeftovers(host);
    std::string pattern = host + kTempMark + std::string(kTempRandom, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = g_fault == ReplaceFault::Create ? -1 : mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = WriteChecked(fd, data, size) && fchmod(fd, static_cast<mode_t>(mode)) == 0;
    ok = ok && g_fault != ReplaceFault::Sync && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && g_fault != ReplaceFault::Rename && rename(name.data(), host.c_str()) == 0;
    if (!ok) {
        unlink(name.data());
        return false;
    }
    SyncFolderOf(host);
    return true;
}

bool ReplaceFileAtomic(std::string_view cp932Path, const void* data, size_t size) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    unsigned mode = 0644;
    struct stat st;
    if (stat(host.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    }
    return detail::ReplaceHostFile(host, data, size, mode);
}

}  // namespace kp
