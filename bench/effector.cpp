// The cost of a sprite effector's render layer: the root job's frame pass over a full-screen
// backdrop redrawn every frame, without and with an effector (default plug-in: the layer copies
// the scene); and a translucent 800 x 600 box over an opaque picture beside pixman's OVER of a
// solid colour of the same alpha onto x8r8g8b8, the same blend.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/interface_mng.h"
#include "core/root_job.h"
#include "render/bg.h"
#include "render/sprite_effector.h"
#include "sprite/sprite_box.h"
#include "tools/common/bench_engine.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>

#include "bench/pixman_composite.h"
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

// A root job with an opaque full-screen box, optionally under an active effector.
struct Scene {
    ref_ptr<KestRootJob> root;
    ref_ptr<KestSpriteBox> backdrop;
    ref_ptr<KestSpriteEffector> effector;

    explicit Scene(bool withEffector) {
        KestBenchEngine();
        root.reset(new KestRootJob());
        const int32_t size[2] = {kWidth, kHeight};
        root->Init(size);
        backdrop.reset(new KestSpriteBox());
        backdrop->SetSize(kWidth, kHeight);
        backdrop->SetColor(KestColor{0x30, 0x60, 0x90, 255});
        root->AddChild(backdrop.get(), 0);
        if (withEffector) {
            effector.reset(new KestSpriteEffector());
            effector->SetActive(true);
            root->AddChild(effector.get(), 10000);
        }
        root->FramePass();
        root->FramePass();
    }
    ~Scene() { root->RemoveAllChildren(); }

    void Run(benchmark::State& state) {
        for (auto _ : state) {
            backdrop->Invalidate();
            root->FramePass();
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    }
};

void BM_FramePass800x600(benchmark::State& state) {
    Scene scene(false);
    scene.Run(state);
}
BENCHMARK(BM_FramePass800x600)->Unit(benchmark::kMillisecond);

void BM_FramePassWithEffector800x600(benchmark::State& state) {
    Scene scene(true);
    scene.Run(state);
}
BENCHMARK(BM_FramePassWithEffector800x600)->Unit(benchmark::kMillisecond);

uint32_t GroundPixel(int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

void BM_SpriteBoxTranslucent800x600(benchmark::State& state) {
    KestBenchEngine();
    ref_ptr<IKBg> picture(new KestBg);
    picture->Create(kWidth, kHeight, false, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) picture->GetRowTable()[y][x] = GroundPixel(x, y);
    ref_ptr<KestSpriteBox> box(new KestSpriteBox());
    box->SetSize(kWidth, kHeight);
    box->SetColor(KestColor{0x30, 0x60, 0x90, 128});
    box->UpdateWorldState(nullptr, nullptr);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        box->Draw(picture.get(), box->GetWorldState(), &all);
        benchmark::DoNotOptimize(picture->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SpriteBoxTranslucent800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
void BM_PixmanOverSolid800x600(benchmark::State& state) {
    std::vector<uint32_t> dst = kest_bench::MakePixels(kWidth, kHeight, GroundPixel);
    // Premultiplied, 16 bits per channel: 0x30, 0x60, 0x90 at alpha 128.
    auto pre = [](uint32_t c) { return uint16_t((c * 128 / 255) * 257); };
    const pixman_color_t colour{pre(0x30), pre(0x60), pre(0x90), uint16_t(128 * 257)};
    pixman_image_t* s = pixman_image_create_solid_fill(&colour);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    kest_bench::PixmanCompositeLoop(state, PIXMAN_OP_OVER, s, nullptr, d, kWidth, kHeight, dst.data());
}
BENCHMARK(BM_PixmanOverSolid800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
