// Writer of minigame chart files for fixtures, the demo data and kesttool: the records in the
// order given, any key byte as it is, and a count field that may differ from the number of
// records (to make charts that announce more or fewer notes than they hold). Every field the
// game never reads is written as zeros.
//
//   std::vector<uint8_t> zbs = KestWriteChart({{3000, 0}, {3500, 12}});
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "minigame/chart_records.h"

std::vector<uint8_t> KestWriteChart(const std::vector<KestChartRecord>& records,
                                    std::optional<uint16_t> count = std::nullopt);

// The chart text of the demo sources and `kesttool chart make`: one record per line, the time
// in ms (signed 32-bit) and the key byte as stored (-128 to 127); blank lines and text after
// "#" are ignored. On a bad line: false, with "line <n>: <cause>" in `error`, the cause naming
// the field and its value as written ("the time 2147483648 is outside -2147483648 to 2147483647").
bool KestParseChartText(const std::string& text, std::vector<KestChartRecord>& out, std::string& error);
