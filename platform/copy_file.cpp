// A copy of a file whose holes stay holes (see copy_file.h).
#include "platform/copy_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kp {
namespace {

constexpr size_t kBlock = 1u << 20;

bool AllZero(const char* data, size_t size) {
    return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0);
}

// Copies [at, end) of `in` to the same place of `out`, leaving blocks of zero bytes unwritten.
bool CopyRange(int in, int out, off_t at, off_t end, std::vector<char>& buffer) {
    while (at < end) {
        const size_t want = static_cast<size_t>(std::min<off_t>(end - at, static_cast<off_t>(buffer.size())));
        const ssize_t got = pread(in, buffer.data(), want, at);
        if (got < 0 && errno == EINTR) continue;
        if (got == 0) errno = EIO;  // the file got shorter while it was copied
        if (got <= 0) return false;
        const size_t n = static_cast<size_t>(got);
        if (!AllZero(buffer.data(), n)) {
            for (size_t done = 0; done < n;) {
                const ssize_t put = pwrite(out, buffer.data() + done, n - done, at + static_cast<off_t>(done));
                if (put < 0 && errno == EINTR) continue;
                if (put <= 0) return false;
                done += static_cast<size_t>(put);
            }
        }
        at += static_cast<off_t>(n);
    }
    return true;
}

// The data ranges of `in`, walked with SEEK_DATA and SEEK_HOLE (a file system without them
// reports the whole file as data).
bool CopyData(int in, int out, off_t size) {
    std::vector<char> buffer(kBlock);
    for (off_t at = 0; at < size;) {
        off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO) break;  // only a hole is left
        if (data < 0) data = at;
        off_t hole = lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = size;
        if (!CopyRange(in, out, data, hole, buffer)) return false;
        at = hole;
    }
    return ftruncate(out, size) == 0;
}

}  // namespace

bool CopyHostFileKeepingHoles(const std::string& from, const std::string& to, std::string& error) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = in < 0 ? std::strerror(errno) : "not a regular file";
        if (in >= 0) close(in);
        return false;
    }
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, st.st_mode & 0777);
    if (out < 0) {
        error = std::strerror(errno);
        close(in);
        return false;
    }
    bool ok = CopyData(in, out, st.st_size);
    // The copy keeps the original's times: the save screen shows a save's modification time.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (ok && futimens(out, times) != 0) ok = false;
    if (!ok) error = std::strerror(errno);
    if (close(out) != 0 && ok) {
        ok = false;
        error = std::strerror(errno);
    }
    close(in);
    if (!ok) unlink(to.c_str());
    return ok;
}

}  // namespace kp
