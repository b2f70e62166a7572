// kesttool scenario words: the command words a script may use, for the script reference
// (see scenario_words.cpp), and what the trace says of the game's own words it passes over.
#pragma once
#include <string>
#include <vector>

#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("words").
int RunScenarioWords(const Args& args);

// The line `scenario trace` prints the first time a run passes over one of the game's own words
// (the trace runs none of them: `%route` stays as it was past `$lg_DetermineRoute`), naming the
// run that has them; "" for any other word. E.g. "note: $staffroll is the game's own word; the
// trace does not run it (scenario play --game runs it)".
std::string GameWordTraceNote(const std::string& word);

// Prints the table of effect-line words (scenario_effect_words.cpp) and appends what does not
// match the engine's table to `faults`.
void PrintEffectWords(std::vector<std::string>& faults);

}  // namespace kesttool
