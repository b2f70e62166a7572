// kesttool scenario words: the command words a script may use, for the script reference
// (see scenario_words.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("words").
int RunScenarioWords(const Args& args);

}  // namespace kesttool
