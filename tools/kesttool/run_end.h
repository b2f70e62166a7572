// How a run of the scenario tools (`scenario trace`, `scenario play` plain and --game) ends: the
// rules that stop a story that would go on for ever with no input to leave it (the trace, which
// answers its menus itself once --answers is used up; the plays on --auto), the page bound, the
// player's own bounds, a load or a return to the title inside a play of the game, and the lines
// that say which ended the run. Every way a preview or a tool run ends has one line and one
// status, in the table of ends README shows; the plays' part of it lives here, with the rule for
// a write kept in the game folder that failed (LostWriteEnd), which every command ends
// through. One RunEnd per run:
//
//   RunEnd end(RunEnd::kPlay);
//   page about to play:  if (end.PageStops(player, "page 12 start:3", 12)) return KEST_SC_SEQ_END;
//   menu about to open:  if (end.MenuStops(player, answered)) return KEST_SC_SEQ_END;
//                        end.MenuOpened();
//   after the run:       end.PrintEnd(player, pages); if (const int s = end.FailEnd()) status = s;
//   a play's quit:       if (const int s = end.PrintQuit()) status = s;
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "tools/kesttool/loop_states.h"

class AvgRunActivity;
class IKScPlayer;
class KestScDirector;
class KestScenario;

namespace kesttool {

// The state rule (the plays): a page row shown again with the same play state (the rows of the
// call stack, every node a script can write: the play's own data, the global data and the
// tables, and the script's random generator) and no input between would play the same pages
// again and again. The states are compared whole (LoopStates), so only a true repeat ends a
// run. Input is a script line that took effect (not the clicks of a wait that holds: they
// repeat with the pages) and a choice menu (Input): what was seen before it is forgotten.
//
// The row rule (all three runs): a loop whose state changes every round (a counter that only
// grows, a random draw) never repeats a state, but it shows the same rows again and again: a
// run whose last StaleRowLimit() pages and menus showed no page or menu row it had not shown
// before ends there. The rule cannot tell such a loop from one that counts its rounds and
// leaves after more than StaleRowLimit() pages and menus: that story is stopped too, so its
// stop line says how to give it longer (StaleRowsText, KEST_TOOL_LOOP_LIMIT). A story that
// shows a new row at least every StaleRowLimit() pages and menus never meets the rule. A
// script line that took effect or an answer of the run's list (Answered) starts the count
// again.
//
//   if (const uint32_t first = loops.Repeats(player, number)) ... the run ends: page `number`
//   repeats page `first`
//   if (loops.Stale(player)) ... the run ends: loops.StaleRowsText() says why
class PageLoopWatch {
public:
    // Pages and menus in a row without a new row before the next one ends the run.
    static constexpr uint32_t kStaleRowLimit = 1000;
    // The bound in force: kStaleRowLimit, or KEST_TOOL_LOOP_LIMIT (a whole number from 1) in its
    // place: lower, so that tests of the plays (a picture per page) reach it in seconds, or
    // higher, so that a story that counts its rounds reaches its end. A higher value is held to
    // the page bound (kRunPageLimit, 10000), the most pages any run plays. A value that is not
    // such a number is ignored.
    static uint32_t StaleRowLimit();

    // A choice menu opened (answered by the run's list or by input): the pages after it are new.
    void Input() { seen_.Clear(); }
    // An answer of the run's list decided a menu: the rows after it are the list's doing.
    void Answered() { staleCount_ = 0; }
    // Page `number` starts at the player's current row: the number of the page since the last
    // input that showed this row with this state, else 0 (and the page is remembered).
    uint32_t Repeats(KestScenario* player, uint32_t number);
    // A page or menu is shown at the player's current row: true when StaleRowLimit() pages and
    // menus before it showed no new row (it is not to be shown); the row is remembered.
    bool Stale(KestScenario* player);
    // Why the row rule ended a run, with the bound in force: "after 1000 pages and menus that
    // showed no new row", then, below the most the variable gives, how to give the story longer:
    // "; a story that counts its rounds may still end: give it longer with
    // KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)".
    std::string StaleRowsText() const;

private:
    LoopStates<> seen_;  // the states since the last input -> the page that showed each first
    size_t linesLeft_ = SIZE_MAX;
    std::unordered_set<std::string> rows_;  // "<file>(<row>)" of every page and menu shown
    uint32_t staleCount_ = 0;               // pages and menus since the last new row
    const uint32_t staleLimit_ = StaleRowLimit();
    size_t staleLinesLeft_ = SIZE_MAX;
};

// How a run that was not stopped ended: "ended at $exit <code> after <n> pages" when the
// player's last row was the `$exit` that ended it (its word and code as the script wrote them;
// no code when it had none); "ended after <n> pages at <file>(<row>): <why>" when the story's
// outermost label ran out there (the row whose %line% cell is empty, or where the next label
// begins, or the file's last row: "the %line% cell is empty, which ends the label", "the next
// label begins, which ends the label", "the file ends after this row"); else "ended after <n>
// pages".
std::string EndedLine(IKScPlayer* player, uint32_t pages);

class RunEnd {
public:
    enum Kind {
        // The row rule; the trace's director keeps the page bound itself (PageBoundMet). Lines
        // "stopped in a loop at <page or menu> ...".
        kTrace,
        // The state rule, the row rule and the page bound. Lines "stopped in a loop at <ms> ms:
        // <page or menu> ..." with the virtual time.
        kPlay,
    };
    explicit RunEnd(Kind kind);

