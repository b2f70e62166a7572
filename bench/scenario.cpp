// The scenario player's script reading: AppendFile of a generated 50,000-row script from its
// CSV text and from its binary "BCS" form, beside the floor of reading the same bytes and
// converting them to UTF-8 through the platform; and the command-cell and effect-line parsers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/tag.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"

namespace {

// A script as writers make them: a big label every 500 rows, a small label every 50, command
// rows, page rows with a speaker, a text with double-byte characters and effect tags.
const std::string& ScriptCsv() {
    static const std::string text = [] {
        const std::string speaker = kp::Lit("表示");
        const std::string line = kp::Lit("今日はいい天気ですね、と彼女は言った。");
        std::string t = "%line%,%seq%,%effect%,%bg%,%name%,%text%\r\n";
        t.reserve(50000 * 100);
        for (int i = 1; i < 50000; ++i) {
            t += std::to_string(i) + ",";
            if (i % 500 == 1) {
                t += "@chapter" + std::to_string(i) + ",,,,\r\n";
            } else if (i % 50 == 1) {
                t += "*scene" + std::to_string(i) + ",,,,\r\n";
            } else if (i % 10 == 0) {
                t += "$go scene" + std::to_string(i) + ",\"a, b\",,,,\r\n";
            } else {
                t += ",<wav file=se/a.wav loop>," + std::to_string(i % 30) + "," + speaker + "," + line + "\r\n";
            }
        }
        return t;
    }();
    return text;
}

const std::string& ScriptBcs() {
    static const std::string bytes = [] {
        KestCsvRead table;
        const std::string& text = ScriptCsv();
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
        table.LoadStream(in.get());
        ref_ptr<KestMemStream> out(new KestMemStream());
        table.SaveBinary(out.get());
        std::string b(out->GetSize(), '\0');
        out->Seek(0);
        out->Read(b.data(), static_cast<uint32_t>(b.size()));
        return b;
    }();
    return bytes;
}

void AppendFile(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        ref_ptr<KestScenario> player(new KestScenario());
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
        if (player->AppendFile(in.get(), "main") != S_OK) state.SkipWithError("the script was refused");
        benchmark::DoNotOptimize(player->GetLabels().size());
    }
    // Counted in bytes of the script's text for both forms, so that the rates compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ScriptCsv().size()));
}

void BM_AppendFileCsv(benchmark::State& state) { AppendFile(state, ScriptCsv()); }
void BM_AppendFileBcs(benchmark::State& state) { AppendFile(state, ScriptBcs()); }

// The floor: the same text read from a stream and converted to UTF-8 by the platform.
void BM_ReadAndConvertScript(benchmark::State& state) {
    const std::string& bytes = ScriptCsv();
    for (auto _ : state) {
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(bytes.data()), static_cast<uint32_t>(bytes.size())));
        std::string read(in->GetSize(), '\0');
        in->Read(read.data(), static_cast<uint32_t>(read.size()));
        std::string utf8;
        kp::SjisToUtf8(read, utf8);
        benchmark::DoNotOptimize(utf8.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ParseCommandCell(benchmark::State& state) {
    const std::string cell = std::string("$menu ") + kp::Lit("はい") + ",\"" + kp::Lit("いいえ、まだ") + "\",label\\,x, 3";
    for (auto _ : state) {
        KestScCommandCell out;
        KestScParseCommandCell(nullptr, cell.c_str(), out);
        benchmark::DoNotOptimize(out.params.data());
    }
}

void BM_ScanEffectTags(benchmark::State& state) {
    const std::string line = "<wav file=se/a.wav loop> <shake time=500 x=4 y = 2>\r\n<fade color='ff000080' time=\"1 000\">";
    for (auto _ : state) {
        std::vector<KestTag> tags;
        KestScScanEffectTags(nullptr, line.c_str(), tags);
        benchmark::DoNotOptimize(tags.data());
    }
}

}  // namespace

BENCHMARK(BM_AppendFileCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFileBcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndConvertScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCommandCell);
BENCHMARK(BM_ScanEffectTags);
