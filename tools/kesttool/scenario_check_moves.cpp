// kesttool scenario check: a wait on a move longer than a minute (see scenario_check_moves.h).
#include "tools/kesttool/scenario_check_moves.h"

#include <algorithm>
#include <map>

#include "core/face_marks.h"
#include "core/report.h"
#include "core/tag.h"
#include "data/csv_read.h"
#include "director/effect_words.h"
#include "director/stand_mng.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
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
int64_t MoveMs(const std::string& pos, const std::string& time) {
    const std::vector<KestStandMovePoint> points = KestReadStandMovePath(pos);
    const auto read = [](const KestStandMovePoint& p) {
        return p.given ? std::make_pair(KestCsvParseInt(p.x.c_str()), KestCsvParseInt(p.y.c_str())) : std::make_pair(0, 0);
    };
    bool still = true;
    for (const KestStandMovePoint& point : points) still = still && read(point) == read(points.front());
    if (still) return 0;
    const int64_t each = std::clamp(KestCsvParseInt(time.c_str()), 0, kLineTimeLimitMs);
    return each * static_cast<int64_t>(points.size() - 1);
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

std::vector<std::string> LongMoveWaitFindings(KestScenario& player) {
    std::vector<std::string> lines;
    for (const auto& entry : player.GetFiles()) {
        const auto& file = entry.second;
        if (file == nullptr || file->table.get() == nullptr || file->columns[KEST_SC_COL_EFFECT] < 0) continue;
        std::map<std::string, LongMove> moving;  // character -> her long move
        KestScForEachCheckedRow(*file, [&](int32_t r, int32_t line, const std::string& seq) {
            if (!seq.empty() && seq[0] == '@') moving.clear();
            if (!seq.empty() && std::string("#@&*$").find(seq[0]) != std::string::npos) return;
            const std::string cell = file->Text(KEST_SC_COL_EFFECT, r);
            std::vector<KestTag> tags;
            // A define mark is the run's to expand; a cell with a format fault does not run.
            if (cell.find("<!") != std::string::npos || FAILED(KestScScanEffectTags(nullptr, cell.c_str(), tags))) return;
            std::vector<std::string> standing;
            for (int32_t n = 0; n < 10; ++n) {
                if (file->columns[KEST_SC_COL_ST_NAME + n] < 0) continue;
                const std::string name = file->Text(KEST_SC_COL_ST_NAME + n, r);
                standing.push_back(KestTrim(name.substr(0, name.find(','))));
            }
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
                    // A character the page does not show holds no wait.
                    if (std::find(standing.begin(), standing.end(), character) == standing.end()) continue;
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

}  // namespace kesttool
