// kesttool scenario check: a wait on a move longer than a minute, and the staging lines that do
// nothing (see scenario_check_moves.h).
#include "tools/kesttool/scenario_check_moves.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "core/face_marks.h"
#include "core/report.h"
#include "core/tag.h"
#include "data/csv_read.h"
#include "director/effect_words.h"
#include "director/stand_mng.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_effect_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"

namespace kesttool {

namespace {

// Past this a wait on a move is no staging a reader sits through: the page stands still.
constexpr int64_t kLongMoveMs = 60000;
// The longest time a line gives (the bound of every duration a script gives).
constexpr int32_t kLineTimeLimitMs = 3600000;

struct LongMove {
    std::string place;  // "<file>(<row>)" of the st_move line
    std::string pos;    // its path as written
    int64_t ms = 0;     // its whole time
};

std::string Param(const KestTag& tag, const char* name) {
    const auto found = tag.params.find(name);
    if (found != tag.params.end()) return found->second;
    // Else the table's default, as the line reads it.
    const KestEffectWord* rule = KestFindEffectWord(tag.word.c_str());
    if (rule == nullptr) return std::string();
    for (const KestEffectParam& param : rule->params) {
        if (param.name != nullptr && std::string(param.name) == name && param.def != nullptr) return param.def;
    }
    return std::string();
}

// The whole time of a moving st_move as AddMove reads it (its time for each step of its path),
// or 0 for a hold (every point at one place), which nothing waits on.
// A time not written takes the word's default, as the director's table gives it.
int64_t MoveMs(const std::string& pos, const std::string& time) {
    if (KestStandMovePathIsHold(pos)) return 0;
    std::string given = time;
    if (given.empty()) {
        if (const KestEffectWord* word = KestFindEffectWord("st_move")) {
            for (const KestEffectParam& param : word->params) {
                if (param.name != nullptr && std::string(param.name) == "time" && param.def != nullptr) given = param.def;
            }
        }
    }
    const int64_t each = std::clamp(KestCsvParseInt(given.c_str()), 0, kLineTimeLimitMs);
    return each * static_cast<int64_t>(KestReadStandMovePath(pos).size() - 1);
}

// The lines of a page's %effect% cell, or none when the run is to judge them: a define mark is
// the run's to expand, and a cell with a format fault does not run.
bool CellLines(const KestScScriptFile& file, int32_t r, std::vector<KestTag>& tags) {
    const std::string cell = file.Text(KEST_SC_COL_EFFECT, r);
    return cell.find("<!") == std::string::npos && SUCCEEDED(KestScScanEffectTags(nullptr, cell.c_str(), tags));
}

// The characters a page row names, one per %stN_name% cell, as the page reads the cell's first
// part.
std::vector<std::string> PageNames(const KestScScriptFile& file, int32_t r) {
    std::vector<std::string> names;
    for (int32_t n = 0; n < 10; ++n) {
        if (file.columns[KEST_SC_COL_ST_NAME + n] < 0) continue;
        const std::string name = file.Text(KEST_SC_COL_ST_NAME + n, r);
        names.push_back(KestTrim(name.substr(0, name.find(','))));
    }
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The hold at the path's first point, as the cure writes it.
std::string HoldAtFirst(const std::string& pos) {
    const std::vector<KestStandMovePoint> points = KestReadStandMovePath(pos);
    const std::string point = points.empty() || !points.front().given
                                  ? std::string("0,0")
                                  : KestTrim(points.front().x) + "," + KestTrim(points.front().y);
    return point + "|" + point;
}

std::string Minutes(int64_t ms) {
    return ms % 60000 == 0 ? std::to_string(ms / 60000) + (ms == 60000 ? " minute" : " minutes")
                           : std::to_string(ms / 1000) + " seconds";
}

}  // namespace

std::vector<std::string> LongMoveWaitFindings(KestScenario& player, const std::set<std::string>& passedOver) {
    std::vector<std::string> lines;
    for (const auto& entry : player.GetFiles()) {
        const auto& file = entry.second;
        if (file == nullptr || file->table.get() == nullptr || file->columns[KEST_SC_COL_EFFECT] < 0) continue;
        std::map<std::string, LongMove> moving;  // character -> her long move
        KestScForEachCheckedRow(*file, [&](int32_t r, int32_t line, const std::string& seq) {
            if (!seq.empty() && seq[0] == '@') moving.clear();
            if (!seq.empty() && std::string("#@&*$").find(seq[0]) != std::string::npos) return;
            std::vector<KestTag> tags;
            if (!CellLines(*file, r, tags)) return;
            const std::vector<std::string> standing = PageNames(*file, r);
            const std::string place = KestFormatMessage("%s(%d)", file->name.c_str(), r);
            for (const KestTag& tag : tags) {
                if (tag.word == "st_move") {
                    const std::string character = Param(tag, "char");
                    const std::string pos = Param(tag, "pos");
                    const int64_t ms = MoveMs(pos, Param(tag, "time"));
                    // Her next st_move replaces her move, a hold or a short move alike.
                    if (ms > kLongMoveMs) {
                        moving[character] = {place, pos, ms};
                    } else {
                        moving.erase(character);
                    }
                    continue;
                }
                if (tag.word != "wait_st_move") continue;
                for (const auto& [character, move] : moving) {
                    // A character the page does not show holds no wait; nor does one the page
                    // brings on (her walk starts after the lines).
                    if (!Has(standing, character) || passedOver.count(place + "\t" + character) != 0) continue;
                    lines.push_back(KestTextForPerson(
                        KestFormatMessage("[%s(%d):%d] ", file->name.c_str(), r, line) + "<wait_st_move> waits on " +
                        KestScQuoted(character) + "'s move of " + std::to_string(move.ms) + " ms (" + Minutes(move.ms) +
                        ") from " + move.place + " (pos=" + KestScQuoted(move.pos) +
                        "): the page waits that long and no click or key ends it; to keep her in place, a hold has all "
                        "its points at one place (pos='" + HoldAtFirst(move.pos) + "'), and nothing waits on a hold"));
                }
                moving.clear();  // waited for: the wait's finding names each once
            }
        });
    }
    return lines;
}

std::vector<std::string> StagingFindings(KestScenario& player, std::set<std::string>* passedOver) {
    std::vector<std::string> lines;
    const std::string down = kp::Lit("↓");
    IKCDBNode* tables = player.GetTableNode();
    for (const auto& entry : player.GetFiles()) {
        const auto& file = entry.second;
        if (file == nullptr || file->table.get() == nullptr || file->columns[KEST_SC_COL_EFFECT] < 0) continue;
        bool stands = false;
        for (int32_t n = 0; n < 10; ++n) stands = stands || file->columns[KEST_SC_COL_ST_NAME + n] >= 0;
        if (!stands) continue;
        // The characters on the stage when a page's lines run, known only when the row before is
        // a page the run always comes from: a label, a command, a continued line or an empty
        // %line% cell may bring the run from elsewhere.
        std::optional<std::vector<std::string>> before;
        // Characters given a walk in the label: one the pages left out may still be walking off
        // the stage, which only the run's time tells.
        std::set<std::string> walked;
        KestScForEachCheckedRow(*file, [&](int32_t r, int32_t line, const std::string& seq) {
            const std::string trimmed = KestTrim(seq);
            if (!trimmed.empty() && trimmed[0] == '@') walked.clear();
            const std::string lineCell = file->Text(KEST_SC_COL_LINE, r);
            if (!trimmed.empty() && trimmed[0] == '#' && !lineCell.empty()) return;  // passed over
            const std::optional<std::vector<std::string>> stage = std::move(before);
            before.reset();
            if (!trimmed.empty() || lineCell.empty()) return;
            const std::vector<std::string> names = PageNames(*file, r);
            std::vector<KestTag> tags;
            bool defined = true;  // a define mark in a name is the run's to expand
            for (const std::string& name : names) defined = defined && name.find("<!") == std::string::npos;
            if (!defined || !CellLines(*file, r, tags)) return;
            const std::string place = KestFormatMessage("[%s(%d):%d] ", file->name.c_str(), r, line);
            std::map<std::string, std::pair<std::string, int64_t>> entering;  // her walk written before a wait
            std::set<std::string> walking;
            for (const KestTag& tag : tags) {
                if (tag.word == "wait_st_move") {
                    for (const auto& [character, walk] : entering) {
                        lines.push_back(KestTextForPerson(place + KestScEnteringWaitLoss(character, walk.first, walk.second)));
                        if (passedOver != nullptr) {
                            passedOver->insert(KestFormatMessage("%s(%d)", file->name.c_str(), r) + "\t" + character);
                        }
                    }
                    entering.clear();  // named once, at the first wait that passes it over
                    continue;
                }
                if (tag.word != "st_move") continue;
                const std::string character = Param(tag, "char");
                // One the tables lack is named by the line's own check, as the log leaves it.
                if (character.empty() || character.find("<!") != std::string::npos ||
                    tables == nullptr || tables->FindString(("stand/" + character + "/stx").c_str()) == nullptr) {
                    continue;
                }
                const std::string pos = Param(tag, "pos");
                if (KestStandMovePathIsHold(pos)) {
                    if (!Has(names, character)) lines.push_back(KestTextForPerson(place + KestScLeftOutHoldLoss(character)));
                    continue;
                }
                walking.insert(character);
                // Whether she stands when the line runs.
                if (!stage || Has(*stage, character) || walked.count(character) != 0) continue;
                if (!Has(names, character)) {
                    lines.push_back(KestTextForPerson(place + KestScAbsentCharacterLoss(tag.word, character)));
                    continue;
                }
                const int64_t ms = MoveMs(pos, Param(tag, "time"));
                if (ms > 0) entering[character] = {pos, ms};
            }
            walked.insert(walking.begin(), walking.end());
            if (lineCell != down) before = names;
        });
    }
    return lines;
}

}  // namespace kesttool

