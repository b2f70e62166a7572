// File search and simple file-system queries on the engine's CP932 resource names
// (relative to the game folder; see path.h).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/filetime.h"

struct KpFindObject;

namespace kp {

using HFIND = KpFindObject*;

// One entry of a file search.
struct FindData {
    std::string name;        // file name only, CP932
    bool directory = false;  // the entry is a folder
    FileTime writeTime;      // last write, UTC
    uint32_t sizeLow = 0;    // file size, low and high 32 bits
    uint32_t sizeHigh = 0;
};

// Starts a search. The pattern is a folder part and a name pattern, e.g. "save/*.sav" or
// "./module/loader.dll"; "*" matches any run of characters and "?" one character (a double-
// byte character counts as one), ASCII case ignored. Entries come in name order (single-byte
// letters compared as capitals, as the original file system ordered them); "." and ".."
// and names without a CP932 form are never listed. Null when nothing matches (or the pattern
// is refused); otherwise `out` holds the first match.
HFIND FindFirstFile(std::string_view cp932Pattern, FindData& out);
// The next match; false when there is none left (the search stays open until FindClose).
bool FindNextFile(HFIND search, FindData& out);
void FindClose(HFIND search);

// True when `name` (CP932) matches `pattern` with "*" and "?", ASCII case ignored.
bool MatchesPattern(std::string_view pattern, std::string_view name);

enum class PathKind { Missing, File, Directory };
// What a resource name is on disk (through stat, so links are followed); no wildcards.
PathKind GetPathKind(std::string_view cp932Path);
inline bool PathExists(std::string_view p) { return GetPathKind(p) != PathKind::Missing; }
inline bool IsDirectory(std::string_view p) { return GetPathKind(p) == PathKind::Directory; }

// The last write time of a file; false (and a zero time) when it does not exist.
bool GetFileWriteTime(std::string_view cp932Path, FileTime& out);

// Looks a file up in the game folder only (the settings search): true when `cp932Name`
// names an existing file there.
bool SearchGameFile(std::string_view cp932Name);

// Creates a folder (and missing parents); true when it exists afterwards.
bool MakeDirectory(std::string_view cp932Path);
// Deletes a file; true when it was removed.
bool RemoveFile(std::string_view cp932Path);
// Renames a file, replacing the target (both inside the game folder: a folder on the way that
// leads out of it through a link refuses the rename; links at the names are not followed).
bool RenameFile(std::string_view cp932From, std::string_view cp932To);

// Replaces the file at `cp932Path` by `size` bytes of `data` atomically: a temporary file in
// the target's folder (never named like a save), every write checked, flushed to the disk,
// renamed over the target, the folder flushed. A failure, or a process killed at any moment,
// leaves the previous file (or none) untouched; the temporary file never stays behind after a
// reported failure, and the one a killed process left is removed by the next replace of the
// same file (at most one stays per target). A process that handles SIGINT, SIGTERM and SIGHUP
// with kp::RemoveOwnTempFoldersOnSignals removes the temporary files of its open writes itself
// when one of them comes. A new file gets mode 0644, an existing one keeps
// its mode. The write never leaves the game folder: a target that is a link is replaced by the
// new file (the link's target is untouched), and a folder on the way that leads out of the
// game folder through a link makes it fail. True on success.
bool ReplaceFileAtomic(std::string_view cp932Path, const void* data, size_t size);
// Why the last replace failed, the system's cause in words that can follow the file's name:
// "no file can be made in its folder (Read-only file system)", "writing it failed (No space
// left on device)", "writing it failed (File too large)" (the file-size limit), "a folder has
// its name", "its name is too long: 300 bytes". Cleared when a replace (or an
// AtomicFileWriter's Open, or CreateFileForWriting) starts, so it is empty after a success and
// never names an earlier failure's cause. The one text of a write's cause: the game's saves
// and the tool's outputs both name it.
const std::string& LastReplaceFailure();

// The same for a host path outside the game folder's names (the tool's output files): written
// the same way, the path's folders taken as given, a link at its name replaced, not followed.
bool ReplaceHostFileAtomic(const std::string& hostPath, const void* data, size_t size);

// Removes from the game folder's `cp932Folder` the temporary files that replaces killed before
// their rename left behind, whatever their target's name (a replace removes only its own
// target's): regular files named exactly as a replace names its temporary file, nothing else.
// Nothing is removed when the folder leads out of the game folder. Returns how many went.
size_t RemoveReplaceLeftovers(std::string_view cp932Folder);

// What a host path is, through stat (links followed): a folder, a file (anything else that
// exists) or nothing.
PathKind GetHostPathKind(const std::string& hostPath);

// A file written in pieces (an archive, a report, an event log, a long sound) that takes the
// place of the file at its name only once it is whole, by the same steps as ReplaceFileAtomic:
// the pieces go to a temporary file beside the target, and Commit checks every write, flushes
// the file to the disk and renames it over the target. A failed write (a full disk, the
// file-size limit), a failed Commit, Discard or destroying the writer before Commit leaves the
// old file (or none) untouched and removes the temporary. A link at the name is replaced by
// the new file, never written through; a folder, pipe or device there is refused at Open.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts the temporary for a resource name (kept inside the game folder) or a host path
    // (its folders taken as given; `insideGameFolder` when it is a mapped resource name, whose
    // folder must not lead out of the game folder). Discards what an earlier Open left
    // uncommitted.
    bool Open(std::string_view cp932Path);
    bool OpenHost(const std::string& hostPath, bool insideGameFolder = false);
    bool IsOpen() const { return file_ != nullptr; }
    // Appends bytes; false (and the file marked failed) on a short write.
    bool Write(const void* data, size_t size);
    // The temporary's stream, for callers that seek back (the stream's errors count at Commit).
    // Null when not open.
    std::FILE* Stream() const { return file_; }
    // Puts the file in place; false when a write, the flush or the rename failed (the old file
    // kept, the temporary removed). The writer is closed afterwards either way.
    bool Commit();
    // Closes and removes the temporary; the file at the name stays as it was.
    void Discard();

private:
    std::FILE* file_ = nullptr;
    std::string temp_;    // the temporary's host path
    std::string target_;  // the name it is renamed to, in the resolved folder
    std::string folder_;  // the resolved folder, flushed after the rename
    bool failed_ = false;
};

