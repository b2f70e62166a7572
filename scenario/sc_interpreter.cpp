// KestScenario::ExecSequenceCommand: the command of a command row. The row decoding has put
// the word and its parameters into the current page ("sequence/command", "sequence/param");
// the word, with its capitals lowered, is looked up in the table of words below, which also
// holds the parameter counts and the default of the optional parameters. A word that is not
// in the table goes to the director's ExecCommand, where the game adds its own words; the
// script checker's check mode reports it instead.
#include <string_view>
#include <unordered_map>

#include "core/report.h"
#include "platform/text.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_word_list.h"
#include "scenario/sc_word_param_loss.h"
#include "scenario/sc_words.h"
#include "scenario/sc_written.h"

namespace {

struct WordEntry {
    const char* word;
    int32_t min;
    int32_t max;
    const char* fallback;  // the default of every optional parameter
    KestScWords::Word run;
    bool ownRule;  // the word checks its parameters itself (the comparisons)
};

using W = KestScWords;

const WordEntry kWords[] = {
    {"$go", 1, 1, "", W::Go, false},
    {"$gosub", 2, 2, "", W::Gosub, false},
    {"$return", 0, 0, "", W::Return, false},
    {"$event_return", 0, 0, "", W::EventReturn, false},
    {"$exit", 0, 1, "", W::Exit, false},
    {"$macro", 2, 11, "", W::Macro, false},
    {"$cmp", 3, 3, "", W::Cmp, true},
    {"$and_cmp", 3, 3, "", W::Cmp, true},
    {"$or_cmp", 3, 3, "", W::Cmp, true},
    {"$true", 0, 0, "", W::True, false},
    {"$false", 0, 0, "", W::False, false},
    {"$true_begin", 0, 0, "", W::TrueBegin, false},
    {"$true_end", 0, 0, "", W::BlockEnd, false},
    {"$false_begin", 0, 0, "", W::FalseBegin, false},
    {"$false_end", 0, 0, "", W::BlockEnd, false},
    {"$fset", 2, 2, "", W::Fset, false},
    {"$frand", 2, 2, "", W::Frand, false},
    {"$fadd", 2, 2, "", W::Arithmetic, false},
    {"$fsub", 2, 2, "", W::Arithmetic, false},
    {"$fmul", 2, 2, "", W::Arithmetic, false},
    {"$fdiv", 2, 2, "", W::Arithmetic, false},
    {"$fmod", 2, 2, "", W::Arithmetic, false},
    {"$fcdb_get_local", 2, 2, "", W::CdbGet, false},
    {"$fcdb_get_global", 2, 2, "", W::CdbGet, false},
    {"$fcdb_get_table", 2, 2, "", W::CdbGet, false},
    {"$fcdb_set_local", 2, 2, "", W::CdbSet, false},
    {"$fcdb_set_global", 2, 2, "", W::CdbSet, false},
    {"$fcdb_set_table", 2, 2, "", W::CdbSet, false},
    {"$request_enable", 0, 0, "", W::RequestSwitch, false},
    {"$request_disable", 0, 0, "", W::RequestSwitch, false},
    {"$request", 1, 2, "", W::Request, false},
    {"$request_proc", 0, 0, "", W::RequestProc, false},
    {"$stand", 1, 2, "default", W::Stand, false},
    {"$stand_reset", 0, 0, "", W::StandReset, false},
    {"$menu_begin", 0, 2, "", W::MenuBegin, false},
    {"$menu_item", 3, 4, "1", W::MenuItem, false},
    {"$menu_end", 0, 0, "", W::Nothing, false},
    {"$jump_begin", 0, 0, "", W::JumpBegin, false},
    {"$jump_item", 3, 3, "", W::MenuItem, false},
    {"$jump_end", 0, 0, "", W::Nothing, false},
};

const WordEntry* FindWord(const std::string& lowered) {
    static const std::unordered_map<std::string_view, const WordEntry*> index = [] {
        std::unordered_map<std::string_view, const WordEntry*> map;
        for (const WordEntry& entry : kWords) map.emplace(entry.word, &entry);
        return map;
    }();
    auto it = index.find(lowered);
    return it != index.end() ? it->second : nullptr;
}

}  // namespace

