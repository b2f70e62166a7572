// kesttool scenario play --game: the play run on the game's own set-up (see
// scenario_play_game.cpp).
#pragma once
#include <cstdint>
#include <string>

namespace kesttool {

// Plays the game folder `folder` (host path, already the game folder; the input script is
// loaded) through the game's director from its start label; page lines on standard output,
// page frames into `out`, every frameEvery-th frame too when it is not 0; with `events`,
// out/events.txt gets the posted requests and the game interface's lines (menu, message,
// yesno, toolbar, history) and the minigame's lines (minigame/events.h). The tool's status.
int RunScenarioPlayGame(const std::string& folder, const std::string& out, uint32_t framesEvery, bool events = false);

}  // namespace kesttool
