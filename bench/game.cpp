// bench-game: the game's start-up and its easing. BM_InitGameDemo is the init step (archives,
// icons, the scenario player with its tables and script, the global data check, sounds and
// flags) on a copy of the build's demo game folder, headless. BM_EaseValue/<form>/<type> is one
// eased value over a whole 400 ms animation per iteration (401 values). BM_SetupFonts is the
// game's fonts, glyph pictures and font sets on the demo folder; BM_TextWindowPageFrame is one
// frame of the text window revealing a 200-character page with its plate, name and glow.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "core/ease_value.h"
#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "director/kest_sc_director.h"
#include "game/menu_window.h"
#include "game/text_window.h"
#include "sprite/sprite_pattern.h"
#include "platform/text.h"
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

void BM_SetupFonts(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 1);
    DemoCopy copy;
    KestGameSetup game(copy.path.string());
    std::string error;
    // The whole init step first: it sets the folder aliases the fonts are loaded through.
    if (!game.Start(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) game.App()->SetupFonts();
}
BENCHMARK(BM_SetupFonts)->Unit(benchmark::kMillisecond);

void BM_TextWindowPageFrame(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 1);
    DemoCopy copy;
    KestGameSetup game(copy.path.string());
    std::string error;
    if (!game.Start(error) || AvgGetScPlayer() == nullptr) {
        state.SkipWithError(error.empty() ? "no player" : error.c_str());
        return;
    }
    KestSkipFade();
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(AvgGetScPlayer());
    ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director.get()));
    KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance)->AddChild(window.get(), 100);
    std::string text;
    while (text.size() < 400) text += kp::Lit("春の風が吹き抜ける町で、二人は約束を交わした。");
    text.resize(400);  // 200 two-byte characters
    auto page = [&] {
        // The page's end as the page player makes it: the state is over before the next.
        window->RequestFinish(3);
        KestRunFrame();
        window->ClearText();
        window->SetName(kp::Lit("ヌエリ"), "");
        window->SetText(text.c_str());
        window->SetState("text_effect");
        KestRunFrame();
    };
    page();
    int32_t frames = 0;
    for (auto _ : state) {
        KestRunFrame();
        if (++frames % 200 == 0 || !window->IsBusy()) {
            state.PauseTiming();
            page();
            state.ResumeTiming();
        }
    }
    window->RemoveFromParent();
    KestRunFrame();
    director->Term();
}
BENCHMARK(BM_TextWindowPageFrame)->Unit(benchmark::kMicrosecond);

// SetMenu of three entries: for each, the label's layout and the five frames built to it.
void BM_MenuSetMenu3(benchmark::State& state) {
    setenv("KEST_PLATFORM", "headless", 1);
    DemoCopy copy;
    KestGameSetup game(copy.path.string());
    std::string error;
    if (!game.Start(error) || AvgGetScPlayer() == nullptr) {
        state.SkipWithError(error.empty() ? "no player" : error.c_str());
        return;
    }
    ref_ptr<KestScDirector> director(new KestScDirector());
    director->Init(AvgGetScPlayer());
    ref_ptr<AVG_MenuWindow> window(new AVG_MenuWindow(director.get()));
    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    const char* texts[3] = {"まっすぐ家に帰る", "店に寄っていく", "噴水の前で待つ"};
    for (int32_t i = 0; i < 3; ++i) {
        menu->GetLongArray("menu_info/order")->SetAt(i + 1, i);
        const std::string item = "menu_item/" + std::to_string(i + 1) + "/";
        menu->GetString((item + "text").c_str())->Set(kp::Lit(texts[i]));
        menu->GetLong((item + "show").c_str())->Set(1);
    }
    for (auto _ : state) window->SetMenu(menu.get());
    window->SetMenu(nullptr);
    director->Term();
}
BENCHMARK(BM_MenuSetMenu3)->Unit(benchmark::kMicrosecond);

// The entry frame's picture of the demo, loaded once per benchmark.
struct MenuFramePicture {
    MenuFramePicture() {
        setenv("KEST_PLATFORM", "headless", 1);
        game = std::make_unique<KestGameSetup>(copy.path.string());
        std::string error;
        if (game->Start(error)) picture = KestLoadStagePicture("parts/frame/win_menu_base.pgx");
    }
    DemoCopy copy;
    std::unique_ptr<KestGameSetup> game;
    ref_ptr<IKBg> picture;
};

const int32_t kMenuCells[6] = {1, 0, 3, 2, 4, 4};

// One frame of a stretch look whose size changes every frame (one build each) beside one
// whose size stays (no build after the first): the worth of the rebuild rule.
void BM_PatternStretch(benchmark::State& state, bool resize) {
    MenuFramePicture demo;
    if (demo.picture.get() == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    ref_ptr<KestSpritePatternEx> look(new KestSpritePatternEx(demo.picture.get(), 0, kMenuCells, false));
    look->SetState("off");
    int32_t n = 0;
    for (auto _ : state) {
        if (resize) look->SetSize(480 + (++n & 63), 48);
        look->OnFrame();
    }
    state.counters["builds"] = look->GetBuildCount();
}
void BM_PatternStretchResize(benchmark::State& state) { BM_PatternStretch(state, true); }
void BM_PatternStretchSteady(benchmark::State& state) { BM_PatternStretch(state, false); }
BENCHMARK(BM_PatternStretchResize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PatternStretchSteady)->Unit(benchmark::kMicrosecond);

// One frame of a crop look whose state alternates: only the source rectangle moves.
void BM_PatternCrop(benchmark::State& state) {
    MenuFramePicture demo;
    if (demo.picture.get() == nullptr) {
        state.SkipWithError("no picture");
        return;
    }
    ref_ptr<KestSpritePatternEx> look(new KestSpritePatternEx(demo.picture.get(), 0, kMenuCells, true));
    int32_t n = 0;
    for (auto _ : state) {
        look->SetState((++n & 1) != 0 ? "off" : "on|focus");
        look->OnFrame();
    }
}
BENCHMARK(BM_PatternCrop)->Unit(benchmark::kMicrosecond);

template <class T>
void BM_EaseValue(benchmark::State& state) {
    const int32_t type = static_cast<int32_t>(state.range(0));
    const T from = static_cast<T>(10);
    const T to = static_cast<T>(250);
    for (auto _ : state) {
        for (int32_t elapsed = 0; elapsed <= 400; ++elapsed) {
            benchmark::DoNotOptimize(KestEaseValue<T>(type, 400, elapsed, from, to));
        }
    }
    state.SetItemsProcessed(state.iterations() * 401);
}
BENCHMARK_TEMPLATE(BM_EaseValue, unsigned char)->Name("BM_EaseValue/uchar")->DenseRange(0, 4);
BENCHMARK_TEMPLATE(BM_EaseValue, int)->Name("BM_EaseValue/int")->DenseRange(0, 4);
BENCHMARK_TEMPLATE(BM_EaseValue, float)->Name("BM_EaseValue/float")->DenseRange(0, 4);

}  // namespace