// Makes a fresh empty regular file at a resource name or a host path and opens it for writing
// in place ("wb"), for files that grow while the program runs (the logs): the new file is made
// beside the name and renamed over it at once, so that a link at the name (a symbolic link, or
// a hard link whose other name is someone else's file) is replaced and its target never
// written; a folder, pipe or device there is refused, and so is a resource name whose folder
// leads out of the game folder through a link. Null on failure.
std::FILE* CreateFileForWriting(std::string_view cp932Path);
std::FILE* CreateHostFileForWriting(const std::string& hostPath);

// Opens a host file for reading ("rb") only when it is a regular file (links followed); null
// for anything else. A pipe, a device or a folder in place of a save or a setting is treated
// as missing: opening a pipe would block the program until a writer came, and a device can
// feed it without end.
std::FILE* OpenRegularFile(const std::string& hostPath);
// True when a resource name is something on disk that is neither a regular file nor a folder
// (a pipe, a device, a socket): what OpenRegularFile treats as missing, so that callers can
// say why a file they need was not read.
bool IsSpecialFile(std::string_view cp932Path);
// What keeps a resource name from being read as a regular file, in words that follow the name
// in a report: empty when it is one (links followed); else "is missing", "is a link to nothing",
// "is a folder", "is a FIFO", "is a device" or "is not a regular file".
std::string WhyNotARegularFile(std::string_view cp932Path);

// Test hook: makes the next `times` atomic replaces (all of them by default) fail at one step.
// `Write` stops after `afterBytes` bytes have been written. `None` turns the hook off.
enum class ReplaceFault { None, Create, Write, Sync, Rename };
void SetReplaceFaultForTest(ReplaceFault fault, size_t afterBytes = 0, size_t times = SIZE_MAX);

}  // namespace kp
