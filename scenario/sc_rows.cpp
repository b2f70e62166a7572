// KestScenario's decoding of the current row while a script runs: the row's kind and line
// number, the command word and parameters of a command row, and the entering of label rows.
#include <string>

#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"

namespace {

// A cell of the frame's current row; empty without a file or past the table.
std::string Cell(const KestScCallFrame& frame, int32_t column) {
    return frame.file != nullptr ? frame.file->Text(column, frame.row) : std::string();
}

}  // namespace

int32_t KestScenario::ClassifyRow() {
    KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr) return 3;
    const std::string line = Cell(*frame, KEST_SC_COL_LINE);
    if (line != kp::Lit("↓")) frame->line = KestCsvParseInt(line.c_str());
    const std::string seq = Cell(*frame, KEST_SC_COL_SEQ);
    const char kind = seq.empty() ? '\0' : seq[0];
    if (kind == '#') return 0;
    if (KestScIsLabelCell(seq)) return 1;
    if (kind != '$') return 3;

    KestScCommandCell cell;
    KestScParseCommandCell(this, seq.c_str(), cell);  // a format fault is reported; what was read stays
    if (IKCDBNode* page = pages_.current.get()) {
        page->DeleteNode("sequence");
        page->GetString("sequence/command")->Set(cell.word.c_str());
        IKCDBDataStringArray* params = page->GetStringArray("sequence/param");
        for (size_t i = 0; i < cell.params.size(); ++i) params->SetAt(cell.params[i].c_str(), static_cast<int32_t>(i));
    }
    return 2;
}

int32_t KestScenario::EnterRowLabel() {
    KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr) return 1;
    const std::string seq = Cell(*frame, KEST_SC_COL_SEQ);
    if (seq.empty()) return 1;
    const std::string rest = seq.substr(1);
    const std::string key = seq[0] == '*' ? frame->label.owner + "." + rest : rest;
    const KestScLabel* label = FindLabel(key);
    if (label == nullptr) {
        // A file removed under a running frame, or a row whose label was refused when loading.
        LogError(kp::Lit("ラベルが見つからない(%s)"), key.c_str());
        return 1;
    }
    SetFrameLabel(*label);
    if (IKScDirector* director = director_.get()) director->ReservedA(key.c_str());
    return 1;
}

HRESULT KestScenario::SetFrameLabel(const KestScLabel& label) {
    KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr) return E_FAIL;
    frame->label = label;
    frame->file = FindFile(label.fileIndex);
    frame->row = label.startRow;
    frame->line = label.lineNumber;
    MarkLabelRead();
    SweepContinualEffects();
    return S_OK;
}

const KestScLabel* KestScenario::FindLabel(const std::string& key) const {
    auto it = labels_.find(key);
    return it != labels_.end() ? &it->second : nullptr;
}

std::shared_ptr<const KestScScriptFile> KestScenario::FindFile(int32_t index) const {
    auto it = files_.find(index);
    return it != files_.end() ? it->second : nullptr;
}
