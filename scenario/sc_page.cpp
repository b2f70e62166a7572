// The page node: the roll-over of the page set to a new page, and BuildPage, which fills a
// page from the current row of a script: the planes (background, event picture, standing
// pictures, overlap), the effect lines, music, page flag, text, names, voice and comment, and
// where the page stands in the script. Every cell passes through the define expansion first.
#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "core/page_text.h"
#include "core/report.h"
#include "core/tag.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_effect_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"

namespace {

int32_t Number(const std::string& text) { return KestCsvParseInt(text.c_str()); }

std::string FindText(IKCDBNode* node, const std::string& path) {
    IKCDBData* value = node->GetData(path.c_str());
    return value != nullptr && value->GetType() == KEST_CDB_STRING ? static_cast<IKCDBDataString*>(value)->Get()
                                                                   : std::string();
}

int32_t FindLong(IKCDBNode* node, const std::string& path) {
    IKCDBData* value = node->GetData(path.c_str());
    return value != nullptr && value->GetType() == KEST_CDB_LONG ? static_cast<IKCDBDataLong*>(value)->Get() : 0;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A stand cell "first,second": the text before the first comma, and the first blank-delimited
// word after it. A comma is never a trail byte, so the split keeps double-byte characters whole.
struct CellPair {
    std::string first;
    std::string second;
    bool comma = false;
};

CellPair SplitPair(const std::string& cell) {
    CellPair out;
    const size_t comma = cell.find(',');
    out.first = cell.substr(0, comma);
    if (comma == std::string::npos) return out;
    out.comma = true;
    size_t start = comma + 1;
    while (start < cell.size() && IsBlank(cell[start])) ++start;
    size_t end = start;
    while (end < cell.size() && !IsBlank(cell[end])) ++end;
    out.second = cell.substr(start, end - start);
    return out;
}

// The part of a comma list, or the empty text past its end.
const std::string& Part(const std::vector<std::string>& parts, size_t i) {
    static const std::string empty;
    return i < parts.size() ? parts[i] : empty;
}

void SetPair(IKCDBDataLongArray* array, int32_t a, int32_t b) {
    array->SetAt(a, 0);
    array->SetAt(b, 1);
}

}  // namespace

HRESULT KestScPageSet::NextPage() {
    IKCDBNode* page = current.get();
    if (page == nullptr) return E_FAIL;
    if (previous.get() == nullptr) previous = KestCreateCDBNode();
    if (previous.get() != nullptr) previous->CopyFrom(page);
    for (const char* path : {"info", "sequence", "effect/line", "text", "page_setting", "plane/cg"}) page->DeleteNode(path);
    IKCDBNode* stands = page->CreateNode("plane/stand");
    page->CreateNode("plane/last_stand")->CopyFrom(stands);
    page->DeleteNode("plane/stand");
    page->DeleteNode("plane/overlap");
    if (defaults.get() != nullptr) page->CreateNode("page_setting")->CopyFrom(defaults.get());
    return S_OK;
}

HRESULT KestScenario::BuildPage(IKCDBNode* source, IKCDBNode* target) {
    if (target == nullptr) return E_FAIL;
    if (source != nullptr && source != target) target->CopyFrom(source);
    IKCDBNode* plane = target->CreateNode("plane");
    const KestScCallFrame* frame = currentFrame_;
    const KestScScriptFile* file = frame != nullptr ? frame->file.get() : nullptr;
    // The expanded cell of a column, or false when the file's header lacks the column. Each
    // cell is expanded once: the loss rules below read the same cells the page reads.
    std::map<int32_t, std::string> expanded;
    // The define marks the tables do not have: the text shows the error mark, and the log names
    // each mark once with the page's row, as the page's other losses are named.
    std::vector<std::string> missing;
    auto cell = [&](int32_t column, std::string& out) {
        if (file == nullptr || file->columns[column] < 0) return false;
        auto [at, fresh] = expanded.try_emplace(column);
        if (fresh) at->second = ExpandDefines(file->Text(column, frame->row).c_str(), &missing);
        out = at->second;
        return true;
    };
    std::string text;
    // What the cells give that the page reads past is named with the row; the page reads them
    // as it always did.
    const KestScCellLosses losses = KestScPageCellLosses(cell);
    for (const std::string& loss : losses.losses) LogRowLoss(loss);
    for (const std::string& kept : losses.warnings) LogRowLoss(kept);
    for (const std::string& held : losses.held) LogRowLoss(held);
    // A text the table reader typed as a number shows the number's text, not the one written.
    if (file != nullptr) {
        for (const std::string& loss : KestScPageTextNumberLosses(*file, frame->row)) LogRowLoss(loss);
    }

    if (cell(KEST_SC_COL_BG, text) && !text.empty()) {
        plane->GetLong("bg/no")->Set(Number(text));
        SetPair(plane->GetLongArray("bg/plane_info/pos"), 0, 0);
        SetPair(plane->GetLongArray("bg/plane_info/zoom"), 4096, 4096);
        plane->GetLong("bg/plane_info/alpha")->Set(255);
    }
    if (cell(KEST_SC_COL_CG, text)) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        if (!Part(parts, 0).empty()) plane->GetLong("cg/no")->Set(Number(parts[0]));
        if (!Part(parts, 1).empty()) plane->GetString("cg/view_postfix")->Set(parts[1].c_str());
    }

