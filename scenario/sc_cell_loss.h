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
// A value as the loss lines show it, in double quotes.
inline std::string KestScQuoted(const std::string& text) { return "\"" + text + "\""; }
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

// The rows of a project table (`name` as "_bg", ...; `t` as read) that the table reader skips,
// replaces by a later row or reads as 0, and cells it keeps that nothing reads (warnings).
// `tables`, the table node loaded so far, lets "_event" name a picture number "_cg" lacks
// (nullptr: not looked at).
std::vector<KestScTableLoss> KestScTableLosses(const std::string& name, const KestCsvRead& t, IKCDBNode* tables);

// A "↓" face (keep the face) in `slot` for `name`, who did not stand there on the page before:
// the slot shows nobody. One text for the page player's log and the check's lint.
std::string KestScKeptFaceLoss(int32_t slot, const std::string& name);
