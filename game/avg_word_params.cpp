// The game's own words' parameters read past without use (see avg_word_params.h). The rules
// follow the handlers of AvgDirector::CommandTable and the minigame's song lookup.
#include "game/avg_word_params.h"

#include "data/cdb.h"
#include "data/csv_read.h"
#include "director/page_cell_log.h"
#include "scenario/sc_cdb_find.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_player.h"

namespace {

// A number parameter (empty reads as 0, as the word's own default).
void Number(const std::string& word, const std::vector<std::string>& params, size_t i, const char* name,
            std::vector<std::string>& out) {
    const std::string& value = KestScParamAt(params, i);
    // An empty reading means there is nothing to report, so a cause is added just for text that
    // the number reader objects to.
    const std::string reading = value.empty() ? std::string() : KestScNumberReading(value);
    if (reading.empty()) return;
    out.push_back(word + ": the " + name + " " + KestScQuoted(value) + " " + reading);
}

}  // namespace

// Collects causes in the order of the checks, so one row can yield several. A word matching no
// branch returns the empty list.
std::vector<std::string> AvgWordParamLosses(const std::string& word, const std::vector<std::string>& params,
                                            IKCDBNode* tables) {
    std::vector<std::string> out;
    for (const std::string& param : params) {
        // One define silences the whole row, even its plain parameters: "UP" with a time of "<!x>"
        // yields no cause.
        if (param.find("<!") != std::string::npos) return out;  // a define: the run's to judge
    }
    if (word == "$otherview_begin") {
        Number(word, params, 0, "person", out);
    } else if (word == "$st_L_begin" || word == "$st_L_end") {
        Number(word, params, 0, "time", out);
    } else if (word == "$ef_lancecharge") {
        Number(word, params, 1, "n", out);
    } else if (word == "$ef_sentou") {
        const std::string& direction = KestScParamAt(params, 0);
        // PlayBattlePan compares with the same two strings, so the two places must change
        // together. The match is exact: "lr" and an empty direction are both reported.
        if (direction != "LR" && direction != "RL") {
            out.push_back(word + ": the direction " + KestScQuoted(direction) + " is neither LR nor RL: the word does nothing");
        }
        // Checked even after an unknown direction, so both causes can appear for one row.
        Number(word, params, 1, "time", out);
    } else if (word == "$lg_DetermineRoute") {
        const std::string& mode = KestScParamAt(params, 0);
        if (mode != "max" && mode != "route") {
            out.push_back(word + ": the mode " + KestScQuoted(mode) + " is neither max nor route: %route is set to 0");
        }
    } else if (word == "$on_route_gosub") {
        if (KestScParamAt(params, 5).empty()) out.push_back(word + ": the return label (the sixth parameter) is empty: the word does nothing");
    } else if (word == "$zb_start") {
        Number(word, params, 0, "background", out);
        Number(word, params, 1, "song", out);
        // The number causes found so far are still returned; just the song lookup is left out.
        if (tables == nullptr) return out;
        // The key is built from the parsed number, not the text, so "07" looks for music/7.
        const std::string song = std::to_string(KestCsvParseInt(KestScParamAt(params, 1).c_str()));
        IKCDBNode* entry = tables->FindNode(("music/" + song).c_str());
        // The row must exist and carry both cells; the null test comes first because the other two
        // go through entry.
        if (entry == nullptr || entry->FindString("filename") == nullptr || entry->FindString("score") == nullptr) {
            out.push_back(word + ": the music table (_music) has no song " + song +
                          " with a %score% cell: the minigame ends at once and sets no result");
        }
    }
    return out;
}

void AvgLogWordParamLosses(IKScPlayer* player, IKCDBNode* command) {
    if (command == nullptr) return;
    IKCDBDataString* word = command->FindString("sequence/command");
    if (word == nullptr || word->Get() == nullptr) return;
    std::vector<std::string> params;
    if (IKCDBDataStringArray* list = KestScFindStringArray(command, "sequence/param")) {
        // A null entry becomes an empty string, which keeps later parameters at their own index
        // and avoids building a string from null.
        for (int32_t i = 0; i < list->GetCount(); ++i) params.emplace_back(list->GetAt(i) != nullptr ? list->GetAt(i) : "");
    }
    // Without a player the tables are null, which drops the song lookup while the other checks
    // still run.
    IKCDBNode* tables = player != nullptr ? player->GetTableNode() : nullptr;
    for (const std::string& loss : AvgWordParamLosses(word->Get(), params, tables)) KestDirectorRowLoss(player, loss);
}
