// kesttool scenario check: a `wait_st_move` that waits on a move longer than a minute, most
// often a hold mistyped one pixel off (`pos='-100,0|-100,1' time=3600000`): the game's page then
// waits that long and no click or key ends it; and the staging lines that do nothing, because a
// page's lines run before the page lays out its characters (see scenario_check_writer.h).
#pragma once
#include <set>
#include <string>
#include <vector>

class KestScenario;

namespace kesttool {

// One line (UTF-8) "<place> <wait_st_move> waits on ..." for each `wait_st_move` line of a page
// whose page shows a character with a move started before it (on an earlier row, or earlier in
// the same cell, in the order the lines are written) that lasts more than a minute (its time
// times its steps), with that move's row and time and the cure: a hold has all its points at one
// place, and a hold is not waited on. A later `st_move` of the character replaces her move, and
// a big label starts afresh (where a jump comes from is the run's). A wait that passes over the
// walk (`passedOver`, from StagingFindings: "<file>(<row>)\t<character>") waits on nothing of hers
// and has that finding instead.
std::vector<std::string> LongMoveWaitFindings(KestScenario& player, const std::set<std::string>& passedOver = {});

// One line (UTF-8) "<place> <cause>" for each staging line of a page that does nothing, in the
// play's log's words (scenario/sc_effect_cell_loss.h): a hold of a character the page does not
// name; a walk of a character who neither stands when the line runs nor comes on with the page;
// and a `wait_st_move` after the walk of a character the page brings on (she stands only once
// the lines have run), named at the wait. Who stands when a page's lines run is known only on a
// page whose row before is a page (not a continued `↓` one): a label, a command or an empty
// %line% cell may bring the run from elsewhere, and a character given a walk earlier in the label
// may still be walking off the stage; those are the run's to judge, and its log names them.
// `passedOver`, when given, gets "<file>(<row>)\t<character>" for each wait so named.
std::vector<std::string> StagingFindings(KestScenario& player, std::set<std::string>* passedOver = nullptr);

}  // namespace kesttool
