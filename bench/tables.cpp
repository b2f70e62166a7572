// Tables: a 50,000-row script loaded from CSV text (two parsing passes) versus from its
// binary "BCS" form (one LZSS expansion, no parsing); and a table of 3,000 rows of 1,000 number
// cells (9 MB) loaded and made binary as `kesttool table csv2bcs` does, once of cells "11" and
// once of cells "01" (whose written text is kept beside the number), with the peak of the heap
// each needs ("peak_MB": the most bytes held at once by the work, over what was held before it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/text.h"

namespace {

// The heap this program holds: every allocation goes through the counting operators below.
std::atomic<size_t> g_heapNow{0};
std::atomic<size_t> g_heapPeak{0};

}  // namespace

// Each block carries its size in front of it, so that a release knows what it gives back. (GCC,
// seeing the pair inlined, takes the free of what this new gave for a mismatch.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
    constexpr size_t kHead = alignof(std::max_align_t);
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHead));
    if (block == nullptr) throw std::bad_alloc();
    *reinterpret_cast<size_t*>(block) = size;
    const size_t now = g_heapNow.fetch_add(size, std::memory_order_relaxed) + size;
    size_t peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
    return block + kHead;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    constexpr size_t kHead = alignof(std::max_align_t);
    auto* block = static_cast<unsigned char*>(p) - kHead;
    g_heapNow.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop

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

// 3,000 rows of 1,000 cells, each "11" (the number's own text) or "01" (a number written
// otherwise): 9 MB of text either way.
const std::string& NumberTable(bool leadingZero) {
    static std::string tables[2];
    std::string& t = tables[leadingZero ? 1 : 0];
    if (t.empty()) {
        const std::string cell = leadingZero ? "01" : "11";
        t.reserve(3000 * 3000);
        for (int r = 0; r < 3000; ++r) {
            for (int c = 0; c < 1000; ++c) {
                t += cell;
                t += c + 1 < 1000 ? "," : "\r\n";
            }
        }
    }
    return t;
}

// Loads the table (state.range(0): 1 for cells "01") and, with state.range(1), writes its binary
// form, as `kesttool table csv2bcs` does.
void BM_NumberTable(benchmark::State& state) {
    const std::string& text = NumberTable(state.range(0) != 0);
    const bool binary = state.range(1) != 0;
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = g_heapNow.load();
        g_heapPeak.store(before);
        {
            KestCsvRead table;
            ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
            benchmark::DoNotOptimize(table.LoadStream(in.get()));
            if (binary) {
                ref_ptr<KestMemStream> out(new KestMemStream());
                benchmark::DoNotOptimize(table.SaveBinary(out.get()));
            }
        }
        peak = std::max(peak, g_heapPeak.load() - before);
    }
    state.SetLabel(std::string(state.range(0) != 0 ? "cells 01" : "cells 11") + (binary ? ", load and save" : ", load"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["peak_MB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_LoadCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NumberTable)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"zero", "save"})->Unit(benchmark::kMillisecond);
