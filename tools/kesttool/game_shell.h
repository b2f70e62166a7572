// kesttool game menu|dialog|toolbar: the game's popup menu, message box, yes/no dialog and
// toolbar on a game folder, one frame after their opening, with their layout printed.
//
//   kesttool game menu <game folder> <out.png> [--at X,Y | --at-bar] "<label>" ...
//     window <picture> <w>x<h> at <x>,<y>      then one "item <id> <x>,<y> <w>x<h>" per item
//   kesttool game dialog <game folder> <out.png> [--yesno] "<text>"
//     window <picture> <w>x<h> at <x>,<y>      and, for --yesno, "yes <x>,<y> no <x>,<y>"
//   kesttool game toolbar <game folder> <out.png> [--position up|bottom] [--focus N]
//     shown <x>,<y> hidden <x>,<y>             then one "button <n> <x>,<y> <w>x<h>" each
//
// Positions are screen coordinates. Labels and texts are UTF-8 on the command line.
#pragma once
#include "tools/kesttool/command.h"

namespace kesttool {

int RunGameMenu(const Args& a);
int RunGameDialog(const Args& a);
int RunGameToolbar(const Args& a);

}  // namespace kesttool
