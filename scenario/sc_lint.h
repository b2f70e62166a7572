// What a script writer gets wrong that the player's own check passes over, looked for in the
// loaded script files without running them (the script checker's report stays as it is; the
// developer tools print these beside it):
//   - a header with page rows below it but no "%text%" column (every page shows no text), and
//     a header cell meant as a column name (it starts or ends with a '%' sign: "%text", "%nmae%")
//     that names no column but is near one, with the nearest name; a cell without the signs is
//     the writer's own column, which the player ignores, and no finding, and so is a cell
//     between the signs near no column name ("%memo%"), which is only a warning;
//   - a label row with page cells (the run enters the label and shows nothing of them);
//   - a command row that writes a variable the tables do not declare ($fset, $frand, the
//     arithmetic words and $fcdb_get_*: the write is refused with an error box when it runs);
//   - a command row that reads a variable the tables do not declare where the checker's own run
//     does not name it: the value of $fset and $fcdb_set_*, a menu entry's condition (an error
//     box when it runs), an operand of the arithmetic words (read as 0 without a word);
//   - an empty %line% cell (a blank row, a comment row without a line number) that ends a label
//     the rows above run on in, before rows that only running on reaches (sc_lint_rows.cpp);
//   - a define mark of a page cell that the _define table lacks (the page shows an error mark);
//   - what a play drops without the script's log saying so (sc_lint_loss.cpp): a page's name
//     or text that the marks stop reading (a "＜" or "≪" left open, a trailing backslash) or
//     that holds a mark drawing nothing of what it holds ("≪≫", "＜＞", a reading over nothing), a
//     choice or jump table entry whose markup stops at a tag left open, and a gallery scene of
//     the "_event" table whose label no script file has (named by the table's file and row).
// Rows between "#macro_begin" and "#macro_end" are passed over as the checker passes them, and
// so is a variable written through a define ("<!arg1>"), which only the run knows.
//
//   for (const KestScLintFinding& f : KestScLintScripts(*player)) puts(f.place + " " + f.what);
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class KestScenario;
struct KestScScriptFile;

struct KestScLintFinding {
    std::string place;  // "[<file>(<row>):<line>]" as the checker's report names a row (CP932)
    std::string what;   // the cause, naming the word or the cell as written
};

// One row of a command word: its place and its parameters as written.
struct KestScLintUse {
    std::string place;
    std::vector<std::string> params;
};

struct KestScLintResult {
    std::vector<KestScLintFinding> findings;
    // What the player reads as intended but may not be meant so: a header cell between '%'
    // signs that is near no column name (the player ignores it, as a column of the writer's own).
    std::vector<KestScLintFinding> warnings;
    // Every command word of a checked row, as written, with its rows in file and row order.
    std::map<std::string, std::vector<KestScLintUse>> words;
};

KestScLintResult KestScLintScripts(KestScenario& player);

// Calls `visit` for each row of a script file that the check reads (none inside a
// "#macro_begin" ... "#macro_end" block), with the script line it belongs to (its `%line%` cell,
// or for a `↓` row the line it continues) and its `%seq%` cell.
void KestScForEachCheckedRow(const KestScScriptFile& file,
                             const std::function<void(int32_t row, int32_t line, const std::string& seq)>& visit);

// The parts of KestScLintScripts in sc_lint_loss.cpp: the name and text cells of one page row,
// the entries of the menus and jump tables the rows give, and the gallery's scene labels.
// A page's name or text (`what`: "name", "text") whose marks stop reading it (a mark left open,
// a trailing backslash), as the check and the text window's log name it: what the window shows of
// it (`local`: the play's node for the name marks, or null); empty when the marks read it whole.
class IKCDBNode;
// With `blanks`, the marks that draw nothing of what they hold are gathered there on the way
// (KestScExpandMarks).
struct KestScBlankMark;
std::string KestScMarksStopLoss(const char* what, const std::string& cell, IKCDBNode* local,
                                std::vector<KestScBlankMark>* blanks = nullptr);
// The marks of a page's name or text that draw nothing of what they hold (KestScBlankMark, as
// the marks' expansion found them), as the check and the text window's log name them; empty
// when there are none.
std::string KestScBlankMarksLoss(const char* what, const std::vector<KestScBlankMark>& blanks);
void KestScLintPageMarks(const KestScScriptFile& file, int32_t row, const std::string& place,
                         std::vector<KestScLintFinding>& findings);
// In sc_lint_faces.cpp: a "↓" face on a page row whose row above, a page of the same label,
// shows somebody else (or nobody) in that slot.
void KestScLintKeptFaces(const KestScScriptFile& file, int32_t row, const std::string& place,
                         std::vector<KestScLintFinding>& findings);
void KestScLintEntryMarks(const KestScLintResult& lint, std::vector<KestScLintFinding>& findings);
void KestScLintEventLabels(KestScenario& player, std::vector<KestScLintFinding>& findings);

// The parts in sc_lint_rows.cpp: the empty %line% cells of one file that end a label the rows
// above run on in (a comment row before the file's first label, after a row that leaves it by
// $exit, $go, $return, $gosub, $macro or a menu's end, before a big or sub label or at the end
// of the file is none); the undeclared variables one command row reads; the define marks of one
// page row that the _define table lacks (a macro's "<!arg1>" to "<!arg9>" aside).
struct KestScCommandCell;
void KestScLintEmptyLines(const KestScScriptFile& file, std::vector<KestScLintFinding>& findings);
void KestScLintReads(KestScenario& player, const KestScCommandCell& cell, const std::string& place,
                     std::vector<KestScLintFinding>& findings);
void KestScLintDefineMarks(KestScenario& player, const KestScScriptFile& file, int32_t row, const std::string& place,
                           std::vector<KestScLintFinding>& findings);
