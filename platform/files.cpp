/*
 * Lists, inspects, creates, renames, removes and opens host files, mostly for callers that name
 * them in code page 932. Such a name is first mapped to a host path, and a name that cannot be
 * mapped gets the same answer as a missing file or a failed call. A search reads its whole folder
 * up front, keeps the matching names, sorts them and hands them out one at a time from an object
 * the caller must close. Opening for reading goes through a descriptor that is checked to be a
 * regular file before a stream is made from it.
 */
#include "platform/files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/module.h"
#include "platform/path.h"
#include "platform/posix_io.h"
#include "platform/text.h"

// One search's results, complete and sorted before the caller gets the handle, so later changes to
// the folder do not show. `next` is the index of the entry FindNextFile hands out.
struct KpFindObject {
    std::vector<kp::FindData> entries;
    size_t next = 0;
};

namespace kp {
namespace {

// Folds ASCII letters only and ignores the locale, so bytes from 0x80 up stay as they are.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; }

bool SameChar(std::string_view a, size_t i, size_t la, std::string_view b, size_t j, size_t lb) {
    if (la != lb) return false;
    if (la == 1) return Fold(static_cast<unsigned char>(a[i])) == Fold(static_cast<unsigned char>(b[j]));
    // Folding a second byte would merge different characters: 83 41 and 83 61 differ only by the
    // 0x20 that separates letter cases.
    return a[i] == b[j] && a[i + 1] == b[j + 1];  // double-byte characters compare exactly
}

FindData EntryFor(const std::string& cp932Name, const struct stat& st) {
    FindData d;
    d.name = cp932Name;
    d.directory = S_ISDIR(st.st_mode);
    d.writeTime = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    // A folder reports size 0, whatever the host says. A file's size is split in two halves: 5
    // GiB, 0x140000000, gives sizeHigh 1 and sizeLow 0x40000000.
    uint64_t size = d.directory ? 0 : static_cast<uint64_t>(st.st_size);
    d.sizeLow = static_cast<uint32_t>(size & 0xFFFFFFFFu);
    d.sizeHigh = static_cast<uint32_t>(size >> 32);
    return d;
}

// Sorting uses capitals, not Fold, because the choice places the characters between 'Z' and 'a':
// '_' (0x5F) sorts after every letter this way, and would sort before them with small letters.
unsigned char Upper(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

// Orders names with single-byte letters as capitals (double-byte characters as they are).
int CompareNames(std::string_view a, std::string_view b) {
    size_t i = 0;
    for (; i < a.size() && i < b.size(); ++i) {
        // Only equal lead bytes need the pair treatment, which compares the second bytes unfolded;
        // different leads already decide the order by themselves.
        bool dbcs = IsSjisLead(static_cast<unsigned char>(a[i])) && a[i] == b[i] && i + 1 < a.size();
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (!dbcs) {
            x = Upper(x);
            y = Upper(y);
        }
        if (x != y) return x < y ? -1 : 1;
        if (dbcs) {
            ++i;
            if (i >= b.size()) break;
            if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]) ? -1 : 1;
        }
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Splits a pattern at its last separator (outside double-byte characters).
void SplitPattern(std::string_view p, std::string_view& folder, std::string_view& name) {
    size_t cut = std::string_view::npos;
    // Steps by whole characters because a backslash byte (0x5C) can be the second half of a
    // double-byte character, as in 83 5C.
    for (size_t i = 0; i < p.size(); i += SjisCharLen(p, i)) {
        if (p[i] == '/' || p[i] == '\\') cut = i;
    }
    if (cut == std::string_view::npos) {
        folder = {};
        name = p;
    } else {
        // The separator stays with the folder, so "/x" gives "/" and not the empty folder that a
        // bare name gives.
        folder = p.substr(0, cut + 1);
        name = p.substr(cut + 1);
    }
}

}  // namespace

// With "*.dat" and "a.b.dat", the first dot matches but 'b' fails against 'd', so the star grows
// until the second dot and the rest fits. A dot has no special meaning: "*.*" matches only names
// that contain one.
bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Iterative wildcard match with one backtrack point for the last "*".
    size_t p = 0, n = 0;
    size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        size_t ln = SjisCharLen(name, n);
        if (p < pattern.size()) {
            size_t lp = SjisCharLen(pattern, p);
            if (lp == 1 && pattern[p] == '*') {
                starP = ++p;
                starN = n;
                continue;
            }
            if ((lp == 1 && pattern[p] == '?') || SameChar(pattern, p, lp, name, n, ln)) {
                p += lp;
                n += ln;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        // The last star swallows one more whole character, never half of a double-byte one, and
        // matching restarts behind it. Earlier stars need no retry, as the last one can absorb
        // whatever they would.
        starN += SjisCharLen(name, starN);
        n = starN;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

HFIND FindFirstFile(std::string_view cp932Pattern, FindData& out) {
    std::string_view folder, pattern;
    SplitPattern(cp932Pattern, folder, pattern);
    // A pattern that ends in a separator names nothing to look for. Every null return leaves `out`
    // untouched.
    if (pattern.empty()) return nullptr;
    std::string host;
    // The tool's own module folder is the one folder outside the game folder that is listed.
    if (!MapFolderPath(folder, host) && !MapToolModulePath(folder, host)) return nullptr;
    DIR* d = opendir(host.c_str());
    if (!d) return nullptr;
    auto search = new KpFindObject;
    while (struct dirent* e = readdir(d)) {
        std::string hostName = e->d_name;
        if (hostName == "." || hostName == "..") continue;
        std::string cp932;
        if (!Utf8ToSjis(hostName, cp932)) continue;  // no CP932 form: the engine cannot name it
        if (!MatchesPattern(pattern, cp932)) continue;
        struct stat st;
        std::string full = host + "/" + hostName;
        // stat describes a link's target; lstat is the fallback that keeps a link to nothing in
        // the list. An entry that vanished since readdir fails both and is skipped.
        if (stat(full.c_str(), &st) != 0 && lstat(full.c_str(), &st) != 0) continue;
        search->entries.push_back(EntryFor(cp932, st));
    }
    closedir(d);
    // Name order as the original file system kept it: single-byte letters compared as capitals.
    std::sort(search->entries.begin(), search->entries.end(), [](const FindData& a, const FindData& b) {
        int c = CompareNames(a.name, b.name);
        // Names that differ only in letter case compare equal above; the byte order settles them,
        // so the result does not depend on the order readdir gave.
        return c != 0 ? c < 0 : a.name < b.name;
    });
    if (search->entries.empty()) {
        delete search;
        return nullptr;
    }
    out = search->entries[0];
    // Entry 0 has just gone out through `out`, so the next call starts at 1.
    search->next = 1;
    return search;
}

bool FindNextFile(HFIND search, FindData& out) {
    if (!search || search->next >= search->entries.size()) return false;
    out = search->entries[search->next++];
    return true;
}

void FindClose(HFIND search) { delete search; }

PathKind GetPathKind(std::string_view cp932Path) {
    std::string host;
    // A name that cannot be mapped reads as missing; callers cannot tell the two apart.
    if (!MapFolderPath(cp932Path, host)) return PathKind::Missing;
    return GetHostPathKind(host);
}

PathKind GetHostPathKind(const std::string& host) {
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return PathKind::Missing;
    // Links are followed, and whatever is not a folder counts as a file, pipes and devices
    // included; IsSpecialFile tells those apart.
    return S_ISDIR(st.st_mode) ? PathKind::Directory : PathKind::File;
}

bool GetFileWriteTime(std::string_view cp932Path, FileTime& out) {
    // Cleared first, so a failed call leaves a default time and not the caller's old value.
    out = FileTime{};
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return false;
    out = FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<uint32_t>(st.st_mtim.tv_nsec));
    return true;
}

bool SearchGameFile(std::string_view cp932Name) { return GetPathKind(cp932Name) == PathKind::File; }

bool MakeDirectory(std::string_view cp932Path) {
    std::vector<std::string> segments;
    if (!SplitResourcePath(cp932Path, segments)) return false;
    // Create each level in turn so that existing folders keep their own spelling.
    std::string prefix;
    for (const auto& seg : segments) {
        if (!prefix.empty()) prefix += '/';
        prefix += seg;
        std::string host;
        // Mapped anew for each level, after the one above it exists: "a/b" maps and makes "a"
        // first, then "a/b". A failure midway leaves the folders already made.
        if (!MapPath(prefix, host)) return false;
        if (mkdir(host.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    // EEXIST above also covers a plain file of that name, so the end result is checked to be a
    // folder.
    return IsDirectory(cp932Path);
}

bool RemoveFile(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    struct stat st;
    // lstat looks at the link itself, so a link to a folder can be removed, and unlink leaves its
    // target alone.
    if (lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
    return unlink(host.c_str()) == 0;
}

bool RenameFile(std::string_view cp932From, std::string_view cp932To) {
    std::string from, to;
    if (!MapPath(cp932From, from) || !MapPath(cp932To, to)) return false;
    // Names whose folders lead out of the game folder through a link are never renamed.
    const auto folderOf = [](const std::string& host) { return host.substr(0, host.rfind('/')); };
    if (!IsGameDirOrInside(folderOf(from)) || !IsGameDirOrInside(folderOf(to))) return false;
    // An existing file at the target name is replaced, as POSIX rename does.
    return rename(from.c_str(), to.c_str()) == 0;
}

// Returns a blocking descriptor the caller must close, or -1. `missing` separates "no regular file
// there" from other failures, such as a refused permission.
int detail::OpenRegularForRead(const std::string& host, bool& missing) {
    missing = false;
    // Opened without waiting, so that a pipe answers at once instead of blocking for a writer.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        missing = errno == ENOENT || errno == ENOTDIR || errno == ENXIO;
        return -1;
    }
    struct stat st;
    const int flags = fcntl(fd, F_GETFL);
    // The type is checked on the open descriptor, not on the path, so the file tested is the file
    // read even if the name is replaced meanwhile. O_NONBLOCK served only the open and is dropped
    // here.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        missing = true;
        close(fd);
        return -1;
    }
    return fd;
}

FILE* OpenRegularFile(const std::string& hostPath) {
    bool missing = false;
    const int fd = detail::OpenRegularForRead(hostPath, missing);
    if (fd < 0) return nullptr;
    FILE* file = fdopen(fd, "rb");
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close.
    if (file == nullptr) close(fd);
    return file;
}

bool IsSpecialFile(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) return false;
    struct stat st;
    return stat(host.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

std::string WhyNotARegularFile(std::string_view cp932Path) {
    std::string host;
    if (!MapPath(cp932Path, host)) return "is missing";
    struct stat st;
    if (stat(host.c_str(), &st) != 0) {
        // stat failed, so lstat decides whether a link without a target stands there or nothing
        // does. An empty result further down means the path is a regular file.
        return lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode) ? "is a link to nothing" : "is missing";
    }
    if (S_ISREG(st.st_mode)) return {};
    if (S_ISDIR(st.st_mode)) return "is a folder";
    if (S_ISFIFO(st.st_mode)) return "is a FIFO";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "is a device";
    return "is not a regular file";
}

}  // namespace kp
