// The name entry's and the ending's forms of "kesttool game" (game_ending.cpp).
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int RunGameNameCheck(const Args& a);
int RunGameNameQuery(const Args& a);
int RunGameFin(const Args& a);

}  // namespace kesttool
