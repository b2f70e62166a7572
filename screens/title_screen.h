// The logo and the title screen as the game's application shows them (AppClass::ShowLogo,
// AppClass::RunTitle).
#pragma once
#include <cstdint>

// The maker's logo faded in over 900 ms; returns with the screen frozen on it.
void AvgShowLogoScreen();
// The title: music, opening, buttons, sub-menus; returns the choice code (1, 2, 3, 4, 5, 6
// or 11) with the screen frozen.
int32_t AvgRunTitleScreen();
