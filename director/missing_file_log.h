// One "log_system.txt" line for a file that a page names but the game folder lacks (a rule
// picture), written once per name for the run so that a script that names a missing file on
// every page does not flood the log. The page goes on as if the file were absent. Sounds are
// named by audio/sound_fault_log.h, with the cause of any failure, not only a missing file.
#pragma once
#include <string>

class IKScPlayer;

// Writes "<who>: not found: <name>" unless the same line was written before in this run; with
// a scenario player, after the row the player stands at (once per row for the run).
void KestLogMissingFileOnce(const char* who, const std::string& name, IKScPlayer* player = nullptr);
// The line itself, for the check to name the same file in the same words.
std::string KestMissingFileLine(const char* who, const std::string& name);
