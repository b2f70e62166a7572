// kesttool scenario check: page cells and table rows the game reads past (see
// scenario_check_cells.h).
#include "tools/kesttool/scenario_check_cells.h"
#include "tools/kesttool/scenario_check_stands.h"

#include <map>

#include "core/face_marks.h"
#include "core/report.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "data/stream_mng.h"
#include "director/page_cell_log.h"
#include "director/sc_overlay.h"
#include "game/avg_word_params.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_effect_cell_loss.h"
#include "scenario/sc_lint.h"
#include "scenario/sc_scenario.h"
#include "scenario/sc_word_list.h"
#include "scenario/sc_word_param_loss.h"

namespace kesttool {

namespace {

bool Opens(const std::string& path) { return KestOpenStream(path.c_str()).get() != nullptr; }

// The pictures a page cell names that the tables do not list: an overlay, an event picture's
// postfixed variant.
void PictureFindings(KestScenario& player, const std::string& overlay, const std::string& cg,
                     std::vector<std::string>& causes) {
    const std::string name = KestParseOverlayText(overlay).name;
    if (!name.empty() && name != "#sep" && name != "#mono" && name != "#obi" && !Opens("pic/" + name)) {
        causes.push_back("the %ov% picture " + KestScQuoted(name) + " (pic/" + name +
                         ") does not open: the page shows no overlay");
    }
    const std::vector<std::string> parts = KestSplitCommas(cg.c_str());
    if (parts.size() < 2 || parts[1].empty() || !KestScIsWholeNumber(parts[0])) return;
    IKCDBNode* tables = player.GetTableNode();
    const std::string number = std::to_string(KestCsvParseInt(parts[0].c_str()));
    IKCDBDataString* file = tables != nullptr ? tables->FindString(("cg/" + number + "/filename").c_str()) : nullptr;
    if (file == nullptr) return;  // the report names the number
    std::string picture = file->Get();
    const size_t dot = picture.rfind('.');
    if (dot == std::string::npos) {
        causes.push_back("the %cg% postfix " + KestScQuoted(parts[1]) + " is not used: the _cg file name " +
                         KestScQuoted(picture) + " has no extension");
        return;
    }
    picture.insert(dot, parts[1]);
    if (!Opens("pic/" + picture)) {
        causes.push_back("the %cg% picture pic/" + picture + " (picture " + number + " with the postfix " +
                         KestScQuoted(parts[1]) +
                         ") does not open: the page shows no event picture");
    }
}

// The parameters a command row's word reads otherwise than written: the interpreter's words
// (their database paths only for the tables' data, the one the check holds as a play does),
// and the game's own.
std::vector<std::string> CommandFindings(KestScenario& player, const KestScCommandCell& command) {
    const std::string lowered = KestScLowerWord(command.word);
    // Undeclared operands are the lint's (one finding per read, with its own words).
    std::vector<std::string> causes = KestScWordParamLosses(player, lowered, command.params, false);
    // The report names it for the entries of menus and jump tables, whose rows the checker reads.
    const std::string moved = KestScCommaAfterQuoteLoss(command);
    if (!moved.empty() && lowered != "$menu_item" && lowered != "$jump_item") causes.push_back(moved);
    const size_t pathAt = lowered == "$fcdb_get_table" ? 1 : 0;
    if ((lowered == "$fcdb_get_table" || lowered == "$fcdb_set_table") && pathAt < command.params.size() &&
        command.params[pathAt].find("<!") == std::string::npos) {
        const std::string cause = KestScCdbPathLoss(lowered, command.params[pathAt], player.GetTableNode());
        if (!cause.empty()) causes.push_back(cause);
    }
    for (const std::string& cause : AvgWordParamLosses(command.word, command.params, player.GetTableNode())) {
        causes.push_back(cause);
    }
    return causes;
}

void PageFindings(KestScenario& player, std::vector<std::string>& lines, std::vector<std::string>* warnings) {
    // Named, not a structured binding: the row visitor below captures it, which clang refuses
    // for a binding.
    for (const auto& entry : player.GetFiles()) {
        const auto& file = entry.second;
        if (file == nullptr || file->table.get() == nullptr) continue;
        // The header and the rows as the table reader left them, before any row is read.
        const auto named = [](const std::string& header) { return KestScColumnOf(header) >= 0; };
        for (const KestScTableLoss& loss : KestScHeaderTwice(*file->table, named)) {
            lines.push_back(KestTextForPerson(KestFormatMessage("[%s(0)] ", file->name.c_str()) + loss.what));
        }
        std::map<int32_t, std::string> pastHeader;
        for (const KestScTableLoss& loss : KestScCellsPastHeader(*file->table, true)) pastHeader[loss.row] = loss.what;
        KestScForEachCheckedRow(*file, [&](int32_t r, int32_t line, const std::string& seq) {
            const std::string place = KestFormatMessage("[%s(%d):%d] ", file->name.c_str(), r, line);
            if (const auto past = pastHeader.find(r); past != pastHeader.end() && (seq.empty() || seq[0] != '#')) {
                lines.push_back(KestTextForPerson(place + past->second));
                // Cells that moved into other columns: what those columns read of them is the
                // shift's, which that finding names and cures.
                if (KestScFindRowShift(*file->table, r).column != file->table->GetColumnCount(0) - 1) return;
            }
            const auto cell = [&](int32_t column, std::string& out) {
                if (file->columns[column] < 0) return false;
                out = file->Text(column, r);
                return out.find("<!") == std::string::npos;
            };
            if (!seq.empty() && seq[0] == '$') {
                KestScCommandCell command;
                KestScParseCommandCell(nullptr, seq.c_str(), command);
                for (const std::string& loss : CommandFindings(player, command)) lines.push_back(KestTextForPerson(place + loss));
                for (const std::string& loss : KestScCommandRowLosses(KestScLowerWord(command.word), cell)) {
                    lines.push_back(KestTextForPerson(place + loss));
                }
                return;
            }
            // A page row, as the run tells rows apart: no label, command or comment.
            if (!seq.empty() && std::string("#@&*").find(seq[0]) != std::string::npos) return;
            KestScCellLosses losses = KestScPageCellLosses(cell);
            for (const std::string& loss : KestScPageTextNumberLosses(*file, r)) losses.losses.push_back(loss);
            std::string text;
            if (cell(KEST_SC_COL_PAGEFLAG, text)) {
                for (const std::string& loss : KestPageFlagLosses(text)) losses.losses.push_back(loss);
            }
            std::string overlay;
            if (cell(KEST_SC_COL_OV, overlay)) {
                for (const std::string& loss : KestOverlayLosses(overlay)) losses.losses.push_back(loss);
            } else {
                overlay.clear();
            }
            if (cell(KEST_SC_COL_EFFECT, text)) {
                for (const std::string& loss : KestScEffectCellLosses(text)) losses.losses.push_back(loss);
            }
            std::string cg;
            if (!cell(KEST_SC_COL_CG, cg)) cg.clear();
            PictureFindings(player, overlay, cg, losses.losses);
            for (const std::string& loss : losses.losses) lines.push_back(KestTextForPerson(place + loss));
            if (warnings == nullptr) return;
            for (const std::string& warning : losses.warnings) warnings->push_back(KestTextForPerson(place + warning));
        });
    }
}

// The charts a "_music" row's %score% names (the easy and the hard one, "score/<name>_e.zbs"
// and "_h.zbs", as the minigame opens them): one that does not open plays its song without notes.
void ChartFindings(const KestCsvRead& table, const std::string& path, std::vector<std::string>& lines) {
    const int32_t score = KestScFindColumn(table, "%score%");
    if (score < 0) return;
    for (int32_t r = 1; r < table.GetRows(); ++r) {
        const std::string name = table.GetText(score, r);
        if (name.empty()) continue;
        for (const char* level : {"_e.zbs", "_h.zbs"}) {
            const std::string chart = "score/" + name + level;
            if (Opens(chart)) continue;
            lines.push_back(KestTextForPerson(KestFormatMessage("[%s(%d)] ", path.c_str(), r) + "the chart " + chart +
                                              " does not open: the minigame plays the song without notes"));
        }
    }
}

// The tables are read again, in the form the player read (the table node keeps no rows).
void TableFindings(KestScenario& player, std::vector<std::string>& lines, std::vector<std::string>* warnings) {
    for (const char* name : {"_cg", "_bg", "_stand", "_music", "_event", "_variable", "_define", "_project"}) {
        for (const char* form : {".csv", ".bcs"}) {
            const std::string path = std::string("scenario/") + name + form;
            ref_ptr<IKStream> stream = KestOpenStream(path.c_str());
            KestCsvRead table;
            if (stream.get() == nullptr || !table.LoadStream(stream.get())) continue;
            for (const KestScTableLoss& loss : KestScTableLosses(name, table, player.GetTableNode())) {
                const std::string line = KestTextForPerson(KestFormatMessage("[%s(%d)] ", path.c_str(), loss.row) + loss.what);
                if (!loss.warning) {
                    lines.push_back(line);
                } else if (warnings != nullptr) {
                    warnings->push_back(line);
                }
            }
            if (std::string(name) == "_music") ChartFindings(table, path, lines);
            if (std::string(name) == "_stand") StandFileFindings(player, table, path, lines);
            break;
        }
    }
}

}  // namespace

std::vector<std::string> CellFindings(KestScenario& player, std::vector<std::string>* warnings) {
    std::vector<std::string> lines;
    PageFindings(player, lines, warnings);
    TableFindings(player, lines, warnings);
    return lines;
}

}  // namespace kesttool
