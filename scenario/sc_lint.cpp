// KestScLintScripts: header cells and variable writes of the loaded script files (see sc_lint.h).
#include "scenario/sc_lint.h"

#include "core/report.h"
#include "data/csv_read.h"
#include "platform/text.h"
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

void LintHeader(const KestScScriptFile& file, std::vector<KestScLintFinding>& findings) {
    const KestCsvRead& table = *file.table;
    const std::string place = KestFormatMessage("[%s(0)]", file.name.c_str());
    for (int32_t c = 0; c < table.GetColumnCount(0); ++c) {
        const std::string cell = KestTrim(table.GetText(c, 0));
        if (cell.empty() || (cell.size() >= 2 && cell.front() == '%' && cell.back() == '%')) continue;
        findings.push_back({place, "the header cell \"" + cell + "\" is not between % signs, so its column is not read"});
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

}  // namespace

KestScLintResult KestScLintScripts(KestScenario& player) {
    KestScLintResult result;
    const std::string down = kp::Lit("↓");
    for (const auto& [index, file] : player.GetFiles()) {
        if (file == nullptr || file->table.get() == nullptr) continue;
        LintHeader(*file, result.findings);
        bool checking = true;
        int32_t line = 0;
        for (int32_t r = 1; r < file->table->GetRows(); ++r) {
            const std::string lineCell = file->Text(KEST_SC_COL_LINE, r);
            if (lineCell != down) line = KestCsvParseInt(lineCell.c_str());
            const std::string seq = file->Text(KEST_SC_COL_SEQ, r);
            const std::string trimmed = KestTrim(seq);
            if (trimmed == "#macro_begin") checking = false;
            if (trimmed == "#macro_end") checking = true;
            if (!checking || seq.empty() || seq[0] != '$') continue;
            KestScCommandCell cell;
            KestScParseCommandCell(nullptr, seq.c_str(), cell);
            const std::string place = KestFormatMessage("[%s(%d):%d]", file->name.c_str(), r, line);
            result.words[cell.word].push_back({place, cell.params});
            if (!WritesFirstParameter(KestScLowerWord(cell.word)) || cell.params.empty()) continue;
            const std::string& name = cell.params[0];
            if (name.find("<!") != std::string::npos || player.IsVariableDefined(name.c_str())) continue;
            result.findings.push_back(
                {place, cell.word + " writes the variable " + name + ", which the tables (_variable) do not declare"});
        }
    }
    return result;
}
