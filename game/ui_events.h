// A watcher of the game's modal interface, for the developer tools: popup menus, message boxes,
// yes/no questions and the toolbar's slide states report one line each, in the tools' event
// grammar without the leading time (UTF-8):
//
//   menu <id> <items...> at <x>,<y> -> <item>|cancel
//   message <text>
//   yesno <text> -> yes|no
//   toolbar <state>
//   name keep|enter|default                         the name query's answer
//   dialog accepted|refused|cancelled               each OK (accepted or refused), cancel or close of the name dialog
//   staffroll skip yes|no hard yes|no               the staff roll's options
//
// Nothing is reported while no sink is set (the game itself never sets one).
//
//   AvgSetUiEventSink([&](const std::string& line) { out << now() << ' ' << line << '\n'; });
#pragma once
#include <functional>
#include <string>

using AvgUiEventSink = std::function<void(const std::string&)>;

// Replaces the sink; an empty one stops the reports.
void AvgSetUiEventSink(AvgUiEventSink sink);
bool AvgHasUiEventSink();
// Hands a finished line to the sink, if any.
void AvgReportUiEvent(const std::string& line);
// A CP932 text as one UTF-8 word sequence of an event line: line breaks become "\n".
std::string AvgUiEventText(const char* cp932);
