// What a play loses without the script's log saying so, found in the loaded scripts and tables
// (see sc_lint.h): text the marks stop reading, and gallery scenes that lead nowhere. The marks
// are read by the engine's own readers, so a finding is exactly what the window or the menu
// would drop.
#include <algorithm>
#include <string>
#include <utility>

#include "core/report.h"
#include "data/csv_read.h"
#include "data/stream_mng.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"
#include "sprite/sc_text_marks.h"
#include "sprite/text_sprite.h"

namespace {


// The column of a table's header named `name` (ASCII case ignored, the last of two counts, as
// the tables are read), or -1.
int32_t TableColumn(const KestCsvRead& table, const char* name) {
    int32_t found = -1;
    const int32_t count = std::min<int32_t>(table.GetColumnCount(0), 100);
    for (int32_t c = 0; c < count; ++c) {
        if (KestScEqualNoCase(table.GetText(c, 0), name)) found = c;
    }
    return found;
}

}  // namespace

std::string KestScMarksStopLoss(const char* what, const std::string& cell, IKCDBNode* local,
                                std::vector<KestScBlankMark>* blanks) {
    std::string bases;
    const HRESULT result = KestScExpandMarks([&bases](const char* text, const char*) { bases += text; }, cell.c_str(),
                                             local, blanks);
    if (SUCCEEDED(result)) return std::string();
    return std::string("the ") + what + kp::Lit(" has a mark left open (＜ or ≪) or ends in a backslash: the game shows ") +
           (bases.empty() ? std::string("nothing of it") : KestScQuoted(bases) + " and drops the rest");
}

std::string KestScBlankMarksLoss(const char* what, const std::vector<KestScBlankMark>& blanks) {
    if (blanks.empty()) return std::string();
    std::string marks;
    for (const KestScBlankMark& blank : blanks) {
        marks += (marks.empty() ? "" : ", ") + blank.mark + " (" + blank.lacks + ")";
    }
    const bool one = blanks.size() == 1;
    return std::string("the ") + what + " has " + (one ? "a mark that draws" : "marks that draw") + " nothing of what " +
           (one ? "it holds: " : "they hold: ") + marks + "; write what the mark lacks, or a backslash before it to show " +
           "it as typed (\\" + blanks.front().mark + ")";
}

void KestScLintPageMarks(const KestScScriptFile& file, int32_t row, const std::string& place,
                         std::vector<KestScLintFinding>& findings) {
    for (const auto& [column, what] : {std::pair<int32_t, const char*>{KEST_SC_COL_NAME, "name"},
                                       std::pair<int32_t, const char*>{KEST_SC_COL_TEXT, "text"}}) {
        if (file.columns[column] < 0) continue;
        const std::string cell = file.Text(column, row);
        std::vector<KestScBlankMark> blanks;
        const std::string loss = KestScMarksStopLoss(what, cell, nullptr, &blanks);
        if (!loss.empty()) findings.push_back({place, loss});
        const std::string blank = KestScBlankMarksLoss(what, blanks);
        if (!blank.empty()) findings.push_back({place, blank});
    }
}

void KestScLintEntryMarks(const KestScLintResult& lint, std::vector<KestScLintFinding>& findings) {
    for (const char* word : {"$menu_item", "$jump_item"}) {
        const auto uses = lint.words.find(word);
        if (uses == lint.words.end()) continue;
        for (const KestScLintUse& use : uses->second) {
            if (use.params.size() < 2) continue;
            const std::string& entry = use.params[1];
            size_t shown = 0;
            if (KestMarkupFault(entry.c_str(), &shown) == std::string::npos) continue;
            findings.push_back({use.place, std::string(word) + kp::Lit(": the entry has a tag left open (< or ＜) or ") +
                                               "ends in a backslash: the menu shows " +
                                               (shown == 0 ? std::string("nothing of it")
                                                           : KestScQuoted(entry.substr(0, shown)) + " and drops the rest")});
        }
    }
}

void KestScLintEventLabels(KestScenario& player, std::vector<KestScLintFinding>& findings) {
    // The table node keeps no rows: the table is read again, in the form the player read.
    for (const char* form : {".csv", ".bcs"}) {
        const std::string path = std::string("scenario/_event") + form;
        ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
        KestCsvRead table;
        if (stream.get() == nullptr || !table.LoadStream(stream.get())) continue;
        const int32_t no = TableColumn(table, "%no%");
        const int32_t label = TableColumn(table, "%label%");
        if (no < 0 || label < 0) return;
        for (int32_t r = 1; r < table.GetRows(); ++r) {
            if (table.GetText(no, r).empty()) continue;
            // The gallery starts the scene on an empty call stack: the label by its own name.
            const std::string name = table.GetText(label, r);
            if (!name.empty() && player.GetLabels().count(name) != 0) continue;
            const std::string place = KestFormatMessage("[%s(%d)]", path.c_str(), r);
            findings.push_back({place, name.empty() ? "the gallery's scene " + table.GetText(no, r) +
                                                          " has no label: choosing it plays nothing"
                                                    : "the gallery's scene " + table.GetText(no, r) + " starts at the label " +
                                                          KestScQuoted(name) + ", which no script file has: choosing it plays nothing"});
        }
        return;
    }
}
