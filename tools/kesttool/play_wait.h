// Where a headless play run (`kesttool scenario play`, plain or --game) waits when it stops for
// want of input: the screen that holds it and the script row the player stands on, for the
// run's "stopped waiting at <screen> in <file>(<row>)" line.
//
//   PrintUtf8("stopped waiting at " + kesttool::WaitPlace(player, director));
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "game/run_activity.h"
#include "platform/script_idle.h"

class IKCDBNode;
class IKScPlayer;
class KestScDirector;
class KestScenario;

namespace kesttool {

// Virtual ms with nothing happening (no script line left to run, nothing shown anew) before a
// preview or a play run ends itself: the game's own rule (platform/script_idle.h).
constexpr uint32_t kIdleLimitMs = kp::kScriptIdleLimitMs;

// Whether a run ends by the idle rule by `now`: `last` is when the run itself last reported
// something (a page, an answer), moved on to `now` when the game showed something without input
// (`activity`: a page turned, a song playing, a screen opened or closed). A pending wait of the
// script is a line left: it ends by its thing or its own time-out first.
bool IdleLimitReached(uint32_t now, uint32_t& last, AvgRunActivity& activity);

// The rule that ends a play run on a story that loops back by itself (--auto): a page row shown
// again with the same play state (the rows of the call stack, the play's own data and the
// global data with their variables, the script's random generator) and no input between would
// play the same pages again and again. Input is a
// script line that took effect (not the clicks of a wait that holds: they repeat with the
// pages) and a choice menu (Input): what was seen before it is forgotten.
//
//   if (const uint32_t first = loops.Repeats(player, number)) ... the run ends: page `number`
//   repeats page `first`
class PageLoopWatch {
public:
    // A choice menu opened (answered by the run's list or by input): the pages after it are new.
    void Input() { seen_.clear(); }
    // Page `number` starts at the player's current row: the number of the page since the last
    // input that showed this row with this state, else 0 (and the page is remembered).
    uint32_t Repeats(KestScenario* player, uint32_t number);

private:
    std::unordered_map<size_t, uint32_t> seen_;  // the state's hash -> the page that showed it
    size_t linesLeft_ = SIZE_MAX;
};

// "<screen> in <file>(<row>)" (UTF-8). The screen is the topmost that takes input: "name
// query", "name dialog", "message", "yes/no question", "popup menu" or "history" of the game,
// else the director's "choice menu" while it is on the stage, else "page" while the text window
// shows its wait mark, else "stage". Without a script row (the player not started or ended)
// the position is "no script row".
std::string WaitPlace(IKScPlayer* player, KestScDirector* director);

// The game's modal screen on top, as WaitPlace names it ("" when none is open): a preview's
// idle end counts a change of it as something that happened.
std::string TopScreen();

// What the play runs print and name: one UTF-8 line on standard output, flushed so that it
// stays in step with the boxes and failures on standard error; "<label>:<lineno>" of a page
// node; a picture's file name "<prefix><n>.png" with n padded to `digits` with zeros.
void PrintUtf8(const std::string& line);
std::string PagePosition(IKCDBNode* page);
std::string NumberedPng(const char* prefix, uint32_t n, int digits);

}  // namespace kesttool
