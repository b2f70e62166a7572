// kesttool scenario trace: runs a game folder's scenario headless with the recording director
// (see scenario_trace.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("trace", the folder, the options).
int RunScenarioTrace(const Args& args);

}  // namespace kesttool
