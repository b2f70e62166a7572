// Tables: a 50,000-row script loaded from CSV text (two parsing passes) versus from its
// binary "BCS" form (one LZSS expansion, no parsing).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/text.h"

namespace {

// A script-like table: a label column, a command or speaker, a text with a double-byte
// character, a quoted cell with a comma, numbers.
const std::string& ScriptText() {
    static const std::string text = [] {
        const std::string speaker = kp::Lit("表示");
        std::string t;
        t.reserve(50000 * 80);
        for (int i = 0; i < 50000; ++i) {
            t += (i % 50 == 0) ? "*label" + std::to_string(i) : "";
            t += ',';
            t += (i % 7 == 0) ? "bg" : speaker;
            t += ",\"line " + std::to_string(i) + ", with a comma\",";
            t += std::to_string(i * 3) + "," + std::to_string(i % 100) + ".5,,voice" + std::to_string(i) + "\r\n";
        }
        return t;
    }();
    return text;
}

const std::vector<uint8_t>& ScriptBinary() {
    static const std::vector<uint8_t> bytes = [] {
        KestCsvRead table;
        const std::string& text = ScriptText();
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
        table.LoadStream(in.get());
        ref_ptr<KestMemStream> out(new KestMemStream());
        table.SaveBinary(out.get());
        std::vector<uint8_t> b(out->GetSize());
        out->Seek(0);
        out->Read(b.data(), static_cast<uint32_t>(b.size()));
        return b;
    }();
    return bytes;
}

void BM_LoadCsv(benchmark::State& state) {
    const std::string& text = ScriptText();
    for (auto _ : state) {
        KestCsvRead table;
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
        benchmark::DoNotOptimize(table.LoadStream(in.get()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["rows"] = 50000;
}

void BM_LoadBcs(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = ScriptBinary();
    for (auto _ : state) {
        KestCsvRead table;
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
        benchmark::DoNotOptimize(table.LoadStream(in.get()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["rows"] = 50000;
}

}  // namespace

BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBcs)->Unit(benchmark::kMillisecond);
