// What a play loses of the rows themselves without a word (see sc_lint.h): an empty %line% cell
// that ends a label the writer meant to run on, a variable read that the tables do not declare,
// and a define mark the _define table lacks. Each follows how the player reads the row: the
// call stack's end of a label (sc_callstack.cpp), the value words' reading of an operand
// (sc_variables.cpp), the page's expansion of its cells.
#include <string>

#include "data/cdb.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"

namespace {

// True when a row holds something the player reads: a command, a label or a page cell. A
// comment row and a row whose only text is in the writer's own columns or %comment% hold none.
bool HoldsRow(const KestScScriptFile& file, int32_t row) {
    const std::string seq = KestTrim(file.Text(KEST_SC_COL_SEQ, row));
    if (!seq.empty()) return seq[0] != '#';
    for (int32_t column = 0; column < KEST_SC_COL_COUNT; ++column) {
        if (column == KEST_SC_COL_LINE || column == KEST_SC_COL_SEQ || column == KEST_SC_COL_COMMENT) continue;
        const int32_t at = file.columns[column];
        if (at >= 0 && file.table->GetType(at, row) != KestCsvCell::kEmpty) return true;
    }
    return false;
}

// True when the run never goes on to the row after one of these words: it ends, jumps, returns,
// or comes back at a return label (the menu's end jumps to the chosen entry's label). The
// game's route word also comes back at its return label.
bool LeavesTheRow(const std::string& seq) {
    if (seq.empty() || seq[0] != '$') return false;
    KestScCommandCell cell;
    KestScParseCommandCell(nullptr, seq.c_str(), cell);
    const std::string word = KestScLowerWord(cell.word);
    for (const char* leaving : {"$exit", "$go", "$return", "$gosub", "$macro", "$menu_end"}) {
        if (word == leaving) return true;
    }
    return cell.word == "$on_route_gosub";
}

// True when, from `row` on, the first row that holds something is one the writer expects the
// rows above to run on into: a page, a command, or a small label (which only a "$go" reaches
// once a label has ended). A big or sub label, a macro block or the end of the file is where a
// run is meant to stop anyway.
bool RunOnExpected(const KestScScriptFile& file, int32_t row) {
    for (int32_t r = row; r < file.table->GetRows(); ++r) {
        const std::string seq = KestTrim(file.Text(KEST_SC_COL_SEQ, r));
        if (seq == "#macro_begin") return false;
        if (!HoldsRow(file, r)) continue;
        return seq.empty() || (seq[0] != '@' && seq[0] != '&');
    }
    return false;
}

// How a word reads its parameter as a value: a number when it starts with a sign or a digit;
// otherwise a variable, and one the tables lack is either an error box and 0 (kNamed) or read
// silently as the number it starts with, 0 for a name (kOperand: the arithmetic words).
enum class Read { kNamed, kOperand };

struct ReadParam {
    const char* word;
    size_t param;
    Read read;
};

// The reads the checker's own run does not name ("$cmp" and its kin it evaluates itself).
constexpr ReadParam kReads[] = {
    {"$fset", 1, Read::kNamed},          {"$fcdb_set_local", 1, Read::kNamed}, {"$fcdb_set_global", 1, Read::kNamed},
    {"$fcdb_set_table", 1, Read::kNamed}, {"$menu_item", 3, Read::kNamed},     {"$fadd", 1, Read::kOperand},
    {"$fsub", 1, Read::kOperand},         {"$fmul", 1, Read::kOperand},        {"$fdiv", 1, Read::kOperand},
    {"$fmod", 1, Read::kOperand},
};

}  // namespace

void KestScLintEmptyLines(const KestScScriptFile& file, std::vector<KestScLintFinding>& findings) {
    const KestCsvRead& table = *file.table;
    const std::string down = kp::Lit("↓");
    bool labelSeen = false;   // rows before the file's first label are not run on into
    bool runsOn = false;      // the row before runs on into the next one
    bool inMacro = false;
    for (int32_t r = 1; r < table.GetRows(); ++r) {
        const std::string line = file.Text(KEST_SC_COL_LINE, r);
        const std::string seq = KestTrim(file.Text(KEST_SC_COL_SEQ, r));
        if (seq == "#macro_begin") inMacro = true;
        if (seq == "#macro_end") {
            inMacro = false;
            runsOn = false;
            continue;
        }
        if (inMacro) continue;
        if (line.empty()) {
            // The label ends here (sc_callstack.cpp: every label ends at an empty %line% cell).
            if (labelSeen && runsOn && RunOnExpected(file, r)) {
                // Only a comment row or a wholly blank row loads without a line number.
                findings.push_back({KestFormatMessage("[%s(%d):0]", file.name.c_str(), r),
                                    std::string("the %line% cell is empty, which ends the label: the play does not run "
                                                "on into the rows below it ") +
                                        (seq.empty() ? "(delete the blank row)"
                                                     : "(give the comment row a line number or " + down + ")")});
            }
            runsOn = false;
            continue;
        }
        if (!seq.empty() && seq[0] == '#') continue;  // passed over: the row before still runs on
        if (KestScIsLabelCell(seq)) labelSeen = true;
        runsOn = !LeavesTheRow(seq);
    }
}

void KestScLintReads(KestScenario& player, const KestScCommandCell& cell, const std::string& place,
                     std::vector<KestScLintFinding>& findings) {
    // A comma after a closing quote moved the parameters: that cause is the row's finding
    // (KestScCommaAfterQuoteLoss), not the values it moved into the reads' places.
    if (!cell.emptyAfterQuote.empty()) return;
    const std::string word = KestScLowerWord(cell.word);
    for (const ReadParam& read : kReads) {
        if (word != read.word || read.param >= cell.params.size()) continue;
        const std::string& value = cell.params[read.param];
        const char c = value.empty() ? '\0' : value[0];
        if (c == '\0' || c == '+' || c == '-' || (c >= '0' && c <= '9')) continue;
        if (value.find("<!") != std::string::npos || player.IsVariableDefined(value.c_str())) continue;
        findings.push_back({place, cell.word + " reads the variable " + value +
                                       ", which the tables (_variable) do not declare" +
                                       (read.read == Read::kOperand ? ": it counts as 0 without a word"
                                        : word == "$menu_item"     ? ": each time the menu opens an error box shows "
                                                                     "and the entry is not offered"
                                                                   : ": an error box shows and it reads as 0")});
    }
}

void KestScLintDefineMarks(KestScenario& player, const KestScScriptFile& file, int32_t row, const std::string& place,
                           std::vector<KestScLintFinding>& findings) {
    IKCDBNode* tables = player.GetTableNode();
    for (int32_t column = 0; column < KEST_SC_COL_COUNT; ++column) {
        // The page reads every cell but these through its define marks.
        if (column == KEST_SC_COL_LINE || column == KEST_SC_COL_SEQ || column == KEST_SC_COL_TIME ||
            column == KEST_SC_COL_LAYER || file.columns[column] < 0) {
            continue;
        }
        for (const std::string& name : KestScDefineMarkNames(file.Text(column, row).c_str())) {
            // A macro's parameters are set by the call that runs it.
            if (name.size() == 4 && name.compare(0, 3, "arg") == 0 && name[3] >= '1' && name[3] <= '9') continue;
            if (KestScFindString(tables, ("define/" + name).c_str()) != nullptr) continue;
            findings.push_back({place, KestScMissingDefineLoss(name)});
        }
    }
}
