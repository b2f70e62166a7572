// The once-per-name log of missing page files.
#include "director/missing_file_log.h"

#include <mutex>
#include <set>

#include "core/report.h"

void KestLogMissingFileOnce(const char* who, const std::string& name) {
    static std::mutex lock;
    static std::set<std::string> written;
    const std::string line = std::string(who) + ": not found: " + name;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (!written.insert(line).second) return;
    }
    KestSystemLog().Print(line);
}
