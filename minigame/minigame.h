// The rhythm minigame's interface for the rest of the game: what the story commands, the
// staff roll and the menus call.
#pragma once

// Copies the player's minigame settings from "game.ini" (section "GAME") into the scenario
// player's global node: "game/key0".."game/key5" (lane keys), "game/ckey", "game/rank" (1: the
// hard charts) and "game/effect" (1: the animated character). Called right before each game,
// so a change to the file takes effect at the next one.
void AvgLoadMinigameSettings();
