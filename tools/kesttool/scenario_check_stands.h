// kesttool scenario check: the characters' standing-picture files, opened as the game opens them
// (see scenario_check_cells.h), so that a costume or face the _stand table maps and the file
// cannot compose is named at its _stand row. The pages that ask for one are named at their own
// rows by the checker's page check, from the same function (director/stand_faults.h).
#pragma once
#include <string>
#include <vector>

class KestCsvRead;
class KestScenario;

namespace kesttool {

// One line (UTF-8) "[<path>(<row>)] <cause>" per costume row of the _stand table `t` (read from
// `path`) whose faces, as the loaded tables map them, its character's file ("pic/<stx>", and
// its enlarged variant "pic/l_<stx>" when that opens) cannot compose, the faces of one cause
// together; and one at the character's row whose plain file opens but is no standing picture (an
// enlarged one that does not open is passed over, as the game passes it over for the plain one).
// A missing file is the existence section's.
void StandFileFindings(KestScenario& player, const KestCsvRead& t, const std::string& path,
                       std::vector<std::string>& lines);

}  // namespace kesttool
