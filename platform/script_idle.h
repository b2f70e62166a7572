// The end of a headless run that its input script no longer drives: the game run headless and
// every kesttool preview that takes an input script end by this one rule, kScriptIdleLimitMs
// of play after the later of the script's last line that has run and the last thing that
// happened in the run (a page turned, a song playing, something newly shown). A pending wait is
// a line that has not run: it ends when what it waits for comes or by its own time-out (at most
// kScriptTimeLimitMs), and only then counts, so a wait never cuts a run short and a run never
// ends while its script still has a line to run.
//
//   kp::ScriptIdleRule idle;
//   each frame: if (page turned) idle.Activity(now, "the last page turned");
//               if (idle.Reached(now)) ... "60 s of play after " + idle.CountedFrom()
#pragma once
#include <cstdint>
#include <string>

namespace kp {

inline constexpr uint32_t kScriptIdleLimitMs = 60000;

// The clock value the idle time counts from: the later of `lastActivity` and the time the
// script's last line ran (its load when none has); `fromLine` tells which it was.
uint32_t ScriptIdleSince(uint32_t lastActivity, bool& fromLine);
// True once the script has no line left to run and kScriptIdleLimitMs have passed by `now`
// since ScriptIdleSince(lastActivity).
bool ScriptIdleReached(uint32_t now, uint32_t lastActivity);

// The rule for a run that names what it counted from in its end message.
class ScriptIdleRule {
public:
    // Something happened at `now`; `what` names it for CountedFrom ("the last page turned").
    void Activity(uint32_t now, const char* what);
    bool Reached(uint32_t now) const;
    // What the idle time counted from, with its time: "its last line (at 1000 ms)" or, when an
    // activity came later, "the last page turned (at 5000 ms)".
    std::string CountedFrom() const;

private:
    uint32_t Since(bool& fromLine) const;

    bool any_ = false;
    uint32_t at_ = 0;
    const char* what_ = "";
};

}  // namespace kp
