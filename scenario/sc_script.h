// The records of loaded scripts: a script file with the columns its header names, the labels
// that jumps, calls and read marks use, and one frame of the player's call stack.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "core/object.h"
#include "data/csv_read.h"

// Columns that a script header can name, in the order of KestScScriptFile::columns.
enum KestScColumn : int32_t {
    KEST_SC_COL_LINE = 0,   // "%line%": line number, "↓" continues the line above
    KEST_SC_COL_SEQ,        // "%seq%": row kind, label or command
    KEST_SC_COL_EFFECT,     // "%effect%"
    KEST_SC_COL_MUSIC,      // "%music%"
    KEST_SC_COL_VOICE,      // "%voice%"
    KEST_SC_COL_CG,         // "%cg%"
    KEST_SC_COL_BG,         // "%bg%"
    KEST_SC_COL_OV,         // "%ov%"
    KEST_SC_COL_ST_NAME,    // "%st0_name%" .. "%st9_name%": this and the nine after it
    KEST_SC_COL_ST_FACE = KEST_SC_COL_ST_NAME + 10,  // "%st0_face%" ..
    KEST_SC_COL_ST_POS = KEST_SC_COL_ST_FACE + 10,   // "%st0_pos%" ..
    KEST_SC_COL_TIME = KEST_SC_COL_ST_POS + 10,      // "%time%"
    KEST_SC_COL_LAYER,      // "%layer%"
    KEST_SC_COL_TRUENAME,   // "%truename%"
    KEST_SC_COL_NAME,       // "%name%"
    KEST_SC_COL_PAGEFLAG,   // "%pageflag%"
    KEST_SC_COL_TEXT,       // "%text%"
    KEST_SC_COL_COMMENT,    // "%comment%"
    KEST_SC_COL_COUNT,      // 45
};

// The header name of a column ("%line%", "%st3_face%"); empty for a value out of range.
std::string KestScColumnName(int32_t column);
// The column a header cell's text names (ASCII case ignored, nothing trimmed), or -1.
int32_t KestScColumnOf(const std::string& header);

// One loaded script file. Column indices are full 32-bit values, so a recognised name works
// in any column of the header.
struct KestScScriptFile {
    std::string name;         // the name it was appended under; empty when none was given
    std::string path;         // the file as the load faults name it ("scenario/<name>.csv")
    int32_t index = 0;        // the key of the player's file map
    ref_ptr<KestCsvRead> table;
    int32_t columns[KEST_SC_COL_COUNT];  // -1 where the header lacks the name

    KestScScriptFile() {
        for (int32_t& c : columns) c = -1;
    }
    // The text of a column's cell in a row; empty for a column the header lacks.
    std::string Text(int32_t column, int32_t row) const { return table->GetText(columns[column], row); }
};

// Whether a %seq% cell starts a label: "@" a big one, "&" a sub label, "*" a small one.
inline bool KestScIsLabelCell(const std::string& seq) {
    return !seq.empty() && (seq[0] == '@' || seq[0] == '&' || seq[0] == '*');
}
// Equal texts when single-byte ASCII letters are folded; a double-byte character compares
// exactly (its trail byte may be a letter: "ア" 0x83 0x41 and "ヂ" 0x83 0x61 differ).
bool KestScEqualNoCase(const std::string& a, const std::string& b);
// The column of a table whose header cell (row 0) is `name` in any case, the last such among
// the first 100; -1 when there is none. How every table's columns are found.
int32_t KestScFindColumn(const KestCsvRead& table, const char* name);
// The marked rows of the _stand table, by the first mark of each kind in its %sys% column
// (`sys`, or -1): the game reads the characters between "%def_begin%" and "%def_end%", and the
// face numbers of the face columns from "%face_no%". -1 for a mark that is not there.
struct KestScStandMarks {
    int32_t begin = -1;
    int32_t end = -1;
    int32_t faceRow = -1;
};
KestScStandMarks KestScFindStandMarks(const KestCsvRead& table, int32_t sys);

// Label kinds (type values of KestScLabel).
enum : int32_t {
    KEST_SC_LABEL_BIG = 1,        // '@' and the implicit label of a file
    KEST_SC_LABEL_SMALL_BIG = 2,  // '*' under a big label
    KEST_SC_LABEL_SUB = 3,        // '&'
    KEST_SC_LABEL_SMALL_SUB = 4,  // '*' under a sub label
};

struct KestScLabel {
    std::string owner;  // for a big or sub label its own name, else the label above
    std::string small;  // the small label's name; empty for big and sub labels
    std::string key;    // the map key: the name, or owner "." small
    int32_t startRow = 0;
    int32_t lineNumber = 0;
    int32_t fileIndex = 0;
    int32_t type = 0;
};

// One frame of the call stack: where a label's rows are being walked. The frame shares the
// file record with the player's file map, so removing the file while a frame still walks it
// (RemoveFile, ClearScripts during a run) leaves the frame reading the rows it had.
struct KestScCallFrame {
    std::shared_ptr<const KestScScriptFile> file;  // null in a fresh frame and for text from memory
    int32_t row = -1;
    int32_t line = 0;   // the number in the last %line% cell that was not "↓"
    KestScLabel label;  // the label last entered in this frame
};
