// KestScLintScripts: header cells and variable writes of the loaded script files (see sc_lint.h).
#include "scenario/sc_lint.h"

#include <algorithm>
#include <functional>

#include "core/report.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"

namespace {

// The words that store into the variable named by their first parameter.
bool WritesFirstParameter(const std::string& lowered) {
    for (const char* word : {"$fset", "$frand", "$fadd", "$fsub", "$fmul", "$fdiv", "$fmod", "$fcdb_get_local",
                             "$fcdb_get_global", "$fcdb_get_table"}) {
        if (lowered == word) return true;
    }
    return false;
}

// The distance between two names as edits of one ASCII letter (ignoring case): an insertion,
// a deletion, a change, or two neighbours swapped ("nmae" and "name" are one apart).
size_t NameDistance(const std::string& a, const std::string& b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1, 0));
    for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
    for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t change = fold(a[i - 1]) == fold(b[j - 1]) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            if (i > 1 && j > 1 && fold(a[i - 1]) == fold(b[j - 2]) && fold(a[i - 2]) == fold(b[j - 1])) {
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
            }
        }
    }
    return d[a.size()][b.size()];
}

// The text between a header cell's '%' signs (either may be missing).
std::string BetweenSigns(const std::string& cell) {
    const size_t begin = !cell.empty() && cell.front() == '%' ? 1 : 0;
    size_t end = cell.size();
    if (end > begin && cell.back() == '%') --end;
    return cell.substr(begin, end - begin);
}

