// What became of this run's writes of the global save data ("save/data0000.sav" in the game):
// the read marks, settings and seen pictures of every session live only there, so a write that
// fails must not pass unseen. The player fills the record; the game tells the player once on
// screen and makes a run whose last write failed end with a failed status.
#pragma once
#include <cstdint>
#include <string>

struct KestScGlobalSaveRecord {
    uint32_t failures = 0;     // writes that failed in this run
    bool lastFailed = false;   // the latest write failed
    std::string file;          // the file of the first failure (CP932)
    std::string cause;         // why the first failure happened
};

// The record of the process (cleared when a player is initialized).
KestScGlobalSaveRecord& KestScGlobalSaves();
