// bench-game: the game's start-up. BM_InitGameDemo is the init step (archives, icons, the
// scenario player with its tables and script, the global data check, sounds and flags) on a
// copy of the build's demo game folder, headless.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "game/app_class.h"
#include "platform/headless.h"
#include "render/fade_wait.h"
#include "tools/common/game_setup.h"

namespace {

namespace fs = std::filesystem;

// A copy of build/game (beside build/bin, where this program lives) in a temporary folder.
struct DemoCopy {
    DemoCopy() {
        const fs::path game = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "game";
        path = fs::temp_directory_path() / ("kest-bench-game-" + std::to_string(std::random_device()()));
        fs::remove_all(path);
        fs::create_directories(path);
        for (const char* part : {"config.cfg", "game.ini", "data", "module"}) {
            fs::copy(game / part, path / part, fs::copy_options::recursive);
        }
    }
    ~DemoCopy() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    fs::path path;
};

void BM_InitGameDemo(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 1);
    DemoCopy copy;
    KestGameSetup game(copy.path.string());
    std::string error;
    if (!game.StartEngine(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(game.App()->InitGame());
        state.PauseTiming();
        game.App()->StopPlayer();
        KestSkipFade();  // the logo's frozen picture goes before the next round
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InitGameDemo)->Unit(benchmark::kMillisecond);

}  // namespace
