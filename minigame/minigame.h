// The rhythm minigame's interface for the rest of the game: what the story commands, the
// staff roll and the menus call.
#pragma once
#include <cstdint>

// Copies the player's minigame settings from "game.ini" (section "GAME") into the scenario
// player's global node: "game/key0".."game/key5" (lane keys), "game/ckey", "game/rank" (1: the
// hard charts) and "game/effect" (1: the animated character). Called right before each game,
// so a change to the file takes effect at the next one. A value the game cannot use is named in
// the log and stored as read all the same (minigame/settings.h).
void AvgLoadMinigameSettings();

// Plays one game as a modal routine and returns when it is over. Modes: 0 the staff roll of
// the ending, 1 free play, 2 the story. `song` names the table entry "music/<song>/",
// `background` the entry "bg/<background>/filename"; `hard` chooses the "_h" chart over the
// "_e" one; `option` allows Esc and shows the skip sign in mode 0, and brings the stock balls
// and the cut-in into play in modes 1 and 2. `reserved` is not read. Mode 2 leaves the final
// gauge in "%zb_result", mode 1 the song's ten best scores under "ranking/<song>/0..9" of the
// global node.
inline constexpr const char* AVG_MINIGAME_RESULT_VARIABLE = "%zb_result";
void AvgRunMinigame(int32_t mode, int32_t song, int32_t background, bool hard, bool option, int32_t reserved);