// The column name nearest to a header text that names none: at most two edits apart, and
// fewer than the name has letters ("%xy%" is no "%cg%"); empty when none is that near.
std::string NearestColumnName(const std::string& cell) {
    const std::string typed = BetweenSigns(cell);
    std::string nearest;
    size_t best = 3;
    for (int32_t column = 0; column < KEST_SC_COL_COUNT; ++column) {
        const std::string name = KestScColumnName(column);
        const std::string letters = BetweenSigns(name);
        if (typed.size() > letters.size() + 2) continue;  // more than two edits apart, whatever its letters
        const size_t distance = NameDistance(typed, letters);
        if (distance < best && distance < letters.size()) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

// The header as the player reads it: a cell naming a column is read, any other text is
// ignored. A cell that starts or ends with a '%' sign was meant to name a column, so one that
// names none but is near one (a typo: "%nmae%", "%text") is a finding; one near no name
// ("%memo%") is read as the writer's own column and is only a warning; a cell without the signs
// is the writer's own column ("memo") and is nothing. A byte-order mark before the first cell
// is named once, as a load fault, not again here.
void LintHeader(const KestScScriptFile& file, std::vector<KestScLintFinding>& findings,
                std::vector<KestScLintFinding>& warnings) {
    const KestCsvRead& table = *file.table;
    // A header that swallowed the rows below it (rows that end in line feeds only, or a header
    // row that ends in a lone line feed) is named once, as a load fault; its cells hold the
    // next rows' text and say nothing of their own.
    if (table.HasLineFeedsOnly() || table.GetBareLineFeedRow() == 0) return;
    const std::string place = KestFormatMessage("[%s(0)]", file.name.c_str());
    static const std::string mark = "\xEF\xBB\xBF";
    for (int32_t c = 0; c < table.GetColumnCount(0); ++c) {
        std::string raw = table.GetText(c, 0);
        if (c == 0 && table.HasByteOrderMark() && raw.compare(0, mark.size(), mark) == 0) raw.erase(0, mark.size());
        if (KestScColumnOf(raw) >= 0) continue;
        const std::string cell = KestTrim(raw);
        if (cell.empty() || (cell.front() != '%' && cell.back() != '%')) continue;
        const std::string what = KestScQuoted(raw) + ": no column has this name";
        const std::string nearest = NearestColumnName(cell);
        if (nearest.empty()) {
            warnings.push_back({place, what + " and none is near it; the game does not read this column"});
        } else {
            findings.push_back({place, what + "; did you mean " + KestScQuoted(nearest) + "?"});
        }
    }
    if (file.columns[KEST_SC_COL_TEXT] >= 0) return;
    const int32_t seq = file.columns[KEST_SC_COL_SEQ];
    for (int32_t r = 1; r < table.GetRows(); ++r) {
        if (table.GetType(seq, r) != KestCsvCell::kEmpty) continue;
        bool content = false;
        for (int32_t c = 0; c < table.GetColumnCount(r) && !content; ++c) content = table.GetType(c, r) != KestCsvCell::kEmpty;
        if (!content) continue;
        findings.push_back({place, "the header has no %text% column, so every page of the file shows no text"});
        return;
    }
}

// True when a row has a value in a column that a page reads (every named column but %line%,
// %seq% and %comment%): on a label row the run enters the label and goes on, showing nothing.
bool HasPageCells(const KestScScriptFile& file, int32_t row) {
    for (int32_t column = 0; column < KEST_SC_COL_COUNT; ++column) {
        if (column == KEST_SC_COL_LINE || column == KEST_SC_COL_SEQ || column == KEST_SC_COL_COMMENT) continue;
        const int32_t at = file.columns[column];
        if (at >= 0 && file.table->GetType(at, row) != KestCsvCell::kEmpty) return true;
    }
    return false;
}

}  // namespace

void KestScForEachCheckedRow(const KestScScriptFile& file,
                             const std::function<void(int32_t row, int32_t line, const std::string& seq)>& visit) {
    if (file.table.get() == nullptr) return;
    const std::string down = kp::Lit("↓");
    bool checking = true;
    int32_t line = 0;
    for (int32_t r = 1; r < file.table->GetRows(); ++r) {
        const std::string lineCell = file.Text(KEST_SC_COL_LINE, r);
        if (lineCell != down) line = KestCsvParseInt(lineCell.c_str());
        const std::string seq = file.Text(KEST_SC_COL_SEQ, r);
        const std::string trimmed = KestTrim(seq);
        if (trimmed == "#macro_begin") checking = false;
        if (trimmed == "#macro_end") checking = true;
        if (checking) visit(r, line, seq);
    }
}

KestScLintResult KestScLintScripts(KestScenario& player) {
    KestScLintResult result;
    // Named, not a structured binding: the row visitor below captures it, which clang refuses
    // for a binding.
    for (const auto& entry : player.GetFiles()) {
        const auto& file = entry.second;
        if (file == nullptr || file->table.get() == nullptr) continue;
        LintHeader(*file, result.findings, result.warnings);
        KestScLintEmptyLines(*file, result.findings);
        KestScForEachCheckedRow(*file, [&](int32_t r, int32_t line, const std::string& seq) {
            const std::string place = KestFormatMessage("[%s(%d):%d]", file->name.c_str(), r, line);
            if (seq.empty()) {
                KestScLintPageMarks(*file, r, place, result.findings);
                KestScLintKeptFaces(*file, r, place, result.findings);
                KestScLintDefineMarks(player, *file, r, place, result.findings);
                return;
            }
            if (KestScIsLabelCell(seq) && HasPageCells(*file, r)) {
                result.findings.push_back({place, "the page cells of a label row are not read"});
            }
            if (seq[0] != '$') return;
            KestScCommandCell cell;
            KestScParseCommandCell(nullptr, seq.c_str(), cell);
            result.words[cell.word].push_back({place, cell.params});
            KestScLintReads(player, cell, place, result.findings);
            if (!WritesFirstParameter(KestScLowerWord(cell.word)) || cell.params.empty()) return;
            const std::string& name = cell.params[0];
            if (name.find("<!") != std::string::npos || player.IsVariableDefined(name.c_str())) return;
            result.findings.push_back(
                {place, cell.word + " writes the variable " + KestScQuoted(name) +
                           ", which the tables (_variable) do not declare"});
        });
    }
    KestScLintEntryMarks(result, result.findings);
    KestScLintEventLabels(player, result.findings);
    return result;
}
