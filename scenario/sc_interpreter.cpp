// KestScenario::ExecSequenceCommand: the command of a command row. The player's own command
// words are not built yet: every word goes to the director's ExecCommand (where the game adds
// its words) with "sequence/command" and "sequence/param" of the current page, and its answer
// is the command's result. In the check mode, and without a director, a command does nothing
// and the run goes on.
#include "scenario/sc_scenario.h"

int32_t KestScenario::ExecSequenceCommand(bool checkOnly) {
    IKScDirector* director = director_.get();
    if (checkOnly || director == nullptr) return KEST_SC_SEQ_CONTINUE;
    return director->ExecCommand(pages_.current.get());
}
