// What was written, where a name, a label or a word differs from the one meant only in blanks a
// reader cannot see (a blank or a full-width space at an end, a full-width space after a word):
// the check and the log add these to the findings that quote such a name (KestScQuoted shows
// the blanks themselves).
//
//   const std::string note = KestScBlankLabelNote(player, "park");  // the label "park " at main(5)
#pragma once
#include <string>

class KestScenario;

// The text without the blanks and full-width spaces at either end (code page 932).
std::string KestScTrimWide(const std::string& text);

// A loaded label whose name is `wanted` but for blanks at its ends ("*park " for "park"), with
// its file and row, in the words the findings add after "label not found"; empty when none.
std::string KestScBlankLabelNote(const KestScenario& player, const std::string& wanted);

// For a command word that holds a full-width space ("$go　join"), the cure: the word ends at a
// half-width blank only. Empty for any other word.
std::string KestScWideSpaceWordNote(const std::string& word);
