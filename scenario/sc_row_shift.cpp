// Where the cells of a script row begin to shift (see sc_cell_loss.h, KestScFindRowShift): each
// way of reading the row's cut cells back into one is tried, and the one whose cells fit their
// columns best names the cell the writer must quote.
#include <algorithm>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/tag.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_script.h"
#include "scenario/sc_word_list.h"

namespace {

// Past these the row keeps the plain advice (the comma in the last cell): the search tries a
// number of readings that grows with the square of the columns, each as long as the row.
constexpr int32_t kShiftColumnLimit = 64;
constexpr size_t kShiftRowBytes = 8192;

// How a column takes a comma: free text (a name, the text, a column of the writer's own), or a
// cell whose own form holds commas and tells when it was cut (a command word's parameters, the
// effect lines, the number lists of the picture and sound cells).
bool FormedColumn(int32_t kind) {
    return kind == KEST_SC_COL_SEQ || kind == KEST_SC_COL_EFFECT || kind == KEST_SC_COL_MUSIC ||
           kind == KEST_SC_COL_VOICE || kind == KEST_SC_COL_CG || kind == KEST_SC_COL_BG ||
           (kind >= KEST_SC_COL_ST_NAME && kind < KEST_SC_COL_TIME);
}

bool FreeColumn(int32_t kind) {
    return kind < 0 || kind == KEST_SC_COL_TRUENAME || kind == KEST_SC_COL_NAME || kind == KEST_SC_COL_TEXT ||
           kind == KEST_SC_COL_COMMENT;
}

// The cells of a reading that do not fit their columns: a line number that is none, page cells
// on a label or command row, an effect cell its reader stops in, and what the page's cells lose
// or keep unshown (a number that is none, more parts than a list takes, a face's mark).
int32_t Misfits(const std::vector<int32_t>& columnOf, const std::vector<std::string>& cells) {
    const auto cell = [&](int32_t column, std::string& text) {
        const int32_t at = columnOf[static_cast<size_t>(column)];
        if (at < 0) return false;
        text = static_cast<size_t>(at) < cells.size() ? cells[static_cast<size_t>(at)] : std::string();
        return true;
    };
    int32_t misfits = 0;
    std::string text;
    if (cell(KEST_SC_COL_LINE, text)) {
        const std::string line = KestTrim(text);
        if (!line.empty() && line != kp::Lit("↓") && !KestScIsWholeNumber(line)) ++misfits;
    }
    std::string seq;
    if (cell(KEST_SC_COL_SEQ, seq)) seq = KestTrim(seq);
    if (!seq.empty() && seq[0] == '#') return misfits;  // a comment reads nothing of its row
    if (!seq.empty() && std::string("$@*&").find(seq[0]) != std::string::npos) {
        const std::string word = seq[0] == '$' ? KestScLowerWord(seq.substr(0, seq.find_first_of(" \t"))) : "";
        if (!KestScCommandRowLosses(word, cell).empty()) ++misfits;
        return misfits;
    }
    if (cell(KEST_SC_COL_EFFECT, text) && !KestTrim(text).empty()) {
        std::vector<KestTag> tags;
        if (FAILED(KestScScanEffectTags(nullptr, text.c_str(), tags))) ++misfits;
    }
    // A character or a cloth written as a number is a number cut off the list before it, a
    // second comma cells taken in from the columns after it; a face's mark, which nothing draws,
    // is a number cut off the place after it.
    for (int32_t n = 0; n < 10; ++n) {
        if (!cell(KEST_SC_COL_ST_NAME + n, text)) continue;
        const size_t comma = text.find(',');
        const std::string cloth = comma == std::string::npos ? std::string() : KestTrim(text.substr(comma + 1));
        if (KestScIsWholeNumber(text.substr(0, comma)) || KestScIsWholeNumber(cloth) ||
            cloth.find(',') != std::string::npos) {
            ++misfits;
        }
    }
    const KestScCellLosses losses = KestScPageCellLosses(cell);
    return misfits + static_cast<int32_t>(losses.losses.size() + losses.warnings.size());
}

// The cells of the reading that joins `joined` cells after `at` into the cell at `at`.
std::vector<std::string> Joined(const std::vector<std::string>& written, int32_t at, int32_t joined) {
    std::vector<std::string> cells(written.begin(), written.begin() + at);
    std::string one = written[static_cast<size_t>(at)];
    for (int32_t k = 1; k <= joined; ++k) one += "," + written[static_cast<size_t>(at + k)];
    cells.push_back(one);
    cells.insert(cells.end(), written.begin() + at + joined + 1, written.end());
    return cells;
}

// A row no longer than its header whose %seq% cell holds a command word of the interpreter with
// fewer parameters than it takes, while the cells after it hold the rest: an unquoted comma cut
// the parameters off into the page cells (which a command row does not read). The reading that
// gives the word its parameters and leaves the fewest misfits (the fewest cells joined among
// equals) names the cut; none when no reading fits better than the row as written, so a word
// written short on a row of its own stays the word's own finding.
KestScRowShift ShortCommandShift(const std::vector<std::string>& written, const std::vector<int32_t>& columnOf,
                                 KestScRowShift plain) {
    const int32_t at = columnOf[KEST_SC_COL_SEQ];
    const int32_t count = static_cast<int32_t>(written.size());
    if (at < 0 || at + 1 >= count) return plain;
    KestScCommandCell command;
    if (KestScParseCommandCell(nullptr, KestTrim(written[static_cast<size_t>(at)]).c_str(), command) != S_OK) {
        return plain;
    }
    const std::string word = KestScLowerWord(command.word);
    static const std::vector<KestScWordInfo> words = KestScInterpreterWords();  // every command row of a load asks
    const auto info = std::find_if(words.begin(), words.end(), [&](const KestScWordInfo& w) { return w.word == word; });
    if (info == words.end() || static_cast<int32_t>(command.params.size()) >= info->min) return plain;
    int32_t fewest = Misfits(columnOf, written);
    KestScRowShift best = plain;
    for (int32_t joined = 1; at + joined < count; ++joined) {
        // The last cell taken in holds a parameter: empty cells are the row's own padding.
        if (KestTrim(written[static_cast<size_t>(at + joined)]).empty()) continue;
        const std::vector<std::string> cells = Joined(written, at, joined);
        KestScCommandCell whole;
        if (KestScParseCommandCell(nullptr, KestTrim(cells[static_cast<size_t>(at)]).c_str(), whole) != S_OK) continue;
        const int32_t given = static_cast<int32_t>(whole.params.size());
        if (given < info->min || given > info->max) continue;
        const int32_t misfits = Misfits(columnOf, cells);
        if (misfits >= fewest) continue;
        fewest = misfits;
        best = {at, joined};
    }
    return best;
}

}  // namespace

