// KestScenario's call stack: moving from row to row, the read marks of labels, go, gosub,
// return and exit (each also in the interpreter's check mode), entering a label at a line,
// and the continual effects that belong to the scope of a frame.
//
// A frame walks the rows of one label. A big label runs on into the next big label and ends at
// a sub label; a sub label (entered by gosub) ends at the next big or sub label; every label
// ends at an empty %line% cell or the end of its file. Ending a frame returns to the one below.
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_written.h"

namespace {

int32_t FindLong(IKCDBNode* node, const char* path) {
    IKCDBData* value = node->GetData(path);
    return value != nullptr && value->GetType() == KEST_CDB_LONG ? static_cast<IKCDBDataLong*>(value)->Get() : 0;
}

std::string FindText(IKCDBNode* node, const char* path) {
    IKCDBData* value = node->GetData(path);
    return value != nullptr && value->GetType() == KEST_CDB_STRING ? static_cast<IKCDBDataString*>(value)->Get()
                                                                   : std::string();
}

bool IsSubLabel(int32_t type) { return type == KEST_SC_LABEL_SUB || type == KEST_SC_LABEL_SMALL_SUB; }

}  // namespace

int32_t KestScenario::AdvanceRow() {
    KestScCallFrame* frame = currentFrame_;
    if (frame == nullptr) return 2;
    frame->row += 1;
    const int32_t rows = frame->file != nullptr ? frame->file->table->GetRows() : 0;
    const bool atEnd = frame->row >= rows;
    const std::string line = atEnd ? std::string() : frame->file->Text(KEST_SC_COL_LINE, frame->row);
    const std::string seq = atEnd ? std::string() : frame->file->Text(KEST_SC_COL_SEQ, frame->row);
    const char kind = seq.empty() ? '\0' : seq[0];
    bool ends = atEnd || line.empty();
    if (!ends && (frame->label.type == KEST_SC_LABEL_BIG || frame->label.type == KEST_SC_LABEL_SMALL_BIG)) {
        ends = kind == '&';
    } else if (!ends && IsSubLabel(frame->label.type)) {
        ends = kind == '&' || kind == '@';
    }
    if (ends && runDepth_ == 1 && callStack_.size() == 1 && frame->file != nullptr) {
        // The story runs out here: the tools' end line names the row and why. Rows that hold
        // nothing up to the end (the table's closing record, blank rows) are the file's end:
        // the row named is then the last one that ran.
        const KestCsvRead& table = *frame->file->table;
        bool writtenBelow = false;
        for (int32_t r = frame->row; r < rows && !writtenBelow; ++r) {
            for (int32_t c = 0; c < table.GetColumnCount(r) && !writtenBelow; ++c) writtenBelow = !table.GetText(c, r).empty();
        }
        labelEnd_.kind = !writtenBelow ? LabelEnd::kFileEnd : (line.empty() ? LabelEnd::kEmptyLine : LabelEnd::kNextLabel);
        labelEnd_.where = frame->file->name + "(" + std::to_string(writtenBelow ? frame->row : frame->row - 1) + ")";
    }
    if (ends) Return();
    return callStack_.empty() ? 2 : 1;
}

bool KestScenario::MarkLabelRead() {
    KestScCallFrame* frame = currentFrame_;
    // A fresh frame has no label whose mark could be kept.
    if (frame == nullptr || global_.get() == nullptr || frame->label.key.empty()) return false;
    IKCDBDataLong* mark = global_->GetLong(("labels/" + frame->label.key).c_str());
    const int32_t read = mark->Get();
    if (read != 0 && read >= frame->line) return true;
    mark->Set(frame->line);
    return false;
}

HRESULT KestScenario::AgeContinualEffects() {
    IKCDBNode* page = pages_.current.get();
    IKCDBNode* effects = page != nullptr ? page->FindNode("effect/continual") : nullptr;
    if (effects == nullptr) return S_OK;
    KestCDBNodeEnum* position = effects->BeginNodeEnum();
    while (IKCDBNode* effect = effects->NextNode(position)) {
        IKCDBDataLong* lifetime = effect->GetLong("sys/lifetime");
        lifetime->Set(lifetime->Get() + 1);
    }
    effects->EndEnum(position);
    return S_OK;
}

