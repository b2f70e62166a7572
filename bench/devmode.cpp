// The developer mode: the script checker on a generated 100,000-row project with a silent
// director (rows per second, and the most rows checked between two frames: the window stays
// responsive only while that number is small); one megabyte through the developer channel
// beside the same bytes through a bare socket pair (the floor any channel has); the data
// archive of the demo game. No library does these jobs: there is no peer.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/app.h"
#include "core/class_registry.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "data/cdb.h"
#include "platform/dev_channel.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/path.h"
#include "platform/window.h"
#include "platform/text.h"
#include "scenario/sc_scenario.h"
#include "tools/common/demo_game.h"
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
    HRESULT CheckPage(IKScPlayer*, IKCDBNode*, IKStream*) override {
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

constexpr size_t kMegabyte = 1u << 20;

uint64_t deliveredBytes = 0;

LRESULT CountCopyData(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kp::WM_COPYDATA) {
        if (const auto* data = static_cast<const kp::COPYDATASTRUCT*>(kp::MessagePointer(lParam))) {
            deliveredBytes += data->cbData;
        }
        return 1;
    }
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

// One megabyte from a sender thread to a receiving window through the channel, the engine
// thread pumping as the game's frames do.
void BM_ChannelDeliver1MB(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 0);
    const fs::path dir = fs::temp_directory_path() / ("kest-bench-channel-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "game");
    fs::create_directories(dir / "run");
    setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    kp::SetGameDir((dir / "game").string());
    kp::headless::SetDevChannelPacing(false);
    kp::WNDCLASS wc;
    wc.className = "BenchDevChannel";
    wc.proc = CountCopyData;
    if (!kp::IsClassRegistered(wc.className.c_str())) kp::RegisterClass(wc);
    HWND window = kp::CreateWindowEx(0, wc.className.c_str(), "bench", kp::WS_VISIBLE, 0, 0, 100, 100, nullptr);
    if (!kp::OpenDevChannel(window, nullptr)) state.SkipWithError("the channel does not open");
    const std::string payload(kMegabyte, 'x');
    const std::string folder = (dir / "game").string();
    for (auto _ : state) {
        std::atomic<bool> finished{false};
        std::string answer;
        std::thread sender([&] {
            kp::SendDevPayload(folder, payload, 0, answer);
            finished = true;
        });
        kp::MSG m;
        while (!finished) {
            while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&m);
        }
        sender.join();
        if (answer != "delivered 1048576") state.SkipWithError(answer.c_str());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMegabyte));
    kp::CloseDevChannel();
    kp::DestroyWindow(window);
    kp::SetGameDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

// The floor: the same megabyte through a socket pair between two threads.
void BM_SocketPairCopy1MB(benchmark::State& state) {
    const std::string payload(kMegabyte, 'x');
    std::string received(kMegabyte, '\0');
    for (auto _ : state) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) state.SkipWithError("no socket pair");
        std::thread sender([&] {
            size_t done = 0;
            while (done < payload.size()) {
                const ssize_t n = write(fds[0], payload.data() + done, payload.size() - done);
                if (n <= 0) break;
                done += static_cast<size_t>(n);
            }
        });
        size_t got = 0;
        while (got < received.size()) {
            const ssize_t n = read(fds[1], received.data() + got, received.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        sender.join();
        close(fds[0]);
        close(fds[1]);
        benchmark::DoNotOptimize(received.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kMegabyte));
}

// The data archive of the demo game's tables and scripts.
void BM_BuildDataArchiveDemo(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("kest-bench-archive-" + std::to_string(std::random_device()()));
    KestDemoOptions options;
    options.sources = std::string(KEST_SOURCE_DIR) + "/tools/demo";
    options.fonts = false;
    options.stands = false;  // standing pictures need the cipher module, loaded only below
    KestDemoResult result;
    std::string error;
    if (!KestWriteDemoGame(dir.string(), options, result, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    // The archive is written through the game's cipher module, as the game folder holds it.
    fs::create_directories(dir / "module");
    std::error_code copied;
    fs::copy_file(fs::path(KEST_GAME_BUILD_DIR) / "module" / "secure.dll", dir / "module" / "secure.dll", copied);
    kp::SetGameDir(dir.string());
    {
        KestInterfaceMng mng;
        KestRegisterEngineClasses();  // the stream manager that maps the scenario folder
        IKInterfaceMng* manager = KestGetInterfaceMng();
        if (manager == nullptr || manager->LoadModule("module/secure.dll") < 0) state.SkipWithError("no module/secure.dll in the build");
        KestRegisterScenarioFactory();
        ref_ptr<IKScPlayer> made;
        KestCreateInstance(CLSID_KestScenario, made);
        ref_ptr<IKCDBNode> settings = KestCreateCDBNode();
        settings->GetString("folder/scenario")->Set("data/scenario");  // as the demo's config.cfg names it
        if (FAILED(made->Initialize(settings.get(), true))) state.SkipWithError("the demo project does not load");
        for (auto _ : state) {
            if (made->BuildDataArchive("bench_data.dat") != S_OK) state.SkipWithError("the archive was not built");
        }
        std::error_code size;
        state.counters["archive_bytes"] = static_cast<double>(fs::file_size(dir / "bench_data.dat", size));
        made.release();
    }
    kp::SetGameDir("");
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace

BENCHMARK(BM_CheckScripts100k)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ChannelDeliver1MB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SocketPairCopy1MB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BuildDataArchiveDemo)->Unit(benchmark::kMillisecond);
