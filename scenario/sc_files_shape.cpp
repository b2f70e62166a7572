// What a table's rows and cells lose before any reader looks at them (see sc_cell_loss.h): the
// table reader makes a row of every cell a line holds and types every cell, and the script and
// table loaders then read only the columns their header names. Cells past the header, a column
// named twice and a text the reader typed as a number are named here, for the game's log (at
// load, or with the page's row) and for `kesttool scenario check` alike.
#include <map>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_cell_loss.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"

namespace {

// A cell as a spreadsheet writes it when it holds a comma or a quote: in double quotes, each
// quote inside doubled.
std::string CsvQuoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        out += c;
        if (c == '"') out += '"';
    }
    return out + "\"";
}

}  // namespace

std::vector<KestScTableLoss> KestScCellsPastHeader(const KestCsvRead& t, bool script) {
    std::vector<KestScTableLoss> out;
    const int32_t columns = t.GetColumnCount(0);
    if (columns <= 0) return out;
    const auto nameOf = [&](int32_t column) {
        const std::string header = t.GetText(column, 0);
        return header.empty() ? std::string(column == columns - 1 ? "last" : "unnamed") : header;
    };
    const std::string lastName = nameOf(columns - 1);
    for (int32_t r = 1; r < t.GetRows(); ++r) {
        const int32_t count = t.GetColumnCount(r);
        // A row no longer than the header loses no cell, but a command word's parameters cut
        // off into the page cells are shifted all the same (KestScFindRowShift).
        if (count <= columns && !script) continue;
        KestScRowShift shift;
        shift.column = columns - 1;
        shift.joined = count - columns;
        if (script) shift = KestScFindRowShift(t, r);
        if (count <= columns && (shift.column == columns - 1 || shift.joined <= 0)) continue;
        // The cell as written, with the commas that cut it: the cure quotes it whole.
        std::string whole = t.GetWrittenText(shift.column, r);
        for (int32_t k = 1; k <= shift.joined; ++k) whole += "," + t.GetWrittenText(shift.column + k, r);
        const std::string cure = "; write that cell in double quotes: " + CsvQuoted(whole);
        // What the row wrote past the last column, commas included: a text that ends in a comma
        // leaves only empty cells there, and loses the comma all the same.
        std::string past;
        for (int32_t c = columns; c < count; ++c) past += "," + t.GetWrittenText(c, r);
        std::string cells = past.empty() ? past : past.substr(1);
        while (!cells.empty() && cells.back() == ',') cells.pop_back();
        const std::string head =
            count > columns ? KestFormatMessage("the row has %d cells where the header has %d columns: ", count, columns)
                            : std::string();
        if (shift.column != columns - 1) {
            const std::string name = nameOf(shift.column);
            const std::string moved = shift.joined == 1 ? std::string("one column")
                                                        : KestFormatMessage("%d columns", shift.joined);
            out.push_back({r, head + "an unquoted comma in the " + name + " cell's text ends the cell there, so the " +
                                  name + " cell reads " + KestScQuoted(t.GetWrittenText(shift.column, r)) +
                                  " and each cell after it is read " + moved + " further right" +
                                  (cells.empty() ? std::string()
                                                 : " (" + KestScQuoted(cells) + " past the " + lastName +
                                                       " cell is read by nothing)") +
                                  cure});
            continue;
        }
        if (cells.empty()) {
            out.push_back({r, head + "the comma after the " + lastName + " cell " + KestScQuoted(t.GetWrittenText(columns - 1, r)) +
                                  " is read by nothing (an unquoted comma ends the cell there)" + cure +
                                  ", or delete the comma"});
            continue;
        }
        out.push_back({r, head + KestScQuoted(cells) + " past the " + lastName +
                              " cell is read by nothing (an unquoted comma in the " + lastName +
                              " cell's text ends the cell there)" + cure});
    }
    return out;
}

