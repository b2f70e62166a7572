// Where a headless play run (`kesttool scenario play`, plain or --game) waits when it stops for
// want of input: the screen that holds it and the script row the player stands on, for the
// run's "stopped waiting at <screen> in <file>(<row>)" line.
//
//   PrintUtf8("stopped waiting at " + kesttool::WaitPlace(player, director));
#pragma once
#include <cstdint>
#include <string>

#include "game/run_activity.h"
#include "platform/script_idle.h"

class IKCDBNode;
class IKScPlayer;
class KestScDirector;

namespace kesttool {

// Virtual ms with nothing happening (no script line left to run, nothing shown anew) before a
// preview or a play run ends itself: the game's own rule (platform/script_idle.h).
constexpr uint32_t kIdleLimitMs = kp::kScriptIdleLimitMs;

// Whether a run ends by the idle rule by `now`: `last` is when the run itself last reported
// something (a page, an answer), moved on to `now` when the game showed something without input
// (`activity`: a page turned, a song playing, a screen opened or closed). A pending wait of the
// script is a line left: it ends by its thing or its own time-out first.
bool IdleLimitReached(uint32_t now, uint32_t& last, AvgRunActivity& activity);

// A page's name or text as the page shows it (UTF-8 on one line): what the game's text window
// draws of it (KestScDrawnText, with the player's names), a ruby as "<base>《<ruby>》" where one
// is drawn, a line feed as "\n"; what an unclosed mark leaves out is not there.
std::string ShownText(const std::string& cp932, IKScPlayer* player);

// "<screen> in <file>(<row>)" (UTF-8). The screen is the topmost that takes input: "name
// query", "name dialog", "message", "yes/no question", "popup menu" or "history" of the game,
// else the director's "choice menu" while it is on the stage, else "page" while the text window
// shows its wait mark, else "stage". Without a script row (the player not started or ended)
// the position is "no script row".
std::string WaitPlace(IKScPlayer* player, KestScDirector* director);

// "<file>(<row>)" of the row the player stands on ("memory" for rows sent from memory), or "no
// script row", as WaitPlace names it; while a choice menu stands open, its $menu_begin row.
std::string ScriptRow(IKScPlayer* player);

// The refusal of an --answers id that the open choice menu does not offer (KestMenuOffers), as
// every run that takes --answers words it: "the choice menu in <file>(<row>) offers no entry
// <id>" (for kesttool::Fail).
std::string RefusedAnswer(IKScPlayer* player, int32_t id);

// What the play runs print and name: one UTF-8 line on standard output, flushed so that it
// stays in step with the boxes and failures on standard error; "<label>:<lineno>" of a page
// node; a picture's file name "<prefix><n>.png" with n padded to `digits` with zeros.
void PrintUtf8(const std::string& line);
// "page <n> <label>:<lineno> <ms> ms -> <result> [<name>] [<text>]": a page's line in both play
// forms (the plain one adds its sound part). The result is the page's answer ("1" go on, "2"
// end), or "none" for a page the run's end left while it showed (a close, the idle end).
std::string PageLine(uint32_t number, const std::string& position, uint32_t ms, const std::string& result,
                     const std::string& name, const std::string& text);
std::string PagePosition(IKCDBNode* page);
std::string NumberedPng(const char* prefix, uint32_t n, int digits);

}  // namespace kesttool
