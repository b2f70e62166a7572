// The page cells and table rows the game reads past without using them (see sc_cell_loss.h).
// Each rule follows the reader it speaks for: BuildPage (sc_page.cpp) for the cells,
// LoadTables and LoadStandTable (sc_tables.cpp) for the rows.
#include "scenario/sc_cell_loss.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/report.h"
#include "data/cdb.h"
#include "data/csv_read.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_script.h"
#include "scenario/sc_written.h"

namespace {

// A number part of a cell that is written but is no whole number: the game reads it as atoi.
void NumberPart(const std::string& cellName, const std::string& part, const char* what,
                std::vector<std::string>& out) {
    // An empty part is one the script left out, so it passes without a message. A part of blanks
    // alone is not empty here: it reaches KestScNumberReading and is reported as no whole number.
    const std::string reading = part.empty() ? std::string() : KestScNumberReading(part);
    if (reading.empty()) return;
    out.push_back("the " + cellName + " cell's " + what + " " + KestScQuoted(part) + " " + reading);
}

// Parts past the `takes` a comma list holds.
void ExtraParts(const std::string& cellName, const std::string& text, const std::vector<std::string>& parts,
                size_t takes, const char* form, std::vector<std::string>& out) {
    // With takes = 2 the parts of "a,b,c,d" leave "c,d" as the rest. The parts are joined again
    // with commas so that the message quotes what is lost as one piece.
    if (parts.size() <= takes) return;
    std::string rest;
    for (size_t i = takes; i < parts.size(); ++i) rest += (i > takes ? "," : "") + parts[i];
    out.push_back("the " + cellName + " cell " + KestScQuoted(text) + " has more parts than " + form +
                  ": the game drops " + KestScQuoted(rest));
}

// A page volume the players hold to -10000..0 (the sound device refuses values outside): a
// number from a script clamped where it is read, for the log; the sound plays at the held level.
void VolumePart(const std::string& cellName, const std::string& part, std::vector<std::string>& out) {
    // A blank volume counts as not given and is left alone. Text that is no number is NumberPart's
    // to report; this check only looks at the range of the value read from it.
    if (KestTrim(part).empty()) return;
    const int32_t volume = KestCsvParseInt(part.c_str());
    if (volume >= -10000 && volume <= 0) return;
    // The level named is the nearer bound: a volume of 50 is held to 0, one of -20000 to -10000.
    out.push_back(KestFormatMessage("the %s cell's volume %d lies outside -10000 to 0: the game holds it to %d",
                                    cellName.c_str(), volume, volume > 0 ? 0 : -10000));
}

// The format takes the slot before the kind, the reverse of the parameters, and each doubled
// percent sign prints one: Column("face", 3) gives "%st3_face%".
std::string Column(const char* kind, int32_t slot) { return KestFormatMessage("%%st%d_%s%%", slot, kind); }

}  // namespace

// Returns the second half of a sentence, which callers put after the cell's name and its quoted
// text, or an empty string when the number is read as written. An empty text would be reported
// too, so callers test for it first and treat it as "not given".
std::string KestScNumberReading(const std::string& text) {
    const int32_t read = KestCsvParseInt(text.c_str());
    // This test has to come first: past it the trimmed text is known to hold at least one digit,
    // which the look at t[0] and the digit comparison below rely on.
    if (!KestScIsWholeNumber(text)) return "is no whole number: the game reads " + std::to_string(read);
    // The digits without sign, blanks and leading zeros, against the value read back.
    const std::string t = KestTrim(text);
    // The loop stops one short of the end so that a zero keeps its last digit: "000" becomes "0",
    // and "-007" becomes "7".
    size_t at = t[0] == '+' || t[0] == '-' ? 1 : 0;
    while (at + 1 < t.size() && t[at] == '0') ++at;
    std::string digits = t.substr(at);
    std::string back = std::to_string(read);
    // The sign is cut from the text rather than by negating the number, because -2147483648 has no
    // positive 32-bit counterpart. Both sides are then bare digits: "-007" reads as -7, and "7"
    // equals "7", so nothing is reported.
    if (!back.empty() && back[0] == '-') back.erase(0, 1);
    if (digits == back) return std::string();
    return "lies past the 32-bit range: the game reads " + std::to_string(read);
}

