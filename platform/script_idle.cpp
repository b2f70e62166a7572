// The idle end of a run driven by an input script (see script_idle.h).
#include "platform/script_idle.h"

#include "platform/headless.h"

namespace kp {

// The signed difference keeps the order right when the 32-bit clock wraps: activity at 0xFFFFFFF0
// and a line at 0x10 differ by -32, so the line is later. A tie goes to the line.
uint32_t ScriptIdleSince(uint32_t lastActivity, bool& fromLine) {
    const uint32_t line = headless::ScriptLastLineAt();
    fromLine = static_cast<int32_t>(lastActivity - line) <= 0;
    return fromLine ? line : lastActivity;
}

bool ScriptIdleReached(uint32_t now, uint32_t lastActivity) {
    if (headless::ScriptLinesLeft() > 0) return false;
    bool fromLine = false;
    // With activity at 5000 and an earlier last line, 64999 is too soon and 65000 ends the run.
    return now - ScriptIdleSince(lastActivity, fromLine) >= kScriptIdleLimitMs;
}

void ScriptIdleRule::Activity(uint32_t now, const char* what) {
    any_ = true;
    at_ = now;
    // Only the pointer is kept, so the text must outlive the later CountedFrom call.
    what_ = what;
}

uint32_t ScriptIdleRule::Since(bool& fromLine) const {
    if (any_) return ScriptIdleSince(at_, fromLine);
    fromLine = true;
    return headless::ScriptLastLineAt();
}

bool ScriptIdleRule::Reached(uint32_t now) const {
    if (headless::ScriptLinesLeft() > 0) return false;
    bool fromLine = false;
    return now - Since(fromLine) >= kScriptIdleLimitMs;
}

std::string ScriptIdleRule::CountedFrom() const {
    bool fromLine = false;
    const uint32_t at = Since(fromLine);
    return std::string(fromLine ? "its last line" : what_) + " (at " + std::to_string(at) + " ms)";
}

}  // namespace kp
