// The rhythm minigame's interface for the rest of the game: what the story commands, the
// staff roll and the menus call.
#pragma once

// Copies the player's minigame settings from "game.ini" (section "GAME") into the scenario
// player's global node: "game/key0".."game/key5" (lane keys), "game/ckey", "game/rank" (1: the
// hard charts) and "game/effect" (1: the animated character). Called right before each game,
// so a change to the file takes effect at the next one.
void AvgLoadMinigameSettings();

// Plays one game of the minigame as a modal routine and returns when it is over. mode: 0 staff
// roll, 1 free play, 2 story; song and background numbers of the tables; hard: the hard
// charts; option: with mode 0, whether the roll may be skipped.
// Not built yet: a stand-in (minigame_stand_in.cpp) that records
// "AvgRunMinigame <mode> <song> <background> <hard> <option> <reserved>" and returns at once.
void AvgRunMinigame(int mode, int song, int background, bool hard, bool option, int reserved);
