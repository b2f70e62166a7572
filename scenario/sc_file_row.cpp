// KestScenario::EnterFileRow: starts the play at a row of a loaded script file, as the
// developer's spreadsheet tool names a position (a file and a row). The label that encloses
// the row and the script line of the nearest numbered row at or above it are looked up in
// the file's own cells.
#include <algorithm>
#include <string>

#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"

HRESULT KestScenario::EnterFileRow(const char* fileName, int32_t row) {
    const std::string wanted = fileName != nullptr ? fileName : "";
    std::shared_ptr<const KestScScriptFile> file;
    for (const auto& [index, candidate] : files_) {
        if (KestScEqualNoCase(candidate->name, wanted)) {
            file = candidate;
            break;
        }
    }
    if (file == nullptr) return E_FAIL;

    // Rows past the end read as empty: starting at the last row finds the same label and line
    // without walking up from a huge row number.
    const int32_t rows = file->table->GetRows();
    const std::string down = kp::Lit("↓");
    int32_t line = 0;
    std::string small;
    std::string owner;
    for (int32_t r = std::min(row, rows - 1); r >= 1; --r) {
        if (line == 0) {
            const std::string cell = file->Text(KEST_SC_COL_LINE, r);
            if (!cell.empty() && cell != down) line = KestCsvParseInt(cell.c_str());
        }
        const std::string seq = file->Text(KEST_SC_COL_SEQ, r);
        if (small.empty() && !seq.empty() && seq[0] == '*') small = seq.substr(1);
        if (!seq.empty() && (seq[0] == '@' || seq[0] == '&')) {
            owner = seq.substr(1);
            break;
        }
    }

    std::string key;
    if (!owner.empty()) {
        key = small.empty() ? owner : owner + "." + small;
    } else {
        // Above the file's first label row: the file's label that starts last below the row,
        // else its first label in key order.
        const KestScLabel* best = nullptr;
        const KestScLabel* first = nullptr;
        for (const auto& [labelKey, label] : labels_) {
            if (label.fileIndex != file->index) continue;
            if (first == nullptr) first = &label;
            if (label.startRow < row && (best == nullptr || label.startRow >= best->startRow)) best = &label;
        }
        if (first == nullptr) return E_FAIL;
        key = (best != nullptr ? best : first)->key;
    }
    // With no numbered row up to the label (line 0) the label is still entered: the frame
    // stands at its start row and the answer is EnterLabel's failure.
    return EnterLabel(key.c_str(), line);
}
