/*
 * Writes time-stamped lines straight through until a place is reserved, then queues everything
 * behind that place. Filling a slot flushes the queue from its front up to the next unfilled
 * place. Close releases whatever still waits before it commits the file.
 */
#include "tools/kesttool/event_log.h"

#include <cstdio>

#include "tools/kesttool/command.h"

namespace kesttool {

bool EventLog::Open(const std::string& path) {
    path_ = path;
    if (writer_.OpenHost(path)) return true;
    kesttool::Warn(kesttool::CannotWrite(path));
    return false;
}

void EventLog::Write(uint32_t ms, const std::string& line) {
    const std::string text = std::to_string(ms) + ' ' + line + '\n';
    writer_.Write(text.data(), text.size());
}

void EventLog::Add(uint32_t ms, const std::string& line) {
    if (!writer_.IsOpen()) return;
    if (held_.empty()) {
        Write(ms, line);
        return;
    }
    held_.push_back(Held{ms, {line}, true});
}

// The slot number counts entries already popped, so it stays valid as the front moves: heldBase_ 3
// with two entries held gives slot 5.
size_t EventLog::Reserve(uint32_t ms) {
    held_.push_back(Held{ms, {}, false});
    return heldBase_ + held_.size() - 1;
}

void EventLog::Fill(size_t slot, const std::vector<std::string>& lines) {
    if (slot < heldBase_ || slot - heldBase_ >= held_.size()) return;
    Held& held = held_[slot - heldBase_];
    held.lines = lines;
    held.filled = true;
    Flush();
}

void EventLog::Flush() {
    while (!held_.empty() && held_.front().filled) {
        if (writer_.IsOpen()) {
            for (const std::string& line : held_.front().lines) Write(held_.front().ms, line);
        }
        held_.pop_front();
        ++heldBase_;
    }
}

bool EventLog::Close() {
    // An unfilled place has no lines, so marking it filled prints nothing but frees the lines
    // behind it.
    for (Held& held : held_) held.filled = true;
    Flush();
    if (!writer_.IsOpen() || writer_.Commit()) return true;
    kesttool::Warn(kesttool::CannotWrite(path_));
    return false;
}

}  // namespace kesttool
