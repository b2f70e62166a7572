// bench-screens: the title and configuration screens on a copy of the demo game, headless.
// BM_TitleWaitingFrame is one frame of the waiting title (picture, logo, five buttons);
// BM_ConfigPageOpenSettings builds the settings page (fifteen lines bound to their settings,
// headings and option texts rendered) and lays it out; BM_ConfigPageIdleFrame is one frame
// of the open settings page with nothing changing (the counter "textbutton_builds" should
// stay 0: option texts are rebuilt only when a setting changes); BM_ConfigSliderDragFrame is
// one frame of the volume page while the music slider is dragged (a new value written each
// frame).
#include <benchmark/benchmark.h>

#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "game/app_class.h"
#include "platform/headless.h"
#include "render/fade_wait.h"
#include "screens/avg_config_page.h"
#include "screens/avg_title.h"
#include "screens/title_screen.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"

namespace {

// The game set up headless on a copy of the demo folder.
struct ScreensDemo {
    ScreensDemo() : copy("screens"), game(Headless(copy.path.string())) {
        if (!game.Start(error) && error.empty()) error = "the game did not start";
        if (error.empty() && AvgGetScPlayer() == nullptr) error = "no player";
        if (error.empty()) KestSkipFade();
    }
    static std::string Headless(std::string folder) {
        setenv("KEST_PLATFORM", "headless", 1);
        return folder;
    }
    KestBenchDemoCopy copy;
    KestGameSetup game;
    std::string error;
};

KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

void BM_TitleWaitingFrame(benchmark::State& state) {
    ScreensDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    // The title runs its opening and rises its buttons; the frames are measured inside its
    // waiting loop through the events hook, then the end button is set on and the title returns.
    AvgTitleEvents events;
    events.waiting = [&](int32_t, int32_t, const std::vector<AvgTitleButton*>& buttons) {
        for (int i = 0; i < 100; ++i) KestRunFrame();  // the buttons stand
        for (auto _ : state) KestRunFrame();
        buttons[4]->SetOn(true);  // the end button: the title returns
    };
    AvgSetTitleEvents(&events);
    AvgRunTitleScreen();
    AvgSetTitleEvents(nullptr);
}
BENCHMARK(BM_TitleWaitingFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfigPageOpenSettings(benchmark::State& state) {
    ScreensDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    for (auto _ : state) {
        AvgConfigPage page;
        AvgDefineConfigPage(page, "");
        int32_t w = 0, h = 0;
        page.ContentSize(&w, &h);
        page.Layout(w, h);
        benchmark::DoNotOptimize(page.GetPageSprite());
    }
}
BENCHMARK(BM_ConfigPageOpenSettings)->Unit(benchmark::kMillisecond);

// A page laid out and added under the root job as Run adds it, without its modal loop.
void OpenOnRoot(AvgConfigPage& page, const char* name) {
    AvgDefineConfigPage(page, name);
    int32_t w = 0, h = 0;
    page.ContentSize(&w, &h);
    page.Layout(w, h);
    Root()->AddChild(page.GetPageSprite(), 1000);
    for (int i = 0; i < 3; ++i) KestRunFrame();
}

int32_t TextButtonBuilds(AvgConfigPage& page) {
    int32_t builds = 0;
    for (const AvgConfigPage::Row& r : page.GetRows())
        if (auto* list = dynamic_cast<AvgCfgList*>(r.row.get())) builds += list->GetTextButtonBuilds();
    return builds;
}

void BM_ConfigPageIdleFrame(benchmark::State& state) {
    ScreensDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    AvgConfigPage page;
    OpenOnRoot(page, "");
    const int32_t before = TextButtonBuilds(page);
    for (auto _ : state) {
        bool cancelled = false;
        benchmark::DoNotOptimize(page.Turn(cancelled));
        KestRunFrame();
    }
    state.counters["textbutton_builds"] = TextButtonBuilds(page) - before;
    page.GetPageSprite()->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_ConfigPageIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_ConfigSliderDragFrame(benchmark::State& state) {
    ScreensDemo demo;
    if (!demo.error.empty()) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    AvgConfigPage page;
    OpenOnRoot(page, "volume");
    // The music slider's row: grab it at its left end, then move the pointer along it.
    const AvgConfigPage::Row& row = page.GetRows()[1];
    const float* pagePos = page.GetPageSprite()->GetPosition();
    const int32_t x0 = static_cast<int32_t>(pagePos[0] + row.row->GetPosition()[0]) + 6;
    const int32_t y = static_cast<int32_t>(pagePos[1] + row.row->GetPosition()[1]) + row.row->GetSize()[1] / 2;
    const int32_t width = row.row->GetSize()[0] - 12;
    kp::headless::InjectMouseMove(x0, y);
    KestRunFrame();
    kp::headless::InjectButton(0, true);
    KestRunFrame();
    int32_t step = 0;
    for (auto _ : state) {
        kp::headless::InjectMouseMove(x0 + (step * 23) % width, y);
        ++step;
        bool cancelled = false;
        benchmark::DoNotOptimize(page.Turn(cancelled));
        KestRunFrame();
    }
    kp::headless::InjectButton(0, false);
    KestRunFrame();
    page.GetPageSprite()->RemoveFromParent();
    KestRunFrame();
}
BENCHMARK(BM_ConfigSliderDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
