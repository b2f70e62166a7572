// The minigame's event lines (see events.h).
#include "minigame/events.h"

#include "core/report.h"
#include "platform/timer.h"

namespace {

// Writes each event line time-stamped to the debug trace, then passes it unstamped to the one
// replaceable sink, if set.
ZbEventSink& Sink() {
    static ZbEventSink sink;
    return sink;
}

}  // namespace

void ZbSetEventSink(ZbEventSink sink) { Sink() = std::move(sink); }

void ZbEvent(const std::string& line) {
    KestTrace().Print("minigame: " + std::to_string(kp::GetTime()) + " " + line);
    if (Sink()) Sink()(line);
}
