// The once-per-name log of missing page files.
#include "director/missing_file_log.h"

#include "core/report.h"
#include "director/page_cell_log.h"

// The caller's name is part of the line and so of the once-per-run key: two callers missing one
// file each get their own line, while a repeat from the same caller matches.
std::string KestMissingFileLine(const char* who, const std::string& name) {
    return std::string(who) + ": not found: " + name;
}

void KestLogMissingFileOnce(const char* who, const std::string& name, IKScPlayer* player) {
    const std::string line = KestMissingFileLine(who, name);
    if (player != nullptr) {
        KestDirectorRowLoss(player, line);
    } else if (KestFirstTimeInRun("missing file:" + line)) {
        KestSystemLog().Print(line);
    }
}
