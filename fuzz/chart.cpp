// Fuzz target for the minigame's chart record reader and the summary that `kesttool chart info`
// prints. Whatever the reader accepts is written again and must read back to the same records.
//   scripts/fuzz chart [seconds]
#include <cstdint>
#include <cstdlib>

#include "minigame/chart_records.h"
#include "tools/common/chart_summary.h"
#include "tools/common/chart_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const KestChartRecords chart = KestReadChartRecords(data, size);
    KestChartSummary(chart, true);
    if (chart.status != KestChartRecords::kOk) return 0;
    if (chart.records.size() > chart.count) __builtin_trap();
    const std::vector<uint8_t> again = KestWriteChart(chart.records);
    const KestChartRecords back = KestReadChartRecords(again.data(), again.size());
    if (back.status != KestChartRecords::kOk || back.truncated || back.skipped != chart.skipped ||
        back.records.size() != chart.records.size())
        __builtin_trap();
    for (size_t i = 0; i < back.records.size(); ++i)
        if (back.records[i].time != chart.records[i].time || back.records[i].key != chart.records[i].key)
            __builtin_trap();
    return 0;
}
