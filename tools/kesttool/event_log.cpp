#include "tools/kesttool/event_log.h"

#include <cstdio>

namespace kesttool {

bool EventLog::Open(const std::string& path) {
    path_ = path;
    if (writer_.OpenHost(path)) return true;
    std::fprintf(stderr, "kesttool: cannot write %s\n", path.c_str());
    return false;
}

void EventLog::Add(uint32_t ms, const std::string& line) {
    if (!writer_.IsOpen()) return;
    const std::string text = std::to_string(ms) + ' ' + line + '\n';
    writer_.Write(text.data(), text.size());
}

bool EventLog::Close() {
    if (!writer_.IsOpen() || writer_.Commit()) return true;
    std::fprintf(stderr, "kesttool: cannot write %s\n", path_.c_str());
    return false;
}

}  // namespace kesttool