std::string KestScLowerWord(const std::string& word) {
    std::string out = word;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::vector<KestScWordInfo> KestScInterpreterWords() {
    std::vector<KestScWordInfo> words;
    for (const WordEntry& entry : kWords) words.push_back({entry.word, entry.min, entry.max, entry.fallback});
    return words;
}

std::string KestScWords::Cell(KestScenario& player, int32_t column, int32_t offset) {
    const KestScCallFrame* frame = player.currentFrame_;
    if (frame == nullptr || frame->file == nullptr) return std::string();
    return frame->file->Text(column, frame->row + offset);
}

IKCDBDataLong* KestScWords::CmpFlag(KestScenario& player) {
    return player.local_.get() != nullptr ? player.local_->GetLong("flags/%cmp_flag%") : nullptr;
}

int32_t KestScenario::ExecSequenceCommand(bool checkOnly) {
    KestScCall call(*this);
    call.checkOnly = checkOnly;
    call.lineTop = KestScWords::Cell(*this, KEST_SC_COL_LINE, 0) != kp::Lit("↓");
    IKCDBNode* page = pages_.current.get();
    if (IKCDBDataString* word = KestScFindString(page, "sequence/command")) call.written = word->Get();
    if (IKCDBDataStringArray* params = KestScFindStringArray(page, "sequence/param")) {
        for (int32_t i = 0; i < params->GetCount(); ++i) call.params.emplace_back(params->GetAt(i));
    }
    call.given = call.params.size();
    call.lowered = KestScLowerWord(call.written);
    // The row's page cells the word does not read are named with the row, once for the run (a
    // loop passes the row again and again; the cells do not change); the word runs as it is.
    if (!checkOnly && currentFrame_ != nullptr && currentFrame_->file != nullptr &&
        KestFirstTimeInRun("command row cells:" + FramePosition())) {
        const KestScScriptFile& file = *currentFrame_->file;
        const int32_t row = currentFrame_->row;
        const auto cell = [&](int32_t column, std::string& out) {
            if (file.columns[column] < 0) return false;
            out = file.Text(column, row);
            return true;
        };
        // A row whose cells shifted was named at the load with the cell to quote: what the page
        // cells read of the shifted parameters is that finding's, as in the check.
        const bool shifted = KestScFindRowShift(*file.table, row).column != file.table->GetColumnCount(0) - 1;
        if (!shifted) {
            for (const std::string& loss : KestScCommandRowLosses(call.lowered, cell)) LogRowLoss(loss);
        }
    }

    const WordEntry* entry = FindWord(call.lowered);
    if (entry == nullptr) {
        if (checkOnly) {
            LogError(kp::Lit("未定義のシーケンスコマンドかも知れません:%s"), call.written.c_str());
            return KEST_SC_SEQ_CONTINUE;
        }
        IKScDirector* director = director_.get();
        return director != nullptr ? director->ExecCommand(page) : KEST_SC_SEQ_CONTINUE;
    }
    if (!entry->ownRule) {
        const int32_t count = static_cast<int32_t>(call.given);
        if (count > entry->max) {
            LogError(kp::Lit("%s:パラメータの数が多すぎます(%d/%d)"), call.lowered.c_str(), count, entry->max);
            return KEST_SC_SEQ_FAILED;
        }
        if (count < entry->min) {
            LogError(kp::Lit("%s:パラメータの数が不足しています"), call.lowered.c_str());
            return KEST_SC_SEQ_FAILED;
        }
        call.params.resize(static_cast<size_t>(entry->max), entry->fallback);
    }
    // What the word will read otherwise than written is named with the row, each line once for
    // the run; it runs as it is.
    if (!checkOnly) {
        for (const std::string& loss : KestScWordParamLosses(*this, call.lowered, call.params)) {
            LogRowLoss(loss);
        }
    }
    return entry->run(call);
}

void KestScenario::NoteUnknownWord(const std::string& word) {
    const std::string place = FramePrefix();
    if (!unknownWordPlaces_.insert(place + word).second) return;
    const std::string cure = KestScWideSpaceWordNote(word);
    const std::string line =
        place + "unknown command word " + KestScQuoted(word) + ": the row is passed over" + (cure.empty() ? "" : "; " + cure);
    KestSystemLog().Print(line);
    KestTrace().Print(line);
}