// Accepts blanks at the ends, one optional sign and then decimal digits only: " -12 " passes,
// "1.5" and "1 2" do not. The size of the number is not judged, so a value past 32 bits still
// counts as whole; KestScNumberReading catches that case by comparing digits.
bool KestScIsWholeNumber(const std::string& text) {
    const std::string t = KestTrim(text);
    size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // Covers both an empty text and a lone sign, which would otherwise run through the loop
    // without a single digit and be accepted.
    if (i >= t.size()) return false;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
    }
    return true;
}

// Sorts its findings into three lists: losses for what the game drops or reads differently,
// warnings for a mark that is kept but not drawn, and held for volumes moved to a bound. The
// callback returns false for a cell that is not there, and the text it fills is used only after it
// returned true.
KestScCellLosses KestScPageCellLosses(const KestScCellText& cell) {
    KestScCellLosses out;
    std::vector<std::string>& losses = out.losses;
    std::string text;
    // The cell is checked as one number and not split, so "1,2" is reported as no whole number. It
    // needs no test for empty text because NumberPart passes that over.
    if (cell(KEST_SC_COL_BG, text)) NumberPart("%bg%", text, "number", losses);
    if (cell(KEST_SC_COL_CG, text) && !text.empty()) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        NumberPart("%cg%", parts[0], "number", losses);
        // Only the first part went through the number check; the postfix is free text, and just a
        // third part or more is a loss.
        ExtraParts("%cg%", text, parts, 2, "no[,postfix]", losses);
    }
    // A face cell holding exactly this arrow keeps the earlier face, so it must skip the number
    // checks below. Whether there is a face to keep depends on the page before, which this
    // function does not see; KestScKeptFaceLoss words that case.
    const std::string down = kp::Lit("↓");
    std::map<std::string, int32_t> slots;  // character -> first slot that names it
    for (int32_t n = 0; n < 10; ++n) {
        std::string name;
        std::string face;
        std::string pos;
        // The name is treated unlike the other two: a name cell that is there but empty still
        // counts, since it clears the slot. An empty face or position counts as not given.
        const bool hasName = cell(KEST_SC_COL_ST_NAME + n, name);
        const bool hasFace = cell(KEST_SC_COL_ST_FACE + n, face) && !face.empty();
        const bool hasPos = cell(KEST_SC_COL_ST_POS + n, pos) && !pos.empty();
        // Without a name cell the slot's face and position are not checked at all, not even for
        // numbers.
        if (!hasName) continue;
        if (name.empty()) {
            // The page empties the slot and reads neither.
            for (const auto& [given, kind] : {std::pair<bool, const char*>{hasFace, "face"}, {hasPos, "pos"}}) {
                if (!given) continue;
                losses.push_back("the " + Column(kind, n) + " cell " + KestScQuoted(kind[0] == 'f' ? face : pos) +
                                 " is not read: " + Column("name", n) + " is empty, so the slot shows nobody");
            }
            // The slot shows nobody, so checking the numbers in its face or position would only
            // add messages about cells already reported as unread.
            continue;
        }
        // "character,cloth": the cloth is the first word after the comma; the rest is dropped.
        const size_t comma = name.find(',');
        // Without a comma, find gives npos and substr returns the whole name as the character.
        const std::string character = name.substr(0, comma);
        if (comma != std::string::npos) {
            // The two loops skip the blanks after the comma and then one word: "a, b c" has the
            // cloth "b" and loses "c". Only blanks end the word, so in "a,b,c" the cloth is "b,c"
            // and nothing is reported.
            size_t at = comma + 1;
            while (at < name.size() && (name[at] == ' ' || name[at] == '\t')) ++at;
            while (at < name.size() && name[at] != ' ' && name[at] != '\t') ++at;
            const std::string rest = KestTrim(name.substr(at));
            if (!rest.empty()) {
                losses.push_back("the " + Column("name", n) + " cell " + KestScQuoted(name) +
                                 " has more than character,cloth: the game drops " + KestScQuoted(rest));
            }
        }
        if (!character.empty()) {
            // emplace leaves an existing entry as it is, so each repeat is reported against the
            // first slot: a character in slots 1, 3 and 5 gives the pairs 1 and 3, then 1 and 5.
            // Names are compared as written, without trimming.
            const auto [first, fresh] = slots.emplace(character, n);
            if (!fresh) {
                losses.push_back("the character " + KestScQuoted(character) +
                                 KestFormatMessage(" stands in %%st%d_name%% and %%st%d_name%%: the game shows one "
                                                   "standing picture per character, in the later slot",
                                                   first->second, n));
            }
        }
        if (hasFace && face != down) {
            const std::vector<std::string> parts = KestSplitCommas(face.c_str());
            NumberPart(Column("face", n), parts[0], "face", losses);
            // The mark is kept in the page but no standing picture draws it; mark 0 is no mark.
            const bool noMark = parts.size() < 2 || KestTrim(parts[1]).empty() ||
                                (KestScIsWholeNumber(parts[1]) && KestCsvParseInt(parts[1].c_str()) == 0);
            // The mark's number is checked inside this block because a mark of blanks alone means
            // no mark, yet NumberPart would report it. A mark such as "x" gives both a warning and
            // a loss.
            if (!noMark) {
                out.warnings.push_back("the " + Column("face", n) + " cell " + KestScQuoted(face) + " gives the mark " +
                                       KestScQuoted(parts[1]) + ", which the game does not draw");
                NumberPart(Column("face", n), parts[1], "mark", losses);
            }
            ExtraParts(Column("face", n), face, parts, 2, "face[,mark]", losses);
        }
        if (hasPos) {
            const std::vector<std::string> parts = KestSplitCommas(pos.c_str());
            const char* names[3] = {"x", "y", "alpha"};
            // The bound on parts.size() allows a short list, and an empty part in the middle, as
            // in "10,,128", passes without a message.
            for (size_t i = 0; i < 3 && i < parts.size(); ++i) NumberPart(Column("pos", n), parts[i], names[i], losses);
            if (parts.size() > 2 && !parts[2].empty()) {
                const int32_t alpha = KestCsvParseInt(parts[2].c_str());
                if (alpha < 0 || alpha > 255) {
                    // The value shown is the low eight bits, not the nearest bound: 300 appears as
                    // 44, 256 as 0 and -1 as 255. A picture meant to be fully opaque can therefore
                    // vanish.
                    losses.push_back(KestFormatMessage("the %s cell's alpha %d lies outside 0 to 255: the game shows "
                                                       "it as %d",
                                                       Column("pos", n).c_str(), alpha, alpha & 0xFF));
                }
            }
            ExtraParts(Column("pos", n), pos, parts, 3, "x,y[,alpha]", losses);
        }
    }
    if (cell(KEST_SC_COL_MUSIC, text) && !text.empty()) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        const char* names[3] = {"number", "volume", "start"};
        for (size_t i = 0; i < 3 && i < parts.size(); ++i) NumberPart("%music%", parts[i], names[i], losses);
        // An out-of-range volume goes to held, apart from the losses, because the sound still
        // plays. The same part may also appear in losses if it is no whole number.
        if (parts.size() > 1) VolumePart("%music%", parts[1], out.held);
        ExtraParts("%music%", text, parts, 3, "no[,volume[,from]]", losses);
    }
    if (cell(KEST_SC_COL_VOICE, text) && !text.empty()) {
        const std::vector<std::string> parts = KestSplitCommas(text.c_str());
        // The first part is a file name, so the number checks start with the second.
        if (parts.size() > 1) NumberPart("%voice%", parts[1], "volume", losses);
        if (parts.size() > 1) VolumePart("%voice%", parts[1], out.held);
        ExtraParts("%voice%", text, parts, 2, "file[,volume]", losses);
    }
    return out;
}

