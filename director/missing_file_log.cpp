// The once-per-name log of missing page files.
#include "director/missing_file_log.h"

#include "core/report.h"

void KestLogMissingFileOnce(const char* who, const std::string& name) {
    const std::string line = std::string(who) + ": not found: " + name;
    if (KestFirstTimeInRun("missing file:" + line)) KestSystemLog().Print(line);
}
