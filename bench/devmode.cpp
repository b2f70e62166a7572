// The developer mode's script checker on a generated 100,000-row project with a silent
// director: rows per second, and the most rows checked between two frames (the window stays
// responsive only while that number is small). No library does this job: there is no peer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "core/app.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "platform/path.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "tools/common/recording_director.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kFiles = 10;
constexpr int32_t kRowsPerFile = 10000;

// An application that counts the rows the director saw between its frames.
class CountingApp : public KestAppBase {
public:
    HRESULT Step() override {
        mostRows = std::max(mostRows, rows);
        rows = 0;
        return KestAppBase::Step();
    }
    int64_t rows = 0;
    int64_t mostRows = 0;
};

class CountingDirector : public KestRecordingDirector {
public:
    explicit CountingDirector(CountingApp* app) : app_(app) {}
    HRESULT CheckPage(IKScPlayer*, IKCDBNode*, int32_t) override {
        ++app_->rows;
        return 0;
    }

private:
    CountingApp* app_;
};

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::string sjis;
    kp::Utf8ToSjis(text, sjis);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(sjis.data(), 1, sjis.size(), f);
    std::fclose(f);
}

// The project: ten scripts of 10,000 rows (a label every 500 rows, a command every 10th row,
// page rows with a background, a picture, music and a speaker), and the tables they name.
fs::path MakeProject() {
    const fs::path dir = fs::temp_directory_path() / ("kest-bench-devmode-" + std::to_string(std::random_device()()));
    std::string project = "%filename%\r\n";
    for (int32_t f = 0; f < kFiles; ++f) {
        const std::string name = "s" + std::to_string(f);
        project += name + "\r\n";
        std::string t = "%line%,%seq%,%bg%,%cg%,%music%,%name%,%text%\r\n";
        for (int32_t r = 1; r <= kRowsPerFile; ++r) {
            t += std::to_string(r) + ",";
            if (r % 500 == 1) {
                t += "@l" + name + "_" + std::to_string(r) + ",,,,,\r\n";
            } else if (r % 10 == 0) {
                t += "$go l" + name + "_1,,,,,\r\n";
            } else {
                t += "," + std::to_string(r % 5 + 1) + "," + std::to_string(r % 3 + 1) + ",\"" + std::to_string(r % 4 + 1) +
                     ",80\",表示,今日はいい天気ですね、と彼女は言った。\r\n";
            }
        }
        Write(dir / "scenario" / (name + ".csv"), t);
    }
    Write(dir / "scenario" / "_project.csv", project);
    Write(dir / "scenario" / "_bg.csv", "%no%,%filename%\r\n1,a\r\n2,b\r\n3,c\r\n4,d\r\n5,e\r\n6,f\r\n");
    Write(dir / "scenario" / "_cg.csv", "%no%,%filename%,%thumbnail%\r\n1,a,ta\r\n2,b,tb\r\n3,c,tc\r\n");
    Write(dir / "scenario" / "_music.csv", "%no%,%filename%\r\n1,a\r\n2,b\r\n3,c\r\n4,d\r\n");
    return dir;
}

void BM_CheckScripts100k(benchmark::State& state) {
    const fs::path dir = MakeProject();
    kp::SetGameDir(dir.string());
    {
        KestInterfaceMng mng;
        ref_ptr<CountingApp> app(new CountingApp());
        KestRegisterCurrentApp(app.get());
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        KestCreateInstance(CLSID_KestScenario, made);
        ref_ptr<KestScenario> player(static_cast<KestScenario*>(made.get()));
        ref_ptr<IKCDBNode> settings = KestCreateCDBNode();
        player->Initialize(settings.get(), true);
        ref_ptr<CountingDirector> director(new CountingDirector(app.get()));
        int64_t rows = 0;
        for (auto _ : state) {
            if (player->CheckScripts(director.get()) != S_OK) state.SkipWithError("the check failed");
            rows += int64_t{kFiles} * kRowsPerFile;
        }
        state.counters["rows_per_second"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
        state.counters["most_pages_between_frames"] = static_cast<double>(app->mostRows);
        player.release();
        KestRegisterCurrentApp(nullptr);
    }
    kp::SetGameDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_CheckScripts100k)->Unit(benchmark::kMillisecond)->Iterations(3);
