// kesttool scenario check and scenario pack: the script checker and the data archive of the
// developer mode, run on a game folder (see scenario_check.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("check" and the folder; "pack", the folder and the
// archive name).
int RunScenarioCheck(const Args& args);
int RunScenarioPack(const Args& args);

}  // namespace kesttool