    const std::string down = kp::Lit("↓");
    for (int32_t n = 0; n < 10; ++n) {
        std::string nameCell;
        if (!cell(KEST_SC_COL_ST_NAME + n, nameCell)) continue;
        const std::string slot = std::to_string(n);
        IKCDBNode* stand = plane->CreateNode(("stand/" + slot).c_str());
        if (nameCell.empty()) continue;
        CellPair name = SplitPair(nameCell);
        stand->GetString("name")->Set(name.first.c_str());
        std::string faceCell;
        cell(KEST_SC_COL_ST_FACE + n, faceCell);
        const CellPair face = SplitPair(faceCell);
        if (!face.first.empty()) {
            if (face.first == down) {
                const std::string last = "plane/last_stand/" + slot + "/";
                if (FindText(target, last + "name") == name.first) {
                    stand->GetLong("face")->Set(FindLong(target, last + "face"));
                    stand->GetLong("manpu")->Set(FindLong(target, last + "manpu"));
                } else {
                    // "Keep the face" of somebody who was not there: the slot stays empty.
                    LogRowLoss(KestScKeptFaceLoss(n, name.first));
                    stand->GetString("name")->Set("");
                    name = CellPair();
                }
            } else {
                stand->GetLong("face")->Set(Number(face.first));
                stand->GetLong("manpu")->Set(face.comma ? Number(face.second) : 0);
            }
        }
        std::string cloth;
        if (!name.first.empty()) {
            const std::string clothPath = "cloth_info/" + name.first;
            if (!name.second.empty()) target->GetString(clothPath.c_str())->Set(name.second.c_str());
            cloth = FindText(target, clothPath);
        }
        stand->GetString("cloth")->Set(cloth.empty() ? "default" : cloth.c_str());
        std::string posCell;
        cell(KEST_SC_COL_ST_POS + n, posCell);
        const std::vector<std::string> pos = KestSplitCommas(posCell.c_str());
        SetPair(stand->GetLongArray("plane_info/pos"), Number(Part(pos, 0)), Number(Part(pos, 1)));
        stand->GetLong("plane_info/alpha")->Set(Part(pos, 2).empty() ? 255 : Number(Part(pos, 2)));
    }

    if (cell(KEST_SC_COL_OV, text) && !text.empty()) plane->GetString("overlap/name")->Set(text.c_str());

