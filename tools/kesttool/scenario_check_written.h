// kesttool scenario check: the report's own lines (the game's words, as "debug.txt" holds them)
// shown with what they quote as it was written: a name, a word or a value with a blank or a
// full-width space a reader cannot see gets its quoted form (KestScQuoted), and what the blank
// hides (the _stand table's character, the label written with a blank, a word a full-width space
// does not end).
#pragma once
#include <string>

class KestScenario;

namespace kesttool {

// `line` as the report gives it (code page 932), with the note appended when it has one.
std::string ShowWritten(KestScenario& player, const std::string& line);

}  // namespace kesttool
