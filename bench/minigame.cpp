// The minigame: reading the largest chart the count field can announce.
#include <benchmark/benchmark.h>

#include <vector>

#include "minigame/chart_records.h"
#include "tools/common/chart_writer.h"

namespace {

void BM_ReadChart65535(benchmark::State& state) {
    std::vector<KestChartRecord> records;
    for (int i = 0; i < 65535; ++i) records.push_back({3000 + 125 * i, static_cast<int8_t>(i % 16)});
    const std::vector<uint8_t> zbs = KestWriteChart(records);
    for (auto _ : state) {
        KestChartRecords chart = KestReadChartRecords(zbs.data(), zbs.size());
        benchmark::DoNotOptimize(chart.records.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(zbs.size()));
}
BENCHMARK(BM_ReadChart65535);

}  // namespace
