// kesttool scenario play --game: the play run on the game's own set-up (see
// scenario_play_game.cpp).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kesttool {

// What the game's play run takes besides the folder.
struct GamePlayOptions {
    std::string out;           // the out-folder (page and frame captures, events.txt)
    uint32_t framesEvery = 0;  // every n-th frame captured too when not 0
    bool events = false;       // write events.txt
    std::string label;         // the label to start at (CP932); empty: the new game's start
    bool autoPlay = false;     // auto play on from the first page; the name query keeps the name
    bool scripted = false;     // an input script drives the run too
    std::vector<int32_t> answers;  // the ids the coming choice menus decide, one per menu
};

// Plays the game folder `folder` (host path, already the game folder; the input script is
// loaded) through the game's director from its start label (or the options' label); page lines
// on standard output, page frames into the out-folder, every framesEvery-th frame too when it is
// not 0; with `events`, out/events.txt gets the posted requests, the game interface's lines
// (menu, message, yesno, toolbar, history), the minigame's (minigame/events.h) and the game
// command rows. The tool's status.
int RunScenarioPlayGame(const std::string& folder, const GamePlayOptions& options);

}  // namespace kesttool
