// Where a headless play run (`kesttool scenario play`, plain or --game) waits when it stops for
// want of input: the screen that holds it and the script row the player stands on, for the
// run's "stopped waiting at <screen> in <file>(<row>)" line.
//
//   PrintUtf8("stopped waiting at " + kesttool::WaitPlace(player, director));
#pragma once
#include <cstdint>
#include <string>

class IKCDBNode;
class IKScPlayer;
class KestScDirector;

namespace kesttool {

// Virtual ms with nothing happening (no script line left to take effect, nothing shown anew)
// before a preview or a play run ends itself.
constexpr uint32_t kIdleLimitMs = 60000;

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
