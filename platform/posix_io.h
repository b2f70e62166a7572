// Small POSIX file helpers shared inside the platform layer.
#pragma once
#include <unistd.h>

#include <cerrno>
#include <cstdio>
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

// Opens `host` for reading only when it is a regular file (links followed): a pipe, a device
// or a folder is never opened, so that a pipe in place of a save or a setting cannot block the
// program and a device cannot feed it without end. -1 otherwise; `missing` is true when there
// is nothing to read there (no such file, or something that is not a regular file).
int OpenRegularForRead(const std::string& host, bool& missing);

}  // namespace kp::detail

namespace kp::detail {

// Where a replace may land: inside the game folder (resource names: a folder on the way that
// leads out of it through a link makes the replace fail), or anywhere (host paths named by the
// user, such as the tool's output files).
enum class ReplaceScope { GameFolder, AnyFolder };

// Replaces the host file `host` by `data` so that a crash at any moment leaves either the old
// file or the new one: the bytes go to a temporary file in the same folder (its name is the
// target's followed by ".tmp" and six random characters, so it never ends like a save), every
// write is checked, the file is flushed to the disk, renamed over the target and the folder
// is flushed too. The folder is resolved once (links on the way followed) and every step works
// in it; the target's own name is not followed: a link there is replaced by the new regular
// file and its target is untouched, and a folder, pipe or device there is refused. An existing
// regular file keeps its mode, a new one gets 0644. On any failure the temporary file is
// removed, the target is untouched and the answer is false.
bool ReplaceHostFile(const std::string& host, const void* data, size_t size, ReplaceScope scope);

}  // namespace kp::detail
