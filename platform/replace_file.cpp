// The atomic file replace shared by the settings writer, the global save data and the saves.
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Flushes the folder entry of `host` so that the rename itself survives a power cut.
void SyncFolderOf(const std::string& host) {
    const size_t slash = host.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : host.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
    std::string pattern = host + ".XXXXXX";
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