    // The page bound in force (RunPageLimit).
    int32_t PageLimit() const { return pageLimit_; }
    // Page `number` (from 1, in the order the pages begin; the plays' state rule and page bound
    // read it), named `page` in the lines ("page <n> <label>:<lineno>" in the plays, "page
    // <label>:<lineno>" in the trace), is about to play at the player's row: true when a loop
    // rule or the page bound ends the run there instead (the page is not played).
    bool PageStops(KestScenario* player, const std::string& page, uint32_t number);
    // The page that began as `number` showed as page `shown` (a page that calls a macro shows
    // after the macro's pages, ShownPages): a later repeat of it names the page so.
    void PageShown(uint32_t number, uint32_t shown);
    // A choice menu is about to open at the player's row (`answered`: the run's list decides
    // it): true when the row rule ends the run there instead (the menu is not shown).
    bool MenuStops(KestScenario* player, bool answered);
    // The menu opened: what follows it is new to the state rule.
    void MenuOpened() { loops_.Input(); }
    // The trace's director met the page bound.
    void PageBoundMet() { pageBound_ = true; }
    // A play of the game (--game) loaded a save inside it (a quick load, the load screen) at
    // `at` (virtual ms) and plays on from its page as the game does, the input script going on:
    // the line "loaded a save at <ms> ms" now. The load is input: the pages before it are no
    // loop of those after.
    void Loaded(uint32_t at);
    // The save the play loaded did not load after all (the game would show its box and go to
    // its title): the run stops there (PrintEnd, FailEnd).
    void LoadFailed();
    bool LoadStopped() const { return loadFailed_; }
    // The player answered yes to the return to the title at `at` (virtual ms): the story is left
    // there by the player, as by a close. PrintEnd says "returned to the title at <ms> ms after
    // <n> pages" instead of EndedLine; no failure.
    void ReturnedToTitle(uint32_t at) {
        returned_ = true;
        returnedAt_ = at;
    }

    // After the run, on standard output: the line of the rule or bound that stopped it, or
    // "stopped at <ms> ms: the save loaded could not be read" (LoadFailed), one "stopped at
    // <file>(<row>): <bound>" per bound of the player that stopped the play (a loop of rows
    // without a page, ten errors without a page, a full call stack, a choice menu that offers
    // no entry to choose), else, unless the run was cut short otherwise (`cutShort`: the
    // trace's refused answer), the return to the title's line (ReturnedToTitle) or EndedLine.
    void PrintEnd(IKScPlayer* player, uint32_t pages, bool cutShort = false);
    // Then the same stops as "kesttool: the run stopped ..." lines on standard error: 1 when
    // there was one, else 0.
    int FailEnd() const;

    // The idle rule of a play, after each frame (IdleLimitReached): true once, when the run is to
    // quit waiting at WaitPlace(player, director), which the run then asks for itself.
    bool IdleStops(uint32_t& lastActivity, AvgRunActivity& activity, IKScPlayer* player, KestScDirector* director);
    // A quit that the play did not ask for is the script's close, at the virtual time.
    void QuitAsked();
    // A play on --auto is to reach the story's end (`scripted`: an input script drives it too).
    void SetAuto(bool scripted) {
        auto_ = true;
        scripted_ = scripted;
    }
    // The line of a play that quit: "stopped waiting at <screen> in <file>(<row>)" after the
    // idle rule, else "closed at <ms> ms". On --auto the quit is a stop, said again on standard
    // error ("kesttool: the run stopped waiting at ..." or "kesttool: the run stopped: closed
    // at <ms> ms before the story's end"): 1; a close of the run's input script and a play
    // without --auto (its script ended, the wait was its last word): 0.
    int PrintQuit() const;

private:
    const Kind kind_;
    const int32_t pageLimit_;
    PageLoopWatch loops_;
    std::string loopStop_;  // what a loop rule ended the run at, and why: "page <n> ... "
    std::string loopWhy_;   // what standard error adds to it
    uint32_t loopStopAt_ = 0;
    bool pageBound_ = false;
    bool loadFailed_ = false;
    uint32_t loadFailedAt_ = 0;
    bool returned_ = false;
    uint32_t returnedAt_ = 0;
    std::vector<uint32_t> shownAs_;   // by the number a page began as: the number it showed as
    std::vector<std::string> stops_;  // the player's bounds that stopped the play
    bool closed_ = false;
    uint32_t closedAt_ = 0;
    bool waiting_ = false;   // the idle rule ended the run
    bool auto_ = false;      // --auto: only the story's end is no stop
    bool scripted_ = false;  // an input script drives the play (its close is its own end)
    std::string waitedAt_;   // where it waited
};

// A lost write: under --keep-saves (KeepsSaves) a write into the game folder that failed (a
// save, its "history" copy, the automatic save, the global save data with its settings:
// KestScLostWriteRecord) loses what the player would keep, so the command ends 1, as the game
// ends on a lost write of its global data. Said last, after the command's own lines, with the
// log's line of the first: "kesttool: a write into the game folder failed: <line>", or "<n>
// writes into the game folder failed, the first: <line>". Returns 1 then, else `status`.
// Every command ends through it (main).
int LostWriteEnd(int status);

}  // namespace kesttool