// Gives at most one message, which names all the unread columns of the row together. The word must
// already be in lower case, since it is compared exactly.
std::vector<std::string> KestScCommandRowLosses(const std::string& lowered, const KestScCellText& cell) {
    const bool zoom = lowered == "$st_l_begin" || lowered == "$st_l_end";
    std::vector<std::string> dropped;
    for (int32_t column = 0; column < KEST_SC_COL_COUNT; ++column) {
        if (column == KEST_SC_COL_LINE || column == KEST_SC_COL_SEQ || column == KEST_SC_COL_COMMENT) continue;
        // The columns no page reads ("accepted, not used") are no loss on any row.
        if (column == KEST_SC_COL_TIME || column == KEST_SC_COL_LAYER) continue;
        // The two zoom words do use the pictures and music of their row, so only the text, name,
        // voice and effect columns are lost there. On other command rows, every column that passed
        // the tests above is a loss.
        if (zoom && column != KEST_SC_COL_TEXT && column != KEST_SC_COL_NAME && column != KEST_SC_COL_TRUENAME &&
            column != KEST_SC_COL_VOICE && column != KEST_SC_COL_EFFECT) {
            continue;
        }
        std::string text;
        // A cell of blanks alone counts as empty here, unlike in the number checks, where it is
        // reported.
        if (cell(column, text) && !KestTrim(text).empty()) dropped.push_back(KestScColumnName(column));
    }
    if (dropped.empty()) return {};
    std::string names;
    for (const std::string& name : dropped) names += (names.empty() ? "" : ", ") + name;
    return {"the page cells " + names + " of a command row are not read" +
            (zoom ? std::string(" (the word rebuilds the stage from its row's pictures and music only)")
                  : std::string(": a command row shows no page; put the page on a row of its own"))};
}

