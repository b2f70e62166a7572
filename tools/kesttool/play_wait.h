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
#include <unordered_set>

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

// The rules that end a run on a story that loops back by itself (the plays on --auto, the
// trace, which answers its menus itself once --answers is used up).
//
// The state rule (the plays): a page row shown again with the same play state (the rows of the
// call stack, every node a script can write: the play's own data, the global data and the
// tables, and the script's random generator) and no input between would play the same pages
// again and again. Input is a script line that took effect (not the clicks of a wait that
// holds: they repeat with the pages) and a choice menu (Input): what was seen before it is
// forgotten.
//
// The row rule (all three runs): a loop whose state changes every round (a counter that only
// grows, a random draw) never repeats a state, but it shows the same rows again and again: a
// run whose last StaleRowLimit() pages and menus showed no page or menu row it had not shown
// before ends there. A straight story shows a new row with every page and menu, however long
// it is; a script line that took effect or an answer of the run's list (Answered) starts
// the count again.
//
//   if (const uint32_t first = loops.Repeats(player, number)) ... the run ends: page `number`
//   repeats page `first`
//   if (loops.Stale(player)) ... the run ends: StaleRowsText() says why
class PageLoopWatch {
public:
    // Pages and menus in a row without a new row before the next one ends the run.
    static constexpr uint32_t kStaleRowLimit = 1000;
    // The bound in force: kStaleRowLimit, or a lower one from KEST_TOOL_LOOP_LIMIT (a whole
    // number from 1), as KEST_TOOL_PAGE_LIMIT lowers the page bound: a play writes a picture
    // per page, so that tests reach the bound in seconds. A value that is not such a number
    // is ignored.
    static uint32_t StaleRowLimit();

    // A choice menu opened (answered by the run's list or by input): the pages after it are new.
    void Input() { seen_.clear(); }
    // An answer of the run's list decided a menu: the rows after it are the list's doing.
    void Answered() { staleCount_ = 0; }
    // Page `number` starts at the player's current row: the number of the page since the last
    // input that showed this row with this state, else 0 (and the page is remembered).
    uint32_t Repeats(KestScenario* player, uint32_t number);
    // A page or menu is shown at the player's current row: true when StaleRowLimit() pages and
    // menus before it showed no new row (it is not to be shown); the row is remembered.
    bool Stale(KestScenario* player);

private:
    std::unordered_map<size_t, uint32_t> seen_;  // the state's hash -> the page that showed it
    size_t linesLeft_ = SIZE_MAX;
    std::unordered_set<std::string> rows_;  // "<file>(<row>)" of every page and menu shown
    uint32_t staleCount_ = 0;               // pages and menus since the last new row
    const uint32_t staleLimit_ = StaleRowLimit();
    size_t staleLinesLeft_ = SIZE_MAX;
};

// Why the row rule ended a run: "after 1000 pages and menus that showed no new row" (the
// bound in force).
std::string StaleRowsText();

// How a run that was not stopped ended: "ended at $exit <code> after <n> pages" when the
// player's last row was the `$exit` that ended it (its word and code as the script wrote them;
// no code when it had none), else "ended after <n> pages".
std::string EndedLine(IKScPlayer* player, uint32_t pages);

// A page's name or text as the page shows it (UTF-8 on one line): the text marks applied as the
// game's text window applies them (sprite/sc_text_marks.h, with the player's names), a ruby as
// "<base>《<ruby>》", a line feed as "\n"; what an unclosed mark leaves out is not there.
std::string ShownText(const std::string& cp932, IKScPlayer* player);

// "<screen> in <file>(<row>)" (UTF-8). The screen is the topmost that takes input: "name
// query", "name dialog", "message", "yes/no question", "popup menu" or "history" of the game,
// else the director's "choice menu" while it is on the stage, else "page" while the text window
// shows its wait mark, else "stage". Without a script row (the player not started or ended)
// the position is "no script row".
std::string WaitPlace(IKScPlayer* player, KestScDirector* director);

// "<file>(<row>)" of the row the player stands on ("memory" for rows sent from memory), or "no
// script row", as WaitPlace names it.
std::string ScriptRow(IKScPlayer* player);

// What the play runs print and name: one UTF-8 line on standard output, flushed so that it
// stays in step with the boxes and failures on standard error; "<label>:<lineno>" of a page
// node; a picture's file name "<prefix><n>.png" with n padded to `digits` with zeros.
void PrintUtf8(const std::string& line);
std::string PagePosition(IKCDBNode* page);
std::string NumberedPng(const char* prefix, uint32_t n, int digits);

}  // namespace kesttool
