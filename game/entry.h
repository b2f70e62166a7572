// The program's entry: keeps a second copy of the game from running (it leaves with one line
// on standard error), has the settings program write "game.ini" when it is missing (one that is
// still missing or unusable is named once in the system log), runs the application between the settings
// load and save of "config.cfg" (one that is missing, not a regular file, empty or damaged is
// named once on standard error and in the system log, before the fatal box it leads to, and a
// missing one is not created at exit; a game folder that is not a folder is named on standard
// error), and lets go of everything in a fixed order. The function
// takes the application to create, so tests can run the entry with a fake application.
//
//   int main() { return KestGameEntry([] { return static_cast<KestApp*>(new AppClass); }, ""); }
#pragma once
#include <functional>
#include <string>
#include <vector>

class KestApp;
struct KpLockObject;
namespace kp {
using NamedLock = KpLockObject;
}

// Names used by the entry.
inline constexpr const char* AVG_INSTANCE_LOCK = "DRAVIN_APP";
inline constexpr const char* AVG_GAME_INI = "./game.ini";
inline constexpr const char* AVG_SETTINGS_PROGRAM = "./config.exe";
inline constexpr const char* AVG_CONFIG_FILE = "config.cfg";

// What "config.cfg" gives the game's start, looked at before the settings are read: the lines
// the start names its faults with, in order (missing, not a regular file, empty, refused or cut
// by its reader, none of the start's keys; else a start section or key it lacks), whether it is
// a regular file (rewritten at exit), whether it gives any of the start's keys (the module
// folder, an archive folder: without one, the game looks for its modules in the game folder
// itself and ends at their box) and the log's line of a byte-order mark read past. The game
// says the lines on standard error and in the log; kesttool refuses a folder whose settings
// give no start key with the first of them.
struct AvgSettingsFileCheck {
    std::vector<std::string> faults;
    bool regular = false;
    bool givesKeys = false;
    std::string byteOrderMark;
};
AvgSettingsFileCheck AvgCheckSettingsFile();

// The entry's first step: takes the single-instance lock in one step. False when another copy
// holds it: said on standard error, and `status` is what this copy ends with (0 for a start
// with a window, 1 headless or with a backend that would be refused). True otherwise, with
// `lock` null when the lock cannot be made at all (no runtime folder: the game runs without).
bool AvgTakeInstanceLock(kp::NamedLock*& lock, int& status);

// Runs the game with the lock taken by AvgTakeInstanceLock (null when it could not be made),
// and lets go of it. Returns 1 when the game's main procedure failed before the title (its
// scripts or tables could not be loaded), when a headless run's input script ran out, or when
// the last write of the global save data failed; else 0. `makeApp` returns a new application
// (its count at 0: the entry holds the one reference). The command line is handed to the
// application's hook and otherwise ignored.
int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine, kp::NamedLock* lock);
// The same, taking the lock first: a copy that does not get it returns its status at once,
// before anything is read or written.
int KestGameEntry(const std::function<KestApp*()>& makeApp, const char* commandLine);
