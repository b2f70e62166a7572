// kesttool game config|title: the game's configuration pages and title screen on a game
// folder (game_config.cpp, game_title.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int RunGameConfig(const Args& args);
int RunGameTitle(const Args& args);

}  // namespace kesttool
