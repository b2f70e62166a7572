// The game's whole-screen transitions, as every screen of the game makes them: freeze the
// picture on the screen, rebuild the scene under it, then a plain cross fade (easing type 4)
// over the screen's time in milliseconds.
//
//     AvgFreezeScreen();  /* rebuild */  AvgCrossFade(700);
#pragma once
#include <cstdint>

// Keeps the picture on the screen above everything (two frames run).
void AvgFreezeScreen();
// Fades from the kept picture to the scene over ms and waits for the end (at least two frames).
void AvgCrossFade(int32_t ms);