void KestScenario::SweepContinualEffects() {
    IKCDBNode* page = pages_.current.get();
    IKCDBNode* effects = page != nullptr ? page->FindNode("effect/continual") : nullptr;
    if (effects == nullptr) return;
    const int32_t depth = static_cast<int32_t>(callStack_.size());
    const int32_t runs = runDepth_;
    // With no frame left (after an exit or the last return) the owner is the empty text.
    const std::string owner = currentFrame_ != nullptr ? currentFrame_->label.owner : std::string();
    std::vector<std::string> deleted;
    KestCDBNodeEnum* position = effects->BeginNodeEnum();
    while (IKCDBNode* effect = effects->NextNode(position)) {
        if (FindLong(effect, "sys/exec_count") != runs) continue;
        const int32_t level = FindLong(effect, "sys/stack_level");
        if (!(level > depth || (level == depth && FindText(effect, "sys/label") != owner))) continue;
        if (FindLong(effect, "sys/continual") != 0) {
            effect->GetLong("sys/continual")->Set(0);
            effect->GetLong("sys/stack_level")->Set(depth);
            effect->GetLong("sys/exec_count")->Set(runs);
            effect->GetString("sys/label")->Set(owner.c_str());
        } else {
            deleted.emplace_back(effect->GetName());
        }
    }
    effects->EndEnum(position);
    for (const std::string& name : deleted) effects->RemoveChild(name.c_str());
}

const KestScLabel* KestScenario::FindGoTarget(const std::string& name, bool& pushed) {
    pushed = callStack_.empty();
    if (pushed) {
        callStack_.emplace_back();
        SyncCurrentFrame();
        return FindLabel(name);
    }
    // A small label of the current big or sub label before any label of that name.
    const KestScLabel* target = FindLabel(currentFrame_->label.owner + "." + name);
    return target != nullptr ? target : FindLabel(name);
}

HRESULT KestScenario::GoTo(const char* name, bool checkOnly) { return GoToLabel(name, checkOnly, true); }
HRESULT KestScenario::GoToEx(const char* name, bool checkOnly) { return GoToLabel(name, checkOnly, false); }

HRESULT KestScenario::GoToLabel(const char* name, bool checkOnly, bool kindRules) {
    const std::string wanted = name != nullptr ? name : "";
    bool pushed = false;
    const KestScLabel* target = FindGoTarget(wanted, pushed);
    if (target == nullptr) {
        LogError(kp::Lit("go:指定ラベルが見つからない:(%s);"), wanted.c_str());
        const std::string blanks = KestScBlankLabelNote(*this, wanted);  // "*park " for "park"
        if (!blanks.empty()) LogRowLoss(blanks);
        NoteLabelElsewhere(wanted, false);
        return E_FAIL;
    }
    // A fresh frame has no label whose rules could apply.
    if (kindRules && !pushed) {
        const KestScLabel& here = currentFrame_->label;
        if (!target->small.empty()) {
            if (target->owner != here.owner) {
                LogError(kp::Lit("go:飛び先が、他の大ラベルまたはサブラベルに属している(%s)"), wanted.c_str());
                return E_FAIL;
            }
        } else if (IsSubLabel(here.type)) {
            LogError(kp::Lit("go:サブラベル内から、大ラベルへのgoはできません(%s)"), wanted.c_str());
            return E_FAIL;
        } else if (IsSubLabel(target->type)) {
            LogError(kp::Lit("go:飛び先が、サブラベルです(%s)"), wanted.c_str());
            return E_FAIL;
        }
    }
    if (!checkOnly) SetFrameLabel(*target);
    return S_OK;
}

