/*
 * Turns CP932 resource paths into host paths below the game folder and tells whether a host path
 * lies there. SplitResourcePath cuts a path into segments and refuses malformed ones; Resolve
 * converts them to UTF-8 and walks down from the game folder, or from the saves shadow, matching
 * names without regard to ASCII case where the exact spelling is absent. The folders and the
 * listing cache are shared under g_lock. Functions ending in Locked need the caller to hold it,
 * and as the mutex is not recursive, they must not call GameDir. The placement tests instead
 * compare paths with their links resolved.
 */
#include "platform/path.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "platform/text.h"

namespace kp {
namespace {

std::mutex g_lock;
std::string g_gameDir;
bool g_gameDirSet = false;
std::string g_shadowDir;                 // SetSavesShadow's folder, empty when none
std::vector<std::string> g_shadowNames;  // the first segments sent there

struct Listing {
    struct timespec mtime{};
    // Sorting makes the choice repeatable when several names differ only in case: the first in
    // byte order wins, whatever order readdir gives.
    std::vector<std::string> names;  // sorted, host (UTF-8) spelling
};
std::unordered_map<std::string, Listing> g_listings;

// A lone "/" is kept, so the root does not become an empty string; "/a//" becomes "/a".
std::string StripTrailingSlashes(std::string p) {
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

}  // namespace

std::string ExecutableFolder() {
    char buf[PATH_MAX];
    // readlink writes no terminating zero, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string();
    std::string exe(buf, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    // A program directly in the root has its only slash at 0, where the substring would be empty.
    // "/opt/game/run" gives "/opt/game", "/run" gives "/".
    if (slash == 0) return "/";
    return slash != std::string::npos ? exe.substr(0, slash) : std::string();
}

namespace {

// Tries the environment variable, then the program's own folder, then the current folder, and "."
// as the last resort.
std::string DefaultGameDir() {
    const char* env = std::getenv("KEST_GAME_DIR");
    if (env && *env) {
        // A relative folder is taken from the current folder at start, and kept absolute.
        char real[PATH_MAX];
        if (env[0] != '/' && realpath(env, real)) return real;
        // Reached by absolute folders, whose links stay unresolved, and by relative ones that
        // realpath cannot find.
        return StripTrailingSlashes(env);
    }
    std::string own = ExecutableFolder();
    if (!own.empty()) return own;
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) return cwd;
    return ".";
}

// Works out the default on first use and keeps it, so later changes to the environment or the
// current folder have no effect until SetGameDir resets it.
const std::string& GameDirLocked() {
    if (!g_gameDirSet) {
        g_gameDir = DefaultGameDir();
        g_gameDirSet = true;
    }
    return g_gameDir;
}

std::string Join(const std::string& dir, const std::string& name) {
    if (!dir.empty() && dir.back() == '/') return dir + name;
    return dir + "/" + name;
}

// Only A to Z are folded. Bytes of multi-byte UTF-8 characters must match exactly, so "SAVE.dat"
// equals "save.DAT" while accented letters keep their case.
bool EqualsIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The folder's entries, re-read when the folder changed since the last listing.
const std::vector<std::string>* ListingLocked(const std::string& dir) {
    struct stat st;
    // The time is taken before the entries are read, so a change that moves it during the read
    // makes the next call list the folder again. The returned pointer refers into the cache and
    // may be used only while g_lock is held.
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    auto it = g_listings.find(dir);
    if (it != g_listings.end() && it->second.mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return &it->second.names;
    DIR* d = opendir(dir.c_str());
    if (!d) return nullptr;
    Listing listing;
    listing.mtime = st.st_mtim;
    while (struct dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        listing.names.push_back(std::move(name));
    }
    closedir(d);
    std::sort(listing.names.begin(), listing.names.end());
    auto& slot = g_listings[dir];
    slot = std::move(listing);
    return &slot.names;
}

// Drops leading "./" (or ".\\") prefixes, each with the separators that follow it.
std::string_view StripCurrentFolderPrefix(std::string_view p) {
    // "././/a" becomes "a". A lone "." and a leading ".." do not match, and are left for
    // SplitResourcePath to refuse.
    while (p.size() >= 2 && p[0] == '.' && (p[1] == '/' || p[1] == '\\')) {
        p.remove_prefix(2);
        while (!p.empty() && (p[0] == '/' || p[0] == '\\')) p.remove_prefix(1);
    }
    return p;
}

bool Resolve(std::string_view cp932, bool allowEmpty, std::string& hostOut) {
    std::vector<std::string> segments;
    // Only MapFolderPath allows this: an empty path or a bare "./" names the game folder itself,
    // which MapPath refuses.
    if (allowEmpty && StripCurrentFolderPrefix(cp932).empty()) {
        std::lock_guard<std::mutex> guard(g_lock);
        hostOut = GameDirLocked();
        return true;
    }
    if (!SplitResourcePath(cp932, segments)) return false;
    std::vector<std::string> hostSegments;
    hostSegments.reserve(segments.size());
    for (const auto& s : segments) {
        std::string utf8;
        if (!SjisToUtf8(s, utf8)) return false;
        // A separator or zero byte that appeared in the conversion would change the path after its
        // segments were checked.
        if (utf8.empty() || utf8.find('/') != std::string::npos || utf8.find('\0') != std::string::npos)
            return false;
        hostSegments.push_back(std::move(utf8));
    }
    std::lock_guard<std::mutex> guard(g_lock);
    std::string cur = GameDirLocked();
    if (!g_shadowDir.empty()) {
        for (const auto& name : g_shadowNames) {
            // Only the starting folder changes; the first segment is still appended below. With
            // "save" among the names, "Save/a.dat" is looked up as "Save/a.dat" inside the shadow.
            // front() is valid because a successful split yields at least one segment.
            if (EqualsIgnoringAsciiCase(hostSegments.front(), name)) cur = g_shadowDir;
        }
    }
    bool exists = true;
    for (const auto& seg : hostSegments) {
        std::string candidate = Join(cur, seg);
        if (exists) {
            struct stat st;
            // The exact spelling wins and spares a listing. lstat does not follow links, so a link
            // whose target is gone still counts as existing.
            if (lstat(candidate.c_str(), &st) == 0) {
                cur = std::move(candidate);
                continue;
            }
            const std::vector<std::string>* names = ListingLocked(cur);
            const std::string* match = nullptr;
            if (names) {
                for (const auto& n : *names) {
                    if (EqualsIgnoringAsciiCase(n, seg)) {
                        match = &n;
                        break;
                    }
                }
            }
            if (match) {
                cur = Join(cur, *match);
                continue;
            }
            // From the first name not found, the rest is appended as spelled without further
            // lookups, so files yet to be created can be mapped. If only "save" exists,
            // "Save/New/a.dat" ends in "save/New/a.dat".
            exists = false;
        }
        cur = std::move(candidate);
    }
    hostOut = std::move(cur);
    return true;
}

}  // namespace

const std::string& GameDir() {
    std::lock_guard<std::mutex> guard(g_lock);
    return GameDirLocked();
}

void SetGameDir(const std::string& hostPath) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_gameDir = StripTrailingSlashes(hostPath);
    // An empty path clears the flag, so the next use works out the default folder again.
    g_gameDirSet = !hostPath.empty();
    g_listings.clear();
}

void SetSavesShadow(const std::string& hostFolder, const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_shadowDir = hostFolder.empty() ? std::string() : StripTrailingSlashes(hostFolder);
    g_shadowNames = g_shadowDir.empty() ? std::vector<std::string>() : names;
    g_listings.clear();
}

bool SplitResourcePath(std::string_view p, std::vector<std::string>& segments) {
    segments.clear();
    if (p.empty()) return false;
    if (p[0] == '\\' || p[0] == '/') return false;
    // The program runs in the game folder, so its own names may start with "./" (".\"):
    // that prefix names the game folder and is dropped. A "." segment anywhere else is refused.
    p = StripCurrentFolderPrefix(p);
    // A path made only of "./" prefixes names no file, so it fails here.
    if (p.empty()) return false;
    std::string cur;
    auto finish = [&]() -> bool {
        if (cur.empty()) return true;  // a run of separators collapses
        if (cur == "." || cur == "..") return false;
        segments.push_back(std::move(cur));
        // A moved-from string has an unspecified value, so it is cleared explicitly before the
        // next segment.
        cur.clear();
        return true;
    };
    for (size_t i = 0; i < p.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(p[i]);
        // Both bytes of a double-byte character are copied together because the trail byte may
        // equal a backslash: 0x83 0x5C is one character, not a separator after 0x83.
        if (IsSjisLead(c)) {
            if (i + 1 >= p.size()) return false;  // a lead byte without its trail byte
            unsigned char t = static_cast<unsigned char>(p[i + 1]);
            if (t == 0) return false;
            cur.push_back(static_cast<char>(c));
            cur.push_back(static_cast<char>(t));
            ++i;
            continue;
        }
        if (c == '\\' || c == '/') {
            if (!finish()) return false;
            continue;
        }
        if (c < 0x20 || c == ':' || c == 0x7F) return false;
        cur.push_back(static_cast<char>(c));
    }
    // The last segment has no separator to close it. After a trailing one nothing is pending, so
    // "a/b/" gives the same two segments as "a/b".
    if (!finish()) return false;
    return !segments.empty();
}

bool MapPath(std::string_view cp932Relative, std::string& hostOut) { return Resolve(cp932Relative, false, hostOut); }

bool MapFolderPath(std::string_view cp932Relative, std::string& hostOut) {
    return Resolve(cp932Relative, true, hostOut);
}

void ClearPathCache() {
    std::lock_guard<std::mutex> guard(g_lock);
    g_listings.clear();
}

namespace {

// Where `hostPath` lies against the folder `root`, both with links resolved: -1 outside (or
// unresolvable), 0 the folder itself, 1 inside it.
int PlaceIn(const std::string& root, const std::string& hostPath) {
    char buf[PATH_MAX];
    if (!realpath(root.c_str(), buf)) return -1;
    std::string realRoot = buf;
    // realpath needs an existing target, so a file not yet created counts as outside.
    if (!realpath(hostPath.c_str(), buf)) return -1;
    std::string real = buf;
    if (real == realRoot) return 0;
    // The root already ends in its slash, so the general test below, which expects one after the
    // folder's name, would look one byte too far.
    if (realRoot == "/") return real.size() > 1 ? 1 : -1;
    // The slash after the prefix keeps out siblings: for the root "/g/a", "/g/ab/x" shares the
    // prefix but has "b" where "/" is needed.
    return real.size() > realRoot.size() + 1 && real.compare(0, realRoot.size(), realRoot) == 0 &&
                   real[realRoot.size()] == '/'
               ? 1
               : -1;
}

std::string ShadowDir() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_shadowDir;
}

}  // namespace

bool IsInsideGameDir(const std::string& hostPath) { return PlaceIn(GameDir(), hostPath) == 1; }

bool IsInSavesShadow(const std::string& hostPath) {
    const std::string shadow = ShadowDir();
    // Unlike IsInsideGameDir, this accepts the folder itself as well as what lies in it.
    return !shadow.empty() && PlaceIn(shadow, hostPath) >= 0;
}

bool LiesInSavesCopy(std::string_view cp932Path) {
    // The mapped name is built on the shadow's own path (Resolve), so where it lies is read from
    // the name itself: resolving it would follow a link out of the copy.
    std::string host;
    const std::string shadow = ShadowDir();
    // Compares text only, so the file need not exist. The size test demands at least one character
    // after the slash, which leaves out the shadow folder itself.
    return !shadow.empty() && MapPath(cp932Path, host) && host.size() > shadow.size() + 1 &&
           host.compare(0, shadow.size(), shadow) == 0 && host[shadow.size()] == '/';
}

std::string WhereMadeFileLies(std::string_view cp932Path) {
    if (LiesInSavesCopy(cp932Path)) return "in the preview's copy of the saves, removed at its end";
    return "as " + std::string(cp932Path);
}

bool IsGameDirOrInside(const std::string& hostPath) {
    return PlaceIn(GameDir(), hostPath) >= 0 || IsInSavesShadow(hostPath);
}

}  // namespace kp
