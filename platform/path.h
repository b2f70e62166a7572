// The game folder and the mapping of the engine's resource names onto host paths.
// Resource names are CP932 bytes, relative to the game folder, with "\" or "/" as
// separators (never inside a double-byte character). The files were named on a
// case-insensitive file system, so lookups ignore ASCII case segment by segment.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace kp {

// Host path of the game folder: KEST_GAME_DIR when set, else the folder of the running
// executable. Every resource, setting, save and log path is relative to it.
const std::string& GameDir();
// Host path of the folder that holds the running executable ("" when it cannot be found).
std::string ExecutableFolder();
// Replaces the game folder (tests, tools); an empty path goes back to the default. Drops the
// cached folder listings.
void SetGameDir(const std::string& hostPath);

// Splits a CP932 resource name into its segments: "\" and "/" separate outside double-byte
// characters, runs of separators collapse, a trailing separator is allowed, and a leading
// "./" (the game folder itself, as in the program's own "./module/") is dropped. False when
// the name is refused: empty, a leading separator, any other "." or a ".." segment, a colon,
// a control byte, or a lone trailing lead byte. Segments come back as CP932 (whether they
// convert is checked by MapPath).
bool SplitResourcePath(std::string_view cp932Relative, std::vector<std::string>& segments);

// CP932 relative resource path -> host path inside the game folder. Each segment is looked
// up as written first, then by an ASCII-case-insensitive match in its folder; segments that
// do not exist yet keep the spelling given (so new files can be created). False when the
// name is refused (see SplitResourcePath).
bool MapPath(std::string_view cp932Relative, std::string& hostOut);

// Like MapPath, but an empty name (or "./") maps to the game folder itself (folder listings).
bool MapFolderPath(std::string_view cp932Relative, std::string& hostOut);

// Sends the resource names whose first segment is one of `names` (ASCII case ignored) to the
// same names inside the host folder `hostFolder` instead of the game folder, for reading and
// writing alike: a tool's preview keeps the game's saves and global data on a copy there, so
// that the folder's own stay as they were. That folder then takes writes as the game folder
// does (IsGameDirOrInside). An empty `hostFolder` ends it.
void SetSavesShadow(const std::string& hostFolder, const std::vector<std::string>& names);

// Where a line of the game's log says a file the run has just made lies (`cp932Path`, its
// resource name: a damaged file kept aside): "as <name>"; but when the name lies in the saves'
// shadow, a tool's preview writes the game folder's log about a file only its throw-away copy
// holds, so the words say that instead of naming a file the folder does not have.
std::string WhereMadeFileLies(std::string_view cp932Path);
// True when the name (a resource name) lies in the saves' shadow: the name itself, not what a
// link there leads to (a preview links a file too large to copy into its copy; renamed or
// written, the link is the copy's, not the folder's file).
bool LiesInSavesCopy(std::string_view cp932Path);

// Drops the cached folder listings. The cache already notices changes through each folder's
// modification time; this is for tests.
void ClearPathCache();

// True when the host path `hostPath` (after resolving links) lies inside the game folder.
bool IsInsideGameDir(const std::string& hostPath);
// True when it is the saves' shadow folder or lies inside it (see SetSavesShadow).
bool IsInSavesShadow(const std::string& hostPath);
// The same, or the game folder itself, or the saves' shadow folder or inside it (a folder that
// files may be written into).
bool IsGameDirOrInside(const std::string& hostPath);

}  // namespace kp
