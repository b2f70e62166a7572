// The faults a picture description holds whatever reads it, found once for the whole
// description: "pgx make" refuses a description with them, and the picture manager names a
// loaded picture that has them in "log_system.txt" (the readers in sprite/bg_info.h would
// otherwise cut or empty the cells and layers without saying which picture it was).
//
//   - "PgxInfo/num", "PgxInfo/width" or "PgxInfo/height" present but not a number, or a
//     "PgxInfo/num" below 0 (0 or no value leaves the picture undivided);
//   - a strip of num >= 1 cells whose cell size is under 1 x 1, whose cell is taller than the
//     picture, or whose num cells are wider than the picture (the readers draw nothing or only
//     the cells that fit);
//   - a layer entry "LayerInfo/<name>/<n>/rect" that is not four numbers (the readers skip it);
//   - a layer entry the readers never reach: they count a layer's entries 0, 1, 2, ... up to the
//     first missing number, so an entry past a gap, or named otherwise than "%d" writes, is
//     named (by its first value's path).
//
// A rectangle outside the picture is no fault here: its readers name it where they draw it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IKCDBNode;

struct KestDescFault {
    std::string path;   // the value the fault is about, "PgxInfo/num", "LayerInfo/%btn/0/rect"
    std::string cause;  // one line, without the path
};

// The faults of the description root of a picture of width x height (none for a null root).
std::vector<KestDescFault> KestCheckDescription(IKCDBNode* root, int32_t width, int32_t height);

// The number n that "%d" writes as this name (a layer entry's, a face's), from 0; -1 for any
// other name ("01", "x", "-1", one past 32 bits), which no reader ever forms.
int64_t KestDescEntryNumber(const char* name);
