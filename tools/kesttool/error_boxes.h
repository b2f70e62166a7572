// The error boxes a headless run showed, for the runs on a game folder (`kesttool scenario trace`
// and `scenario play`, `chart flight`, the `game` previews, `minigame play`): a script error or a
// missing picture lets the run go on as the game's does, so the boxes it showed are counted and
// make the run's status.
//
//   const size_t before = kesttool::ErrorBoxCount();
//   ... the run ...
//   return kesttool::StatusAfterErrorBoxes(status, before);
//
// A run on a game folder starts the game with StartGameRun, which refuses a folder that is not a
// game before the run.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
class IKScPlayer;
class KestGameSetup;

namespace kesttool {

// The message boxes captioned as the engine's error box (KestWarning's caption: script errors
// and other faults the run goes on after) shown so far in this process.
size_t ErrorBoxCount();
// A run's status after it: when error boxes were shown since `before` (an ErrorBoxCount),
// the last line "kesttool: the run showed <n> error box(es)" and 1; else the status as given.
// A count line is not said twice: when no box came after the last one printed (a run refused
// at its start, then its command's end), the status is 1 without another line.
int StatusAfterErrorBoxes(int status, size_t before);

// The rule every command ends through (main): a command that showed error boxes no line of it
// has counted (StatusAfterErrorBoxes) has failed, whatever it returned; one that failed already
// keeps its own last line, which names its cause. Its last line names what
// failed in words: "kesttool: the command showed an error box: <the box's text>", with the count
// and "the last:" before the text when there were more, and "; the engine logged: <line>" after
// it with the last file fault the engine named (KestReportFileFault: the file and why, where the
// box itself gives only a code, as a picture's "Load (80004005)" does). Both texts are shown
// as the log shows them (converted for a person, control bytes escaped, long names capped).
// Returns 1 then (no output of the command was put in place: command.h), else the status.
int StatusAtCommandEnd(int status);

// How a run on a game folder starts (StartGameRun).
struct GameRunStart {
    // The command's own refusals before its run (a song without a chart), decided on the whole
    // start: the status to end with (its line printed), else none (the run goes on).
    std::function<std::optional<int>()> beforeRun;
    // Whether error boxes of the start refuse the folder; false: the run goes on and counts them
    // at its end (scenario play).
    bool boxesRefuse = true;
};

// The start of a run on a game folder, the one rule every preview starts by: the game set up on
// it (KestGameSetup::Start), the folder checked first as `chart flight` checks it
// (EnterScenarioFolder: "not a folder: <folder>", or malformed data keys in its config.cfg). A
// folder whose start showed error boxes is not a game (the settings, tables and pictures the
// game opens at its start are not there): it is refused before the run with the count line; so
// is one the game's own start ends on before its title (RefuseWhatTheGameEnds); then the
// command's own refusals (GameRunStart::beforeRun). Only then is a close read that came while
// the game started (KestGameSetup::ClosedInStart: the start ran whole all the same): the run has
// nothing to play, the line "closed at <ms> ms, while the game started" (the time of the close)
// and status 0. So a refusal is the same at any moment of a close, and so is a close. The
// status the command ends with when its run ends at the start, else none (the run goes on):
//
//   if (const auto ended = kesttool::StartGameRun(game)) return *ended;
std::optional<int> StartGameRun(KestGameSetup& game, const GameRunStart& how = {});

// The game folder's logs ("log_system.txt", "log_device.txt") while a command decides whether it
// runs on the folder: held in memory from the moment it enters the folder (HoldFolderLogs,
// EnterScenarioFolder), written once its run begins (KeepFolderLogs: StartGameRun past its
// refusals, the scenario runs once the project loaded, the game's fatal box, which ends a run
// and whose cause the log names), let go of when the command ends before that (DropFolderLogs,
// main): a folder refused before the run gets nothing written into it.
void HoldFolderLogs();
void KeepFolderLogs();
void DropFolderLogs();

// The game's own start decision (AppClass::StartEnds) on a set-up player (`initialized`: its
// Initialize result, KestGameSetup::InitResult): a start the game ends before its title (the
// tables did not load, no listed script loaded whole) is no run of a tool either. Then one
// failure line per line the game says (AppClass::StartEndLines: the load faults, then "the game
// ends before its title: ...") and the failure status, the game's own status then; else 0.
int RefuseWhatTheGameEnds(IKScPlayer* player, int32_t initialized);

}  // namespace kesttool
