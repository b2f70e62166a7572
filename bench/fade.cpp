// Transition plug-ins on 800 x 600 frames: one whole-target cross-fade Draw at level 128 beside
// pixman's OVER of the old frame through a solid mask of alpha 128 onto the new one (the same
// mix), the rule-map fade, the shading-off level build of modes 0 and 2 (BeginFromTo: 19 and 28
// blurs, the hitch at a transition's start), and one mid-transition Draw of the panel and
// rotate fades.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "render/alpha_map.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "render/sf_cross_fade.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"
#include "render/sf_shading_off_fade.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// The plug-ins make pictures and maps by class identifier.
void EnsureEngine() {
    static const bool ready = [] {
        KestCreateInterfaceMng();
        KestRegisterEngineClasses();
        return true;
    }();
    (void)ready;
}

ref_ptr<IKBg> Frame(uint32_t (*pixel)(int32_t, int32_t)) {
    KestBuildBlendTables();
    ref_ptr<IKBg> bg(new KestBg);
    bg->Create(kWidth, kHeight, false, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) bg->GetRowTable()[y][x] = pixel(x, y) & 0xFFFFFF;
    return bg;
}

void Finish(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kWidth * kHeight); }

void RunDraw(benchmark::State& state, IKFaderPlugin* fade, int32_t elapsed) {
    EnsureEngine();
    ref_ptr<IKFaderPlugin> hold(fade);
    ref_ptr<IKBg> from = Frame(kest_bench::SourcePixel);
    ref_ptr<IKBg> to = Frame(kest_bench::DestPixel);
    ref_ptr<IKBg> target = Frame(kest_bench::SourcePixel);
    fade->BeginFrom(1000, from.get());
    fade->BeginFromTo(1000, from.get(), to.get());
    fade->Step(1000, elapsed, to.get());
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        fade->Draw(target.get(), &all, to.get());
        benchmark::DoNotOptimize(target->GetBits());
        benchmark::ClobberMemory();
    }
    Finish(state);
}

// Level 128: linear easing at 498 of 1000 ms.
void BM_CrossFadeMix800x600(benchmark::State& state) { RunDraw(state, new SfCrossFade(0), 498); }
BENCHMARK(BM_CrossFadeMix800x600)->Unit(benchmark::kMillisecond);

void BM_CrossFadeRule800x600(benchmark::State& state) {
    EnsureEngine();
    ref_ptr<IKAlphaMap> map = KestCreateAlphaMap();
    map->Create(kWidth, kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) map->GetBits()[y * map->GetPitch() + x] = uint8_t((x + y) * 255 / 1400);
    RunDraw(state, new SfCrossFade(map.get(), 32, false, nullptr, 0), 498);
}
BENCHMARK(BM_CrossFadeRule800x600)->Unit(benchmark::kMillisecond);

void BM_ShadingOffBuild800x600(benchmark::State& state) {
    EnsureEngine();
    ref_ptr<IKBg> from = Frame(kest_bench::SourcePixel);
    ref_ptr<IKBg> to = Frame(kest_bench::DestPixel);
    ref_ptr<SfShadingOffFade> fade(new SfShadingOffFade(int32_t(state.range(0)), 0));
    for (auto _ : state) {
        fade->BeginFromTo(1000, from.get(), to.get());
        benchmark::DoNotOptimize(fade->GetLevels().data());
    }
    Finish(state);
}
BENCHMARK(BM_ShadingOffBuild800x600)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PanelFadeFrame800x600(benchmark::State& state) { RunDraw(state, new SfPanelFade(1), 400); }
BENCHMARK(BM_PanelFadeFrame800x600)->Unit(benchmark::kMillisecond);

void BM_RotateFadeFrame800x600(benchmark::State& state) { RunDraw(state, new SfRotateFade(0x33, 0.5f), 400); }
BENCHMARK(BM_RotateFadeFrame800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
// The old frame OVER the new one through a solid mask of alpha 128, both opaque: each byte
// becomes new + (old - new) * 128 / 255, the cross fade's mix at level 128. The new frame is
// composited onto in place; the cost of one pass does not depend on what it holds.
void BM_PixmanCrossFade800x600(benchmark::State& state) {
    std::vector<uint32_t> from = kest_bench::MakePixels(kWidth, kHeight, kest_bench::SourcePixel);
    std::vector<uint32_t> to = kest_bench::MakePixels(kWidth, kHeight, kest_bench::DestPixel);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, from.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, to.data(), kWidth * 4);
    const pixman_color_t half{0, 0, 0, 0x8080};
    pixman_image_t* mask = pixman_image_create_solid_fill(&half);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, mask, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    pixman_image_unref(mask);
    pixman_image_unref(d);
    pixman_image_unref(s);
    Finish(state);
}
BENCHMARK(BM_PixmanCrossFade800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