KestScRowShift KestScFindRowShift(const KestCsvRead& t, int32_t row) {
    const int32_t columns = t.GetColumnCount(0);
    const int32_t count = t.GetColumnCount(row);
    KestScRowShift plain;
    plain.column = columns - 1;
    plain.joined = std::max(count - columns, 0);
    if (columns <= 0 || count <= 0 || columns > kShiftColumnLimit) return plain;
    std::vector<std::string> written;
    size_t bytes = 0;
    for (int32_t c = 0; c < count; ++c) {
        written.push_back(t.GetWrittenText(c, row));
        bytes += written.back().size() + 1;
    }
    if (bytes > kShiftRowBytes) return plain;
    std::vector<int32_t> kinds;
    std::vector<int32_t> columnOf(KEST_SC_COL_COUNT, -1);  // the later cell of a name given twice
    for (int32_t c = 0; c < columns; ++c) {
        kinds.push_back(KestScColumnOf(t.GetText(c, 0)));
        if (kinds.back() >= 0) columnOf[static_cast<size_t>(kinds.back())] = c;
    }
    if (count <= columns) return ShortCommandShift(written, columnOf, plain);
    // Each reading joins the cells from `at` on, `joined` commas of them, back into one; one
    // that leaves fewer cells than the header reads the missing ones as empty, as the row does.
    struct Reading {
        int32_t at;
        int32_t joined;
        int32_t misfits;
    };
    std::vector<Reading> readings;
    for (int32_t at = 0; at < columns; ++at) {
        for (int32_t joined = count - columns; at + joined < count; ++joined) {
            readings.push_back({at, joined, Misfits(columnOf, Joined(written, at, joined))});
        }
    }
    int32_t fewest = readings.front().misfits;
    for (const Reading& r : readings) fewest = std::min(fewest, r.misfits);
    // Among the readings that fit best: the first cell whose own form was cut (a command word, an
    // effect line, a number list); else the last free text, as a comma in a name cannot be told
    // from one in the text after it; else the plain advice.
    const Reading* formed = nullptr;
    const Reading* free = nullptr;
    for (const Reading& r : readings) {
        if (r.misfits != fewest) continue;
        const int32_t kind = kinds[static_cast<size_t>(r.at)];
        const std::string cut = KestTrim(written[static_cast<size_t>(r.at)]);
        // A command row's word or an effect line proves itself; an empty cell cut at a comma is
        // a comma written at its start, which reads as a list of its own.
        if (formed == nullptr && FormedColumn(kind) && !cut.empty() &&
            (kind != KEST_SC_COL_SEQ || cut[0] == '$')) {
            formed = &r;
        }
        if (FreeColumn(kind) && (free == nullptr || free->at < r.at)) free = &r;
    }
    const Reading* chosen = formed != nullptr ? formed : free;
    if (chosen == nullptr) return plain;
    return {chosen->at, chosen->joined};
}
