// The lint's look at "↓" faces (see sc_lint.h): a page that keeps the face of somebody the page
// before did not show in that slot shows nobody there. The check sees the page before only where
// it is the row right above in the same label; a label's first page follows whatever page jumped
// there, which only the run knows (its log names it).
#include <string>
#include <vector>

#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"

namespace {

// The part of a name or face cell before its comma ("name,cloth", "face,manpu").
std::string Head(const std::string& cell) { return cell.substr(0, cell.find(',')); }

}  // namespace

void KestScLintKeptFaces(const KestScScriptFile& file, int32_t row, const std::string& place,
                         std::vector<KestScLintFinding>& findings) {
    const std::string down = kp::Lit("↓");
    const int32_t above = row - 1;
    // The row above must be a page row of the same label: no label, command or comment row
    // between, and no empty %line% cell (which ends the label).
    if (above < 1 || !KestTrim(file.Text(KEST_SC_COL_SEQ, above)).empty() || file.Text(KEST_SC_COL_LINE, above).empty()) {
        return;
    }
    for (int32_t n = 0; n < 10; ++n) {
        const std::string name = Head(file.Text(KEST_SC_COL_ST_NAME + n, row));
        if (name.empty() || Head(file.Text(KEST_SC_COL_ST_FACE + n, row)) != down) continue;
        const std::string before = Head(file.Text(KEST_SC_COL_ST_NAME + n, above));
        // A define mark is the run's to judge.
        if (name.find("<!") != std::string::npos || before.find("<!") != std::string::npos || before == name) continue;
        findings.push_back({place, KestScKeptFaceLoss(n, name)});
    }
}
