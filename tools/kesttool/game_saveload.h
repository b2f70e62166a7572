// kesttool game saveload: the save and load screen on a game folder (game_saveload.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int RunGameSaveLoad(const Args& args);

}  // namespace kesttool
