// The system menu: a popup menu of the game's system commands (return to the title or end the
// recollection, the two configuration pages, the minigame's settings program, hide the
// window, skip, quit, and outside a replay save and load), run modally at the toolbar (the
// request "system") or at the pointer (the request "RCsys"). A chosen command is posted as a
// request that runs after the one that opened the menu, or done at once.
#pragma once
#include "platform/types.h"

class AvgCommonMenu;

// Against the toolbar: below a top bar ("up" or "top"), above a bottom bar otherwise.
void AvgOpenSystemMenuAtBar();
// At the pointer, pushed back so that it ends at 800 x 600 at the most.
void AvgOpenSystemMenuAtMouse();
// Places a laid-out menu as the system menu at the toolbar stands (for the developer tools).
void AvgPlaceMenuAtBar(AvgCommonMenu* menu);
// The main window's handle, for the moment it is used; never stored.
HWND AvgGetMainWindowHandle();
