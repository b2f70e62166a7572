// Starting other programs of the game folder, and the single-instance lock.
#pragma once
#include <cstdint>
#include <string_view>

struct KpLockObject;

namespace kp {

// Starts the program named by a CP932 path inside the game folder (e.g. "./config.exe") with
// no arguments and no shell, in the game folder, without inheriting the caller's open files,
// and waits for it to end. False when it cannot be started (missing, outside the game
// folder, not executable); otherwise `exitCode` receives its exit status (128 + the signal
// number when a signal ended it).
bool RunProgramAndWait(std::string_view cp932Path, int32_t* exitCode = nullptr);

// Starts the same way but does not wait: the program runs on in its own session and is never
// left behind as a zombie. False when it cannot be started.
bool StartProgram(std::string_view cp932Path);

// Makes a write past the file-size limit (RLIMIT_FSIZE) fail like a full disk instead of
// ending the process with SIGXFSZ, so that a save or an output cut by the limit is reported and
// the old file kept. Called once at the start of the game and the tool; the programs they
// start get the signal's default back.
void IgnoreFileSizeSignal();

// A named lock shared between processes of this user (a lock file in the user's runtime
// folder, held until released or until the process ends). Names are plain words
// ([A-Za-z0-9_.-]); any other name is refused.
using NamedLock = KpLockObject;
// Takes the lock in one step (the check and the take cannot be split by another process); null
// when another holder has it (`heldByAnother` then set true) or when it cannot be made (no
// runtime folder, a refused name: `heldByAnother` false).
NamedLock* AcquireNamedLock(std::string_view name, bool* heldByAnother = nullptr);
void ReleaseNamedLock(NamedLock* lock);
// True when someone (another process, or another acquisition in this one) holds the lock.
bool IsNamedLockHeld(std::string_view name);

}  // namespace kp
