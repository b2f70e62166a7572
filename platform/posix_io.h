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