// The table's name picks one branch; a name that matches none gets only the header and
// past-the-header losses. Data starts at row 1, and row 0, the header, also carries a loss that
// concerns the table as a whole. With a null node the check of scene pictures against the _cg
// table is skipped.
std::vector<KestScTableLoss> KestScTableLosses(const std::string& name, const KestCsvRead& t, IKCDBNode* tables) {
    // What the rows and the header lose before the table's own reading below.
    std::vector<KestScTableLoss> out = KestScHeaderTwice(t, [](const std::string& header) { return header[0] == '%'; });
    for (KestScTableLoss& loss : KestScCellsPastHeader(t)) out.push_back(std::move(loss));
    const auto find = [&](const char* column) { return KestScFindColumn(t, column); };
    // A column the table lacks and an empty cell both pass without a message, so callers can hand
    // over the result of find unchecked.
    const auto numberCell = [&](int32_t column, int32_t r, const char* header) {
        if (column < 0) return;
        const std::string text = t.GetText(column, r);
        const std::string reading = text.empty() ? std::string() : KestScNumberReading(text);
        if (reading.empty()) return;
        out.push_back({r, std::string("the ") + header + " cell " + KestScQuoted(text) + " " + reading});
    };
    // A key written twice: the later row replaces the earlier one.
    std::map<std::string, int32_t> seen;
    const auto once = [&](const std::string& key, int32_t r, const std::string& what,
                          const char* result = "this row replaces it") {
        // The map keeps the first row of a key: a key in rows 2, 5 and 9 is reported in 5 and 9,
        // both pointing to row 2. One map serves the whole call, which works because only one
        // branch runs and each branch puts a single sort of key into it.
        const auto [first, fresh] = seen.emplace(key, r);
        if (!fresh) out.push_back({r, what + " is written again (first in row " + std::to_string(first->second) +
                                          "): " + result});
    };
    // A key the scripts name, written with blanks or full-width spaces at an end: the game keeps
    // them, and a name is compared as written, so the name the scripts write finds nothing.
    const auto blankEnds = [&](int32_t r, const std::string& what, const std::string& key, const std::string& named) {
        const std::string meant = KestScTrimWide(key);
        // A key of blanks alone has no trimmed form to suggest, so it is passed over together with
        // keys that need no trimming.
        if (meant.empty() || meant == key) return;
        out.push_back({r, what + " " + KestScQuoted(key) + " is kept as written, blanks included, and a name is compared "
                                 "as written: " + named + " " + KestScQuoted(meant) + " does not find it; write " +
                                 KestScQuoted(meant)});
    };
    const int32_t rows = t.GetRows();
    if (name == "_bg" || name == "_cg" || name == "_music") {
        const int32_t no = find("%no%");
        if (no < 0) return out;
        const int32_t volume = find("%volume%");
        const int32_t pos = find("%pos%");
        for (int32_t r = 1; r < rows; ++r) {
            const std::string text = t.GetText(no, r);
            if (text.empty()) continue;
            if (t.GetType(no, r) != KestCsvCell::kInt) {
                out.push_back({r, "the %no% cell " + KestScQuoted(text) + " is no whole number: the game passes the row over"});
                // A row the game passes over must not reach the duplicate check, or it would be
                // named as the first writing of a number.
                continue;
            }
            numberCell(no, r, "%no%");  // a number past the 32-bit range is read as its bound
            once(std::to_string(t.GetInt(no, r)), r, "the number " + std::to_string(t.GetInt(no, r)));
            if (name == "_music") {
                const int32_t title = find("%title%");
                const std::string shown = title >= 0 ? KestScNumberShapedText(t, title, r, "the %title% cell",
                                                                                "the music room shows")
                                                     : std::string();
                if (!shown.empty()) out.push_back({r, shown});
                numberCell(volume, r, "%volume%");
                numberCell(pos, r, "%pos%");
                // Kept in the table, read by no player: a track plays at its page's volume.
                if (volume >= 0 && KestCsvParseInt(t.GetText(volume, r).c_str()) != 0) {
                    // The closing true sets this entry apart from the real losses: it is given
                    // only for values that are kept but not used, here and for %tn% in _event.
                    out.push_back({r, "the %volume% " + t.GetText(volume, r) + " is not used: the game plays a track at "
                                          "the volume of the page's %music% cell",
                                   true});
                }
            }
        }
    } else if (name == "_event") {
        const int32_t no = find("%no%");
        const int32_t cg = find("%cg%");
        const int32_t tn = find("%tn%");
        if (no < 0) return out;
        for (int32_t r = 1; r < rows; ++r) {
            const std::string text = t.GetText(no, r);
            if (text.empty()) continue;
            numberCell(no, r, "%no%");
            // The key is the number as read, not as written, so "5" and "05" are the same scene.
            // Unlike in the picture and music tables, a text that is no number does not end the
            // row's checks: it is reported above and goes on with the value read from it.
            once(std::to_string(KestCsvParseInt(text.c_str())), r, "the scene " + std::to_string(KestCsvParseInt(text.c_str())));
            if (const int32_t label = find("%label%"); label >= 0) {
                blankEnds(r, "the scene's label", t.GetText(label, r), "the script label");
            }
            // Kept in the table, read by no screen: the gallery shows the %cg% picture's thumbnail.
            if (tn >= 0 && !t.GetText(tn, r).empty()) {
                out.push_back({r, "the %tn% " + t.GetText(tn, r) + " is not used: the gallery shows the thumbnail of the "
                                      "scene's %cg% picture (_cg's %thumbnail%)",
                               true});
            }
            if (cg < 0) continue;
            numberCell(cg, r, "%cg%");
            // The lookup below uses the parsed number, so "012" is sought as "cg/12". Text that is
            // no whole number is left out of it, since the line above has already reported it.
            const std::string picture = t.GetText(cg, r);
            // 0 is the scene without a picture.
            if (tables != nullptr && !picture.empty() && KestScIsWholeNumber(picture) &&
                KestCsvParseInt(picture.c_str()) != 0 &&
                tables->FindNode(("cg/" + std::to_string(KestCsvParseInt(picture.c_str()))).c_str()) == nullptr) {
                out.push_back({r, "the scene " + text + " shows the picture " + KestTrim(picture) +
                                      ", which the _cg table lacks: the gallery lists it without a picture"});
            }
        }
    } else if (name == "_variable") {
        const int32_t column = find("%name%");
        const int32_t type = find("%type%");
        if (column < 0 || type < 0) return out;
        const int32_t fallback = find("%default%");
        for (int32_t r = 1; r < rows; ++r) {
            const std::string variable = t.GetText(column, r);
            if (variable.empty()) continue;
            const std::string kind = t.GetText(type, r);
            // Only the first letter decides, in either case, so "local" passes as l. An empty type
            // is accepted as well.
            if (!kind.empty() && std::string("lLgG").find(kind[0]) == std::string::npos) {
                out.push_back({r, "the variable " + variable + " has the type " + KestScQuoted(kind) +
                                      ", neither l nor g: the game passes the row over and the variable is undeclared"});
                // Leaving before the duplicate check keeps an undeclared variable from counting as
                // the first writing of its name.
                continue;
            }
            once(variable, r, "the variable " + variable);
            blankEnds(r, "the variable", variable, "a script that uses");
            numberCell(fallback, r, "%default%");
        }
    } else if (name == "_define") {
        const int32_t column = find("%name%");
        const int32_t replace = find("%replace%");
        if (column < 0) return out;
        for (int32_t r = 1; r < rows; ++r) {
            const std::string define = t.GetText(column, r);
            // Without the test for an empty name, every second blank row would be reported as a
            // repeat of the same empty define.
            if (!define.empty()) once(define, r, "the define " + define);
            blankEnds(r, "the define", define, "the mark <!...> of");
            const std::string shown = define.empty() || replace < 0
                                          ? std::string()
                                          : KestScNumberShapedText(t, replace, r, "the %replace% cell of <!" + define + ">",
                                                                   "a text with the mark shows");
            if (!shown.empty()) out.push_back({r, shown});
        }
    } else if (name == "_stand") {
        const int32_t sys = find("%sys%");
        const int32_t charId = find("%char_id%");
        const int32_t clothId = find("%cloth_id%");
        const int32_t fb = find("%fb%");
        const int32_t fe = find("%fe%");
        const auto [begin, end, faceRow] = KestScFindStandMarks(t, sys);
        if (begin < 0 || end < 0) {
            bool written = false;  // a table of its header alone (and the empty last row) is empty
            for (int32_t r = 1; r < rows && !written; ++r) {
                for (int32_t c = 0; c < t.GetColumnCount(r) && !written; ++c) written = t.GetType(c, r) != KestCsvCell::kEmpty;
            }
            if (written) out.push_back({0, "the table has no %def_begin% or no %def_end% row in %sys%: the game reads no "
                                            "character"});
            return out;
        }
        // Rows outside %def_begin% ... %def_end% that give a character or a costume are not read.
        for (int32_t r = 1; r < rows; ++r) {
            // The two mark rows themselves belong to the range, here and in the loop that reads
            // the characters below.
            if (r >= begin && r <= end) continue;
            for (const auto& [column, what] : {std::pair<int32_t, const char*>{charId, "character"}, {clothId, "costume"}}) {
                const std::string id = column >= 0 ? t.GetText(column, r) : std::string();
                if (id.empty()) continue;
                out.push_back({r, std::string("the ") + what + " " + id + " stands " + (r < begin ? "before" : "after") +
                                      " the rows between %def_begin% and %def_end%, which are the only rows the game reads: "
                                      "move the row between them"});
                // One message per row is enough, as the advice is to move the whole row. The
                // character is tried first, so it is the one named when the row also gives a
                // costume.
                break;
            }
        }
        // Face numbers right of %fe% (in columns the table does not name otherwise) are not read.
        for (int32_t j = fe + 1; faceRow >= 0 && fe >= 0 && j < t.GetColumnCount(faceRow); ++j) {
            // A column with its own %...% header has another use, so what it holds in the face
            // number row is not taken for a face number.
            const std::string header = t.GetText(j, 0);
            if (!header.empty() && header[0] == '%') continue;
            const std::string number = t.GetWrittenText(j, faceRow);
            if (number.empty()) continue;
            out.push_back({faceRow, "the face number " + number + " stands right of the %fe% column, where the game reads no "
                                    "face: move %fe% over its column"});
        }
        bool character = false;
        for (int32_t r = begin; r <= end; ++r) {
            const std::string id = t.GetText(charId, r);
            if (!id.empty()) {
                // Stays true from the first character on, because costume rows below belong to the
                // character named last. It is set before the costume is looked at, so a row may
                // name a character and its costume together.
                character = true;
                once(id, r, "the character " + KestScQuoted(id),
                     "its %stx% replaces the first one and its costumes join the first's");
                blankEnds(r, "the character", id, "a page or an effect line that names");
            }
            const std::string cloth = t.GetText(clothId, r);
            if (cloth.empty()) continue;
            blankEnds(r, "the costume", cloth, "a page that asks for");
            if (!character) {
                out.push_back({r, "the costume " + KestScQuoted(cloth) +
                                      " comes before any %char_id% row: the game passes it over"});
                // The game passes this costume over whole, so its faces are not checked one by
                // one.
                continue;
            }
            for (int32_t j = fb; fb >= 0 && fe >= 0 && j <= fe; ++j) {
                const std::string face = t.GetText(j, r);
                if (face.empty() || face == "@") continue;
                // Without a %face_no% row each number is empty, and so every face of every costume
                // is reported by the test below.
                const std::string number = faceRow >= 0 ? t.GetText(j, faceRow) : std::string();
                if (number.empty()) {
                    out.push_back({r, "the face " + KestScQuoted(face) + " of the costume " + KestScQuoted(cloth) +
                                          " stands in a column without a face number in the %face_no% row: the game "
                                          "passes it over"});
                    continue;
                }
                const std::string reading = KestScNumberReading(face);
                if (!reading.empty()) out.push_back({r, "the face " + KestScQuoted(face) + " of the costume " +
                                                       KestScQuoted(cloth) + " " + reading});
            }
        }
        // The face numbers are checked once here, outside the row loop; inside it, one bad number
        // would be reported again for each costume. The range fb to fe includes both ends, as it
        // does for the faces.
        for (int32_t j = fb; faceRow >= 0 && fb >= 0 && fe >= 0 && j <= fe; ++j) {
            const std::string number = t.GetText(j, faceRow);
            const std::string reading = number.empty() ? std::string() : KestScNumberReading(number);
            if (!reading.empty()) out.push_back({faceRow, "the face number " + KestScQuoted(number) + " " + reading});
        }
    }
    return out;
}

// Only words the loss: the caller must already have found that the character did not stand in this
// slot on the page before. The name is joined between two formatted pieces instead of being put
// into a format string, so a percent sign in it is printed as it stands.
std::string KestScKeptFaceLoss(int32_t slot, const std::string& name) {
    return KestFormatMessage("the %%st%d_face%% cell ", slot) + KestScQuoted(kp::Lit("↓")) + " keeps the face of " +
           KestScQuoted(name) +
           KestFormatMessage(", who did not stand in slot %d on the page before: the slot shows nobody", slot);
}
