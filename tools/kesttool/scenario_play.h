// kesttool scenario play: plays a game folder's scenario headless with the engine's director
// and a plain text window, writing its page frames (see scenario_play.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

// `args` are the words after "scenario" ("play", the folder, the out-folder, the options).
int RunScenarioPlay(const Args& args);

}  // namespace kesttool
