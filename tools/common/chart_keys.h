// The key-script generator of the minigame: from a chart, an input script (the platform's
// "<ms> key <vk> down|up" lines) that presses each note's lane key at the note's music time
// plus an offset, for tests and end-to-end runs that need chosen judgements.
//
//   KestChartKeyOptions o;  o.start = 1234;  o.offsets = {-8};
//   KestChartKeyScript s = KestMakeChartKeys(chart, o);   // s.text, s.presses, s.unpressed
//
// The music's zero is `start` on the script's clock (the game's trace tells it: the first
// "music ... position <p>" line at <ms> gives ms - p). Notes go in chart order (records whose
// key names no lane are no notes); offsets cycle over them, and a missing offset ("x") leaves
// a note without a press. A key goes up after the hold, or 1 ms before the same key's next
// press when that comes first. --stock times press Enter the same way.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minigame/chart_records.h"

struct KestChartKeyOptions {
    int64_t start = 0;
    std::vector<std::optional<int32_t>> offsets{0};  // nullopt: no press
    int32_t hold = 50;
    uint8_t keys[6] = {50, 51, 99, 98, 97, 49};      // game.ini's defaults
    std::vector<int32_t> stock;                      // music times of Enter presses
};

struct KestChartKeyScript {
    std::string text;
    uint32_t presses = 0;    // key presses written (stock presses included)
    uint32_t unpressed = 0;  // notes without a press ("x", a time before the script's 0 or past its bound)
    // The first press left out because its lines would fall past the latest time a script line
    // may name (kp::kScriptTimeLimitMs): "note <i> at <time> ms" or "the stock press at <t> ms";
    // empty when there is none.
    std::string pastBound;
};

KestChartKeyScript KestMakeChartKeys(const KestChartRecords& chart, const KestChartKeyOptions& options);
// Parses "d,d,x,..." (each a signed whole number or "x"); false on a bad word.
bool KestParseKeyOffsets(const std::string& text, std::vector<std::optional<int32_t>>& out);
