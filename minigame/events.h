// The minigame's event lines: what a game did, one line per event in the tools' event grammar
// ("<keyword> <args...>", the sink adds the leading "<ms> "). Each line also goes to the debug
// trace as "minigame: <ms> <line>", beside the notes' judgement lines, with the millisecond
// clock the input script counts in.
//
//   ZbSetEventSink([&](const std::string& line) { out << kp::GetTime() << ' ' << line << '\n'; });
//   ... AvgRunMinigame(...) ...
//   ZbSetEventSink(nullptr);
#pragma once
#include <functional>
#include <string>

using ZbEventSink = std::function<void(const std::string&)>;

// One sink at a time; an empty one writes the trace only.
void ZbSetEventSink(ZbEventSink sink);
void ZbEvent(const std::string& line);
