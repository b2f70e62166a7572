// kesttool scenario effect: an effect column through the director's effect-line checks (see
// scenario_effect.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("effect", the text).
int RunScenarioEffect(const Args& args);

}  // namespace kesttool
