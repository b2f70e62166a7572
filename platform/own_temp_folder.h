// Temporary folders a process makes for itself (a tool's copy of a game folder's saves), removed
// on every end the process can see: its own removal at a normal end, std::exit, a fatal end
// (the program's fatal-exit hook calls RemoveOwnTempFoldersNow) and SIGINT, SIGTERM or SIGHUP
// (removed, then the process ends as the signal would), however many come and however close
// together. Each removal runs whole: the handled signals wait until it is done, and the default
// action comes back only once the handler's removal has ended. The same signals also remove the temporary file of an atomic
// replace open at that moment (a save the tool writes into the game folder), whose target stays
// as it was. A process killed outright leaves its folder; the next one that
// makes a folder of the same prefix sweeps it: the folder's name carries the process id, and a
// folder whose process is gone is removed. Nothing else in the temporary folder is touched:
// only names of the prefix followed by "<pid>-", real folders (not links) owned by this user.
//
//   kp::RemoveOwnTempFoldersOnSignals();                       // once, at the program's start
//   std::string folder = kp::MakeOwnTempFolder("kesttool-saves-", error);
//   ...
//   kp::RemoveOwnTempFolder(folder);
#pragma once
#include <string>

namespace kp {

// Sweeps the folders of `prefix` left by processes that are gone, then makes
// "<temporary folder>/<prefix><pid>-XXXXXX" (mode 0700) and keeps it for the removal at a fatal
// end or a signal. The temporary folder is TMPDIR, else /tmp. "" with `error` set when it cannot
// be made.
std::string MakeOwnTempFolder(const std::string& prefix, std::string& error);

// Removes a folder made by MakeOwnTempFolder with everything in it (links are removed, never
// followed) and forgets it.
void RemoveOwnTempFolder(const std::string& folder);

// Removes every folder MakeOwnTempFolder made and has not removed yet. Only calls that are safe
// in a signal handler.
void RemoveOwnTempFoldersNow();

// SIGINT, SIGTERM and SIGHUP remove the open replaces' temporary files and the folders, then end
// the process with the signal's default action.
void RemoveOwnTempFoldersOnSignals();

// Test hook: called after each entry a removal of a folder takes away (null: none).
void SetOwnTempRemovalHookForTest(void (*hook)());

}  // namespace kp
