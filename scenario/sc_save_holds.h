// The held characters a save keeps. A character held on the stage (an "st_move" whose points
// are all one place) stays there over the pages that follow, so a play loaded on a later page
// must hold it again to show the stage the save was made on. The director writes each held
// character into the save's info tree under the node "stand_hold" (entries "0", "1", ...: the
// String "name", the LongArray "pos" x, y and the Long "time", the hold's time left in ms),
// where the save screen's readers never look, so every save written before still loads, as a
// play whose holds were not kept. The info block is inside the save's body check.
//
//   KestPutSaveHolds(info, holds);                    // the writer (the director's FillSaveInfo)
//   if (KestReadSaveHolds(info, holds, &dropped)) ... // the load and kesttool save
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IKCDBNode;

inline constexpr const char* KEST_SAVE_HOLDS_NODE = "stand_hold";
// A page stands at most ten characters (stand planes 0..9), so no save holds more.
inline constexpr int32_t KEST_SAVE_MAX_HOLDS = 10;
// A hold's time as st_move reads it: 0 to an hour.
inline constexpr int32_t KEST_SAVE_MAX_HOLD_MS = 3600000;

struct KestSaveHold {
    std::string name;  // the character's name as the page's stand plane gives it
    int32_t x = 0;
    int32_t y = 0;
    int32_t ms = 0;  // the time the hold has left
};

// Writes the holds into `info` (the node, empty for none, marks a save that keeps them).
void KestPutSaveHolds(IKCDBNode* info, const std::vector<KestSaveHold>& holds);
// Reads what `info` keeps: false for a save written before holds were kept (no node). An entry
// that is not one the writer makes (no name, a name kept twice, a place that is not two
// numbers, a time that is no number of 0 to an hour) and every entry past the tenth are left
// out, each with a line in `dropped` (when not null) that names it.
bool KestReadSaveHolds(IKCDBNode* info, std::vector<KestSaveHold>& holds, std::vector<std::string>* dropped);
