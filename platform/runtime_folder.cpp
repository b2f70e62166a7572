/*
 * Tries the environment's folder first, then a per-user one under /tmp, and checks either before
 * returning it.
 */
#include "platform/runtime_folder.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kp::detail {

bool PrivateFolder(const std::string& dir, bool requireMode700) {
    struct stat st;
    // lstat does not follow a link, so a link to a folder fails S_ISDIR.
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
    return !requireMode700 || (st.st_mode & 077) == 0;
}

bool RuntimeFolder(std::string& out) {
    const char* xdg = getenv("XDG_RUNTIME_DIR");
    if (xdg && xdg[0] == '/' && PrivateFolder(xdg, false)) {
        out = xdg;
        return true;
    }
    std::string dir = "/tmp/kest-" + std::to_string(geteuid());
    // A folder left by an earlier run gives EEXIST; the check below decides on it.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (!PrivateFolder(dir, true)) return false;
    out = dir;
    return true;
}

}  // namespace kp::detail
