#include "platform/trash.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filetime.h"
#include "platform/path.h"
#include "platform/posix_io.h"

namespace kp {
namespace {

bool MakeDirs(const std::string& path, mode_t mode) {
    if (path.empty()) return false;
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Percent-encodes a path for the info file's Path= line (slashes stay).
std::string EscapePath(const std::string& p) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : p) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' ||
                     c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string HomeTrash() {
    const char* data = getenv("XDG_DATA_HOME");
    if (data && data[0] == '/') return std::string(data) + "/Trash";
    const char* home = getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/share/Trash";
    return {};
}

// The top folder of the file system that holds `path` (an absolute real path).
std::string MountTop(const std::string& path, dev_t dev) {
    std::string cur = path;
    for (;;) {
        size_t slash = cur.rfind('/');
        if (slash == std::string::npos) return "/";
        std::string parent = slash == 0 ? "/" : cur.substr(0, slash);
        struct stat st;
        if (stat(parent.c_str(), &st) != 0 || st.st_dev != dev) return cur;
        if (parent == "/") return "/";
        cur = parent;
    }
}

// The trash folder for a file on another file system: $top/.Trash/$uid when the shared
// folder is valid (a real sticky folder), else $top/.Trash-$uid.
std::string TopTrash(const std::string& top) {
    std::string uid = std::to_string(getuid());
    std::string base = top == "/" ? "" : top;
    std::string shared = base + "/.Trash";
    struct stat st;
    if (lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        std::string mine = shared + "/" + uid;
        if (MakeDirs(mine, 0700)) return mine;
    }
    std::string own = base + "/.Trash-" + uid;
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (lstat(own.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return {};
    return own;
}

std::string DeletionDate() {
    LocalTime t = GetLocalTime();
    char buf[32];
    snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", static_cast<int>(t.year), static_cast<int>(t.month),
             static_cast<int>(t.day), static_cast<int>(t.hour), static_cast<int>(t.minute),
             static_cast<int>(t.second));
    return buf;
}

// Moves `source` (absolute) into `trash`; `infoPath` is what the info file records.
bool MoveInto(const std::string& trash, const std::string& source, const std::string& infoPath) {
    std::string files = trash + "/files";
    std::string info = trash + "/info";
    if (!MakeDirs(files, 0700) || !MakeDirs(info, 0700)) return false;
    std::string name = source.substr(source.rfind('/') + 1);
    size_t dot = name.rfind('.');
    std::string stem = (dot == std::string::npos || dot == 0) ? name : name.substr(0, dot);
    std::string ext = (dot == std::string::npos || dot == 0) ? "" : name.substr(dot);
    std::string content = "[Trash Info]\nPath=" + EscapePath(infoPath) + "\nDeletionDate=" + DeletionDate() + "\n";
    for (int n = 1; n < 1000; ++n) {
        std::string entry = n == 1 ? name : stem + "." + std::to_string(n) + ext;
        std::string infoFile = info + "/" + entry + ".trashinfo";
        // The info file is made first and exclusively: it reserves the entry's name.
        int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        std::string target = files + "/" + entry;
        struct stat st;
        bool ok = detail::WriteAll(fd, content);
        ok = (close(fd) == 0) && ok;
        if (ok && lstat(target.c_str(), &st) == 0) {  // a stray file without info: pick another name
            unlink(infoFile.c_str());
            continue;
        }
        if (ok) ok = rename(source.c_str(), target.c_str()) == 0;
        if (!ok) unlink(infoFile.c_str());
        return ok;
    }
    return false;
}

}  // namespace

bool MoveHostFileToTrash(const std::string& hostPath) {
    size_t slash = hostPath.rfind('/');
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : hostPath.substr(0, slash));
    std::string name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..") return false;
    char buf[PATH_MAX];
    if (!realpath(dir.c_str(), buf)) return false;
    std::string realDir = buf;
    std::string source = (realDir == "/" ? "" : realDir) + "/" + name;
    struct stat src;
    if (lstat(source.c_str(), &src) != 0) return false;

    std::string home = HomeTrash();
    struct stat ht;
    if (home.empty() || !MakeDirs(home, 0700) || stat(home.c_str(), &ht) != 0) return false;
    if (ht.st_dev == src.st_dev) return MoveInto(home, source, source);
    // On another file system: that file system's own trash folder, with a path relative to its
    // top (a move across file systems would be a copy).
    std::string top = MountTop(source, src.st_dev);
    std::string trash = TopTrash(top);
    if (trash.empty()) return false;
    std::string relative = top == "/" ? source.substr(1) : source.substr(top.size() + 1);
    return MoveInto(trash, source, relative);
}

bool MoveToTrash(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    // A tool's preview keeps its saves on a throw-away copy: what it retires is removed, never
    // put into the user's trash beside the game's own saves.
    if (IsInSavesShadow(host)) {
        struct stat st{};
        return ::lstat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(host.c_str()) == 0;
    }
    return MoveHostFileToTrash(host);
}

int32_t MoveFilesToTrash(const std::vector<std::string>& cp932Paths) {
    int32_t moved = 0;
    for (const auto& p : cp932Paths)
        if (MoveToTrash(p)) ++moved;
    return moved;
}

}  // namespace kp