HRESULT KestScenario::GosubTo(const char* target, const char* returnLabel, bool checkOnly) {
    // A sub label that calls itself before any page would otherwise grow the stack until the
    // memory runs out. Refused before the caller's frame moves, so the report names the row of
    // the call.
    if (!checkOnly && callStack_.size() >= kCallDepthLimit) {
        LogError("gosub: the call stack is full (%d frames) (%s)", static_cast<int32_t>(kCallDepthLimit),
                 target != nullptr ? target : "");
        // A nested run (a page's macro) that ends so leaves the play going on: no stop of the play.
        if (runDepth_ <= 1) {
            depthReport_ = FramePosition() + KestFormatMessage(": the call stack is full (%d frames)",
                                                               static_cast<int32_t>(kCallDepthLimit));
        }
        return E_OUTOFMEMORY;
    }
    const char* back = returnLabel != nullptr ? returnLabel : "";
    if (FAILED(GoTo(back, checkOnly))) LogError(kp::Lit("gosub:戻り先ラベル設定失敗(%s)"), back);
    const std::string wanted = target != nullptr ? target : "";
    const KestScLabel* label = FindLabel(wanted);
    if (label == nullptr) {
        LogError(kp::Lit("gosub:飛び先ラベルが見つからない(%s)"), wanted.c_str());
        NoteLabelElsewhere(wanted, true);
        return E_FAIL;
    }
    if (!IsSubLabel(label->type)) {
        LogError(kp::Lit("gosub:飛び先ラベルがサブラベルではありません(%s)"), wanted.c_str());
        return E_FAIL;
    }
    if (checkOnly) return S_OK;
    callStack_.emplace_back();
    SyncCurrentFrame();
    SetFrameLabel(*label);
    return S_OK;
}

HRESULT KestScenario::ReturnFrame(bool checkOnly) {
    if (checkOnly || callStack_.empty()) return S_OK;
    callStack_.pop_back();
    SyncCurrentFrame();
    SweepContinualEffects();
    return S_OK;
}

HRESULT KestScenario::ExitRun(const char* code, bool checkOnly) {
    if (checkOnly) return S_OK;
    callStack_.clear();
    currentFrame_ = nullptr;
    if (IKCDBNode* settings = settings_.get()) settings->GetString("exit/code")->Set(code != nullptr ? code : "");
    SweepContinualEffects();
    return S_OK;
}

HRESULT KestScenario::EnterLabel(const char* key, int32_t line) {
    if (callStack_.empty()) {
        callStack_.emplace_back();
        SyncCurrentFrame();
    }
    const KestScLabel* label = FindLabel(key != nullptr ? key : "");
    if (label == nullptr) return E_FAIL;
    SetFrameLabel(*label);
    const int32_t row = FindLabelLineRow(*label, line);
    if (row < 0) return E_FAIL;
    currentFrame_->row = row;
    currentFrame_->line = line;
    return S_OK;
}

int32_t KestScenario::FindLabelLineRow(const KestScLabel& label, int32_t line) const {
    // Line 0 is no script line: an empty %line% cell reads as 0, but it ends a label.
    if (line == 0) return -1;
    const std::shared_ptr<const KestScScriptFile> file = FindFile(label.fileIndex);
    if (file == nullptr) return -1;
    const std::string down = kp::Lit("↓");
    const int32_t rows = file->table->GetRows();
    for (int32_t r = label.startRow; r < rows; ++r) {
        const std::string text = file->Text(KEST_SC_COL_LINE, r);
        if (text == down || KestCsvParseInt(text.c_str()) != line) continue;
        return r;
    }
    return -1;
}

bool KestScenario::IsCallStackEmpty() { return callStack_.empty(); }
HRESULT KestScenario::Go(const char* label) { return GoTo(label, false); }
HRESULT KestScenario::Gosub(const char* label, const char* returnLabel) { return GosubTo(label, returnLabel, false); }
HRESULT KestScenario::Return() { return ReturnFrame(false); }
HRESULT KestScenario::Exit(const char* code) { return ExitRun(code, false); }
HRESULT KestScenario::GoEx(const char* label) { return GoToEx(label, false); }
