// The scenario player's script reading: AppendFile of a generated 50,000-row script from its
// CSV text and from its binary "BCS" form, beside the floor of reading the same bytes and
// converting them to UTF-8 through the platform; the command-cell and effect-line parsers;
// and the execution loop: 10,000 page rows with stand, music and effect cells through Run
// with a silent recording director, beside one roll-over of the same page (NextPage), and
// 10,000 command rows ($fadd, $cmp, $true) through the interpreter.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/tag.h"
#include "data/csv_read.h"
#include "data/mem_stream.h"
#include "platform/text.h"
#include "scenario/sc_command_cell.h"
#include "scenario/sc_scenario.h"
#include "tools/common/recording_director.h"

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

// One label of 10,000 page rows, each with a standing picture, music, two effect lines, a
// speaker and a text.
const std::string& PagesCsv() {
    static const std::string text = [] {
        const std::string row = std::string(",,\"ken,dress\",\"1,2\",\"120,40\",\"12,80\",") +
                                "<shake x=4 y=2> <wav file=se/a.wav>," + kp::Lit("表示") + "," +
                                kp::Lit("今日はいい天気ですね、と彼女は言った。") + "\r\n";
        std::string t = "%line%,%seq%,%st0_name%,%st0_face%,%st0_pos%,%music%,%effect%,%name%,%text%\r\n";
        t += "1,@bench,,,,,,,\r\n";
        for (int i = 2; i <= 10001; ++i) t += std::to_string(i) + row;
        return t;
    }();
    return text;
}

// A player with the page script loaded, an application whose Step does nothing, and a
// director that records nothing.
struct PageRun {
    PageRun() {
        app = new KestAppBase();
        KestRegisterCurrentApp(app.get());
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        KestCreateInstance(CLSID_KestScenario, made);
        player.reset(static_cast<KestScenario*>(made.get()));
        settings = KestCreateCDBNode();
        player->Initialize(settings.get(), false);
        const std::string& text = PagesCsv();
        ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
        ok = player->AppendFile(in.get(), "bench") == S_OK;
        director = new KestRecordingDirector();
        director->SetKeepLines(false);
    }
    ~PageRun() {
        player.release();
        KestRegisterCurrentApp(nullptr);
    }

    KestInterfaceMng mng;
    ref_ptr<KestAppBase> app;
    ref_ptr<KestScenario> player;
    ref_ptr<IKCDBNode> settings;
    ref_ptr<KestRecordingDirector> director;
    bool ok = false;
};

void BM_RunPages10000(benchmark::State& state) {
    PageRun run;
    if (!run.ok) state.SkipWithError("the script was refused");
    for (auto _ : state) {
        run.player->Restart("bench");
        run.player->Run(run.director.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
    state.counters["pages"] = static_cast<double>(run.director->GetPageCount()) / static_cast<double>(state.iterations());
}

// One label of 10,000 command rows: a counter added to, compared and tested, three rows to a
// script line ($true with the flag set lets the next line run).
const std::string& CommandsCsv() {
    static const std::string text = [] {
        std::string t = "%line%,%seq%\r\n1,@bench_commands\r\n";
        int line = 2;
        for (int i = 0; i < 10000; ++i) {
            if (i % 3 == 0) {
                t += std::to_string(line++) + ",\"$fadd n,1\"\r\n";
            } else if (i % 3 == 1) {
                t += kp::Lit("↓") + std::string(",\"$cmp n,>,0\"\r\n");
            } else {
                t += kp::Lit("↓") + std::string(",$true\r\n");
            }
        }
        return t;
    }();
    return text;
}

void BM_CommandRows10000(benchmark::State& state) {
    PageRun run;
    const std::string& text = CommandsCsv();
    ref_ptr<KestMemStream> in(new KestMemStream(const_cast<char*>(text.data()), static_cast<uint32_t>(text.size())));
    if (!run.ok || run.player->AppendFile(in.get(), "commands") != S_OK) state.SkipWithError("the script was refused");
    run.player->DefineVariable("n", true, 0, true);
    for (auto _ : state) {
        run.player->Restart("bench_commands");
        run.player->Run(run.director.get());
    }
    if (run.player->GetVariable("n") != 3334) state.SkipWithError("the rows did not all run");
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}

// One roll-over of the page that the run above builds (restored before each roll-over).
void BM_NextPage(benchmark::State& state) {
    PageRun run;
    run.director->SetPageLimit(0);  // one page is built and played, then the run ends
    run.player->Restart("bench");
    run.player->Run(run.director.get());
    ref_ptr<IKCDBNode> built = KestCreateCDBNode();
    built->CopyFrom(run.player->GetPageNode());
    KestScPageSet set;
    set.current = KestCreateCDBNode();
    set.previous = KestCreateCDBNode();
    set.defaults = KestCreateCDBNode();
    set.defaults->GetLong("music_fade/fadeout_time")->Set(700);
    for (auto _ : state) {
        state.PauseTiming();
        set.current->CopyFrom(built.get());
        state.ResumeTiming();
        set.NextPage();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_AppendFileCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AppendFileBcs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndConvertScript)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCommandCell);
BENCHMARK(BM_ScanEffectTags);
BENCHMARK(BM_RunPages10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CommandRows10000)->Unit(benchmark::kMillisecond);
