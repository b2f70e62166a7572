// What the game cannot use of the minigame settings, named once for the run in "log_system.txt"
// with the setting, the value and what the game uses instead (core/setting_value.h). The copy
// from "game.ini" (AvgLoadMinigameSettings, minigame.h) names the file's values as written:
//
//   settings: game.ini [GAME] key0 "abc" is no whole number: the game uses lane 0's default key, 50
//
// A game reads the lane keys and the effect from the player's global node, which the global save
// data keeps: free play uses the values of an earlier run's copy. What a game is about to read
// there and no copy of this run wrote is named the same way, as the global save data's:
//
//   settings: global save data game/key2 "7" is a key the game never reads: the game uses it all the same: no key plays lane 2
//
// The values stay as they were: the game reads them as before.
#pragma once
#include "data/cdb.h"

// Names the stored settings a game reads (lane keys, effect) that the game cannot use; a lane
// key of 0 is an unset one (the key reader's default), as before the first copy.
void ZbNameStoredSettings(IKCDBNode* global);
