// Small POSIX file helpers shared inside the platform layer.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <string>

namespace kp::detail {

// Writes all of `data` to `fd`, retrying interrupted and short writes; false on any failure.
inline bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace kp::detail

namespace kp::detail {

// Replaces the host file `host` by `data` so that a crash at any moment leaves either the old
// file or the new one: the bytes go to a temporary file in the same folder (its name is the
// target's followed by "." and six random characters, so it never ends like a save), every
// write is checked, the file is flushed to the disk, renamed over the target and the folder
// is flushed too. A link is written through to its target. On any failure the temporary file
// is removed, the target is untouched and the answer is false. The new file gets `mode`.
bool ReplaceHostFile(const std::string& host, const void* data, size_t size, unsigned mode);

}  // namespace kp::detail
