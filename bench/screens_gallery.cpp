// bench-screens, the gallery: the gallery screen on a copy of the demo game folder, headless.
// BM_GalleryOpen200Warm and BM_GalleryOpen200Cold are Open in the picture mode (the three
// windows built, every thumbnail loaded at once, the 700 ms opening fade run) with 200 seen
// picture groups and 200 read scenes, with the thumbnails in the picture cache or the cache
// cleared before each Open. BM_GalleryIdleFrame is one frame of the open picture mode with 16
// thumbnails visible; BM_ViewerScrollFrame1600 is one frame of the viewer scrolling the demo's
// 1600-pixel picture (the curve, the move and the frame).
#include <benchmark/benchmark.h>

#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "render/bg_mng.h"
#include "render/fade_wait.h"
#include "scenario/sc_player.h"
#include "screens/memory_gallery.h"
#include "screens/memory_screen.h"
#include "tools/common/bench_demo.h"
#include "tools/common/bench_engine.h"
#include "tools/common/game_setup.h"

namespace {

struct Gallery : KestBenchStartedDemo {
    Gallery() : KestBenchStartedDemo("gallery") { Ready(); }
    // n picture groups of one picture each (all seen, thumbnails of the demo's pictures) and n
    // read scenes.
    void Fill(int32_t n) {
        IKScPlayer* player = AvgGetScPlayer();
        IKCDBNode* tables = player->GetTableNode();
        IKCDBNode* global = player->GetGlobalNode();
        tables->DeleteNode("/cg");
        tables->DeleteNode("/event");
        const char* thumbs[] = {"cg/ev10_t.pgx", "cg/ev20_t.pgx", "cg/ev30_t.pgx", "cg/ev40_t.pgx"};
        for (int32_t i = 1; i <= n; ++i) {
            const std::string cg = "/cg/" + std::to_string(i * 10) + "/";
            tables->GetString((cg + "thumbnail").c_str())->Set(thumbs[i % 4]);
            tables->GetString((cg + "filename").c_str())->Set("cg/ev40.pgx");
            global->GetLong(("/cg/" + std::to_string(i * 10)).c_str())->Set(1);
            const std::string ev = "/event/" + std::to_string(i) + "/";
            const std::string label = "scene" + std::to_string(i);
            tables->GetString((ev + "label").c_str())->Set(label.c_str());
            tables->GetLong((ev + "cg").c_str())->Set(i * 10);
            global->GetLong(("labels/" + label).c_str())->Set(1);
        }
    }
};

void OpenBench(benchmark::State& state, bool cold) {
    Gallery g;
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    g.Fill(200);
    IKBgMng* pictures = KestIfSingleton<IKBgMng>::Get(IID_KestBgMngInstance);
    for (auto _ : state) {
        state.PauseTiming();
        if (cold && pictures != nullptr) pictures->ClearCache();
        ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
        state.ResumeTiming();
        screen->Open(0);
        state.PauseTiming();
        screen->Close();
        KestRunFrame();
        state.ResumeTiming();
    }
}

void BM_GalleryOpen200Warm(benchmark::State& state) { OpenBench(state, false); }
void BM_GalleryOpen200Cold(benchmark::State& state) { OpenBench(state, true); }
BENCHMARK(BM_GalleryOpen200Warm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GalleryOpen200Cold)->Unit(benchmark::kMillisecond);

void BM_GalleryIdleFrame(benchmark::State& state) {
    Gallery g;
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    g.Fill(16);
    ref_ptr<AVGMemoryScreen> screen(new AVGMemoryScreen());
    screen->Open(0);
    for (auto _ : state) KestRunFrame();
    screen->Close();
}
BENCHMARK(BM_GalleryIdleFrame)->Unit(benchmark::kMicrosecond);

void BM_ViewerScrollFrame1600(benchmark::State& state) {
    Gallery g;
    if (!g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    ref_ptr<IKBg> picture = KestLoadBg("pic/cg/ev40.pgx", 5);
    ref_ptr<KestSpriteBg> view = KestCreateSpriteBg();
    view->SetBgCell(picture.get());
    root->AddChild(view.get(), 200);
    mv_ip curve;
    int32_t t = 0;
    for (auto _ : state) {
        // Back and forth between the two ends of the picture, 300 ms a move.
        const int32_t leg = (t / 300) % 2;
        const int32_t x = AvgInterpolateByCurve(&curve, 300, t % 300, leg == 0 ? 0 : -800, leg == 0 ? -800 : 0);
        view->SetPosition(x, 0, 0);
        KestRunFrame();
        t += 16;
    }
    view->RemoveFromParent();
}
BENCHMARK(BM_ViewerScrollFrame1600)->Unit(benchmark::kMicrosecond);

}  // namespace
