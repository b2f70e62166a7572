// What a page row's cells and the project tables give that the game reads past without using:
// a number cell that is no whole number (read the way atoi reads it), parts past the ones a cell
// takes, an alpha the planes keep only in its low byte, a standing picture's face or place in a
// slot without a character, one character in two slots; table rows skipped or replaced by a
// later one, and table cells read as 0. The play shows them as it always did; the page player
// writes each cause with its row in "log_system.txt" and `kesttool scenario check` names the
// same causes, found by these same functions, as findings (the marks not drawn as warnings; a
// volume held to the device's range only in the log, as every clamped number is).
//
//   for (const std::string& why : KestScPageCellLosses(cellOf).losses) player.LogRowLoss(why);
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class KestCsvRead;
class IKCDBNode;

// The text of a page cell as the page reads it; false when the row gives none that can be
// judged (the header lacks the column, or only the run knows it: a define mark).
using KestScCellText = std::function<bool(int32_t column, std::string& text)>;

struct KestScCellLosses {
    std::vector<std::string> losses;    // dropped or read otherwise than written
    std::vector<std::string> warnings;  // kept but not shown (a face's mark)
    std::vector<std::string> held;      // a number held to its bound (a volume): for the log only
};

KestScCellLosses KestScPageCellLosses(const KestScCellText& cell);

// The page cells of a command row that its word does not read (`lowered`: the word in small
// letters): a command row shows no page, except "$st_L_begin" and "$st_L_end", which rebuild the
// stage from their row's pictures and music and drop its text, names, voice and effect lines.
// `cell` as for KestScPageCellLosses; "%comment%" is a note and never named.
std::vector<std::string> KestScCommandRowLosses(const std::string& lowered, const KestScCellText& cell);

// True when the text is a whole number as written: an optional sign and digits, blanks around.
bool KestScIsWholeNumber(const std::string& text);
// A name, label, word or value as the check's findings and the log's lines quote it (code page
// 932 text): in double quotes, followed by what the quotes alone do not show, a blank, a tab or a
// full-width space at either end and a full-width space inside, so that a name written with a
// blank does not read as the name without it: "ユキ " (a blank at its end).
std::string KestScQuoted(const std::string& text);
// The character that begins at text[at] as a blank a reader cannot see ("a blank", "a tab", "a
// full-width space"), or null: the one test of a blank the quoting and the trimming share.
const char* KestScBlankKind(const std::string& text, size_t at);
// Parameter i of a word, empty past the last one.
inline const std::string& KestScParamAt(const std::vector<std::string>& params, size_t i) {
    static const std::string empty;
    return i < params.size() ? params[i] : empty;
}

// How the game reads a number cell or parameter when not as written: "is no whole number: the
// game reads <n>" or "lies past the 32-bit range: the game reads <n>" (the reader saturates);
// empty for a whole number that fits.
std::string KestScNumberReading(const std::string& text);

struct KestScTableLoss {
    int32_t row = 0;
    std::string what;
    bool warning = false;  // kept but not used, which may be meant (a track's table volume)
};

// What the rows and cells of any table (a script file or a project table) lose before a reader
// looks at them (sc_files_shape.cpp): cells past the header's columns that hold text (each row
// once: nothing reads them; an unquoted comma in the last column's text makes them), and a
// header that names one column twice (`named`: the header texts the table's reader looks up;
// the reader takes the later cell).
// For a script file (`script`), the finding names the cell where the row's cells begin to shift
// (KestScFindRowShift) and cures that cell; a row no longer than the header is named too when
// its command word's parameters ran on into the page cells.
std::vector<KestScTableLoss> KestScCellsPastHeader(const KestCsvRead& t, bool script = false);
// Where a script row with more cells than its header columns begins to shift: the header cell
// (`column`, from 0) whose written text an unquoted comma cut, and how many commas (`joined`)
// the cell held. It is the cell of the first column whose own form was cut (a command word whose
// parameters ran on into the next cells, an effect line stopped inside a tag, a number list),
// found by reading the cut cells back into each cell in turn and keeping the reading whose cells
// fit their columns best; else the last column of free text (a comma in a name cannot be told
// from one in the text after it). A row no longer than its header is shifted only at its %seq%
// cell, when the interpreter's word there has fewer parameters than it takes and the cells after
// it give them (else `column` is the last column and `joined` 0).
struct KestScRowShift {
    int32_t column = 0;
    int32_t joined = 0;
};
KestScRowShift KestScFindRowShift(const KestCsvRead& t, int32_t row);
std::vector<KestScTableLoss> KestScHeaderTwice(const KestCsvRead& t,
                                               const std::function<bool(const std::string& header)>& named);
// A text cell the table reader read as a number whose text differs from the one written
// ("007" shows "7", "3.50" shows "3.500000"): `cell` names it ("the %text% cell"), `shows` says
// where the text is shown ("the page shows"), with the cure that keeps it as written (a backslash
// before it, which the text's marks read as "show the next character as it is"). Empty when the
// cell reads as written.
std::string KestScNumberShapedText(const KestCsvRead& t, int32_t column, int32_t row, const std::string& cell,
                                   const char* shows);
// A command row whose quoted parameter is followed right away by a comma: the comma makes an
// empty parameter after it, and every later parameter moves one place on. Empty when there is
// none. And two entries of one menu or jump table with the same id (`word` "$menu_item" or
// "$jump_item", the rows of the file): the menu shows the later entry in both places; a jump
// table's id goes to the later entry only (worded for each).
struct KestScCommandCell;
std::string KestScCommaAfterQuoteLoss(const KestScCommandCell& cell);
std::string KestScEntryIdTwiceLoss(const std::string& word, int32_t id, int32_t firstRow, int32_t row);
// A define mark of a page cell that the tables lack, as the check and the log name it.
std::string KestScMissingDefineLoss(const std::string& name);
// The same for the speaker's and the shown name and the text of a script's page row.
struct KestScScriptFile;
std::vector<std::string> KestScPageTextNumberLosses(const KestScScriptFile& file, int32_t row);

// The rows of a project table (`name` as "_bg", ...; `t` as read) that the table reader skips,
// replaces by a later row or reads as 0, and cells it keeps that nothing reads (warnings).
// `tables`, the table node loaded so far, lets "_event" name a picture number "_cg" lacks
// (nullptr: not looked at).
std::vector<KestScTableLoss> KestScTableLosses(const std::string& name, const KestCsvRead& t, IKCDBNode* tables);

// A "↓" face (keep the face) in `slot` for `name`, who did not stand there on the page before:
// the slot shows nobody. One text for the page player's log and the check's lint.
std::string KestScKeptFaceLoss(int32_t slot, const std::string& name);