std::vector<KestScTableLoss> KestScHeaderTwice(const KestCsvRead& t,
                                               const std::function<bool(const std::string& header)>& named) {
    std::vector<KestScTableLoss> out;
    std::map<std::string, int32_t> first;  // folded name -> its first cell
    for (int32_t c = 0; c < t.GetColumnCount(0); ++c) {
        const std::string header = t.GetText(c, 0);
        if (header.empty() || !named(header)) continue;
        std::string folded = header;
        for (char& ch : folded) ch = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch;
        const auto [at, fresh] = first.emplace(folded, c);
        if (fresh) continue;
        out.push_back({0, KestFormatMessage("the header names %s twice (cells %d and %d, from 1): the game reads the "
                                            "later column only, and the cells under the earlier are not read",
                                            header.c_str(), at->second + 1, c + 1)});
    }
    return out;
}

std::string KestScNumberShapedText(const KestCsvRead& t, int32_t column, int32_t row, const std::string& cell,
                                   const char* shows) {
    const int32_t type = t.GetType(column, row);
    if (type != KestCsvCell::kInt && type != KestCsvCell::kReal) return std::string();
    const std::string written = t.GetWrittenText(column, row);
    const std::string read = t.GetText(column, row);
    if (written == read) return std::string();
    return cell + " " + written + " is read as the number " + read + ": " + shows + " " + KestScQuoted(read) +
           "; write \\" + written + " to show " + written +
           " (a backslash shows the character after it as it is, and makes the cell a text)";
}

std::string KestScCommaAfterQuoteLoss(const KestScCommandCell& cell) {
    if (cell.emptyAfterQuote.empty()) return std::string();
    std::string read;
    for (const std::string& param : cell.params) read += (read.empty() ? "" : ", ") + KestScQuoted(param);
    const size_t at = cell.emptyAfterQuote.front();
    return cell.word + ": a comma right after the closing quote of " + KestScQuoted(KestScParamAt(cell.params, at - 1)) +
           " makes an empty parameter, so the row reads " + read + " and every parameter after it moves one place on; "
           "put a blank in place of that comma";
}

std::string KestScEntryIdTwiceLoss(const std::string& word, int32_t id, int32_t firstRow, int32_t row) {
    // A jump table is no menu a player sees: %jump% picks its entry by id, and only the debug
    // mode shows it.
    if (word == "$jump_item") {
        return KestFormatMessage("%s: the id %d is given twice in one jump table (rows %d and %d): %%jump%% %d goes to "
                                 "the later entry's label, the earlier entry is never reached, and the debug menu shows "
                                 "the later entry in both places; give each entry an id of its own",
                                 word.c_str(), id, firstRow, row, id);
    }
    return KestFormatMessage("%s: the id %d is given twice in one menu (rows %d and %d): the menu shows the later entry "
                             "in both places and both go to its label; give each entry an id of its own",
                             word.c_str(), id, firstRow, row);
}

std::string KestScMissingDefineLoss(const std::string& name) {
    return "the define mark " + KestScQuoted(name) + " is not in the _define table: the game shows " + kp::Lit("[置き換えエラー]") +
           " in its place";
}

std::vector<std::string> KestScPageTextNumberLosses(const KestScScriptFile& file, int32_t row) {
    std::vector<std::string> out;
    for (const int32_t column : {KEST_SC_COL_NAME, KEST_SC_COL_TEXT}) {
        if (file.columns[column] < 0) continue;
        const std::string loss = KestScNumberShapedText(*file.table, file.columns[column], row,
                                                        "the " + KestScColumnName(column) + " cell", "the page shows");
        if (!loss.empty()) out.push_back(loss);
    }
    // The speaker's name is compared, not drawn: a backslash would stay in it, a blank is trimmed.
    const int32_t truename = file.columns[KEST_SC_COL_TRUENAME];
    const int32_t type = truename >= 0 ? file.table->GetType(truename, row) : KestCsvCell::kEmpty;
    if (type == KestCsvCell::kInt || type == KestCsvCell::kReal) {
        const std::string written = file.table->GetWrittenText(truename, row);
        const std::string read = file.table->GetText(truename, row);
        if (written != read) {
            out.push_back("the %truename% cell " + written + " is read as the number " + read +
                          ": the speaker is taken for " + KestScQuoted(read) + "; write a blank before it ( " + written +
                          "), which makes the cell a text and which the page trims");
        }
    }
    return out;
}
