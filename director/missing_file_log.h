// One "log_system.txt" line for a file that a page names but the game folder lacks (a voice, a
// piece of music, a rule picture), written once per name for the run so that a script that
// names a missing file on every page does not flood the log. The page goes on as if the file
// were silent or absent.
#pragma once
#include <string>

// Writes "<who>: not found: <name>" unless the same line was written before in this run.
void KestLogMissingFileOnce(const char* who, const std::string& name);
