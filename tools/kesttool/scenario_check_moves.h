// kesttool scenario check: a `wait_st_move` that waits on a move longer than a minute, most
// often a hold mistyped one pixel off (`pos='-100,0|-100,1' time=3600000`): the game's page then
// waits that long and no click or key ends it (see scenario_check_writer.h).
#pragma once
#include <string>
#include <vector>

class KestScenario;

namespace kesttool {

// One line (UTF-8) "<place> <wait_st_move> waits on ..." for each `wait_st_move` line of a page
// whose page shows a character with a move started before it (on an earlier row, or earlier in
// the same cell, in the order the lines are written) that lasts more than a minute (its time
// times its steps), with that move's row and time and the cure: a hold has all its points at one
// place, and a hold is not waited on. A later `st_move` of the character replaces her move, and
// a big label starts afresh (where a jump comes from is the run's).
std::vector<std::string> LongMoveWaitFindings(KestScenario& player);

}  // namespace kesttool
