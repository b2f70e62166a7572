// The watcher of the game's modal interface (see ui_events.h).
#include "game/ui_events.h"

#include <utility>

#include "core/face_marks.h"

namespace {

// Holds the one sink shared by the functions below, created empty on first use; reports are
// dropped while it is empty.
AvgUiEventSink& Sink() {
    static AvgUiEventSink sink;
    return sink;
}

}  // namespace

void AvgSetUiEventSink(AvgUiEventSink sink) { Sink() = std::move(sink); }

bool AvgHasUiEventSink() { return static_cast<bool>(Sink()); }

void AvgReportUiEvent(const std::string& line) {
    if (Sink()) Sink()(line);
}

std::string AvgUiEventText(const char* cp932) {
    const std::string utf8 = KestTextForPerson(cp932 != nullptr ? cp932 : "");
    std::string out;
    for (char c : utf8) {
        // A CR LF pair becomes a single "\n" mark, because the carriage return is dropped.
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}