    if (cell(KEST_SC_COL_EFFECT, text)) {
        for (const std::string& loss : KestScEffectCellLosses(text)) LogRowLoss(loss);
        std::vector<KestTag> tags;
        if (SUCCEEDED(KestScScanEffectTags(this, text.c_str(), tags)) && !tags.empty()) {
            IKCDBDataLong* count = target->GetLong("effect/setting/uid_count");
            const int32_t first = count->Get();
            const std::string owner = frame != nullptr ? frame->label.owner : std::string();
            for (size_t k = 0; k < tags.size(); ++k) {
                IKCDBNode* line = target->CreateNode(("effect/line/" + std::to_string(k)).c_str());
                line->GetLong("uid")->Set(first + static_cast<int32_t>(k));
                line->GetString("command")->Set(tags[k].word.c_str());
                IKCDBNode* params = line->CreateNode("param");
                for (const auto& [key, value] : tags[k].params) params->GetString(key.c_str())->Set(value.c_str());
                line->GetString("sys/label")->Set(owner.c_str());
                line->GetLong("sys/lifetime")->Set(0);
                line->GetLong("sys/stack_level")->Set(static_cast<int32_t>(callStack_.size()));
                line->GetLong("sys/exec_count")->Set(runDepth_);
            }
            count->Set(first + static_cast<int32_t>(tags.size()));
        }
    }

    if (cell(KEST_SC_COL_MUSIC, text)) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        int32_t volume = FindLong(target, "music/volume");
        if (!Part(parts, 0).empty()) {
            target->GetLong("music/no")->Set(Number(parts[0]));
            volume = 0;
        }
        if (!Part(parts, 1).empty()) volume = Number(parts[1]);
        target->GetLong("music/volume")->Set(volume);
        target->GetLong("music/from")->Set(Part(parts, 2).empty() ? 0 : Number(parts[2]));
    }

    if (cell(KEST_SC_COL_PAGEFLAG, text)) target->GetString("page_setting/page_skip/pageflag")->Set(text.c_str());
    if (file != nullptr && file->columns[KEST_SC_COL_TEXT] >= 0) {
        // The text is expanded (which trims it first), then cut, so that blanks around the text
        // never push real characters past the bound. The expansion itself stops at the bound:
        // what the page costs (the node, the copies into the previous page and the history,
        // the director's reading of it) follows the bound, not its define marks. Reported
        // once, with the row.
        bool stopped = false;
        text = ExpandDefines(file->Text(KEST_SC_COL_TEXT, frame->row).c_str(), KEST_PAGE_TEXT_LIMIT, stopped, &missing);
        if (KestCutText(text, KEST_PAGE_TEXT_LIMIT) || stopped) ReportCut(KestPageTextCutMessage());
        target->GetString("text/text")->Set(text.c_str());
    }
    // The names are bounded as the text is: the name plate draws the name, the true name picks
    // the window's style; a name past the bound is one report for the page.
    bool nameCut = false;
    for (const auto& [column, path] : {std::pair<int32_t, const char*>{KEST_SC_COL_NAME, "text/name"},
                                       std::pair<int32_t, const char*>{KEST_SC_COL_TRUENAME, "text/true_name"}}) {
        if (file == nullptr || file->columns[column] < 0) continue;
        bool stopped = false;
        text = ExpandDefines(file->Text(column, frame->row).c_str(), KEST_LABEL_TEXT_LIMIT, stopped, &missing);
        if (KestCutText(text, KEST_LABEL_TEXT_LIMIT) || stopped) nameCut = true;
        target->GetString(path)->Set(text.c_str());
    }
    if (nameCut) ReportCut(KestLabelCutMessage("名前"));
    if (cell(KEST_SC_COL_VOICE, text)) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        if (!Part(parts, 0).empty()) target->GetString("text/voice")->Set(parts[0].c_str());
        if (!Part(parts, 1).empty()) target->GetLong("page_setting/voice_setting/volume")->Set(Number(parts[1]));
    }
    if (cell(KEST_SC_COL_COMMENT, text)) target->GetString("text/comment")->Set(text.c_str());
    std::sort(missing.begin(), missing.end());
    missing.erase(std::unique(missing.begin(), missing.end()), missing.end());
    for (const std::string& name : missing) {
        LogRowLoss(KestScMissingDefineLoss(name));
    }

    target->GetString("exec_ptr/label")->Set(frame != nullptr ? frame->label.key.c_str() : "");
    target->GetLong("exec_ptr/lineno")->Set(frame != nullptr ? frame->line : 0);
    return S_OK;
}
