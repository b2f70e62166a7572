// The scene director's drawing: a scene layer with two full-screen pictures in the middle of a
// cross-fade, drawn by the root job's frame pass, beside pixman compositing the same two
// pictures through solid masks of the same alphas onto x8r8g8b8; and the colour-table filter
// recolouring a whole 800 x 600 frame. The stands and defocused backgrounds: director_stands.h.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/class_registry.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "director/sc_scene_layer.h"
#include "director/sc_sepia_sprite.h"
#include "render/bg.h"
#include "sprite/sprite_bg.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// The alphas of the outgoing and incoming picture about 40 % into a fade.
constexpr uint8_t kOutgoingAlpha = 160;
constexpr uint8_t kIncomingAlpha = 128;

KestInterfaceMng& Manager() {
    static KestInterfaceMng mng;
    KestRegisterEngineClasses();
    return mng;
}

uint32_t Pixel(int32_t x, int32_t y, uint32_t seed) {
    return 0xFF000000u | uint32_t((x * 5 + seed) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 |
           uint32_t((x ^ y ^ seed) & 0xFF);
}

ref_ptr<IKBg> Picture(uint32_t seed) {
    ref_ptr<IKBg> picture = KestCreateBgSized(kWidth, kHeight, false, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) picture->GetRowTable()[y][x] = Pixel(x, y, seed);
    return picture;
}

void BM_LayerCrossFade800x600(benchmark::State& state) {
    Manager();
    ref_ptr<KestRootJob> root(new KestRootJob());
    const int32_t size[2] = {kWidth, kHeight};
    root->Init(size);
    ref_ptr<KestScLayer> layer(new KestScLayer());
    root->AddChild(layer.get(), 0);
    ref_ptr<IKBg> pictures[2] = {Picture(0), Picture(77)};
    ref_ptr<KestSpriteBg> outgoing = KestCreateSpriteBg();
    ref_ptr<KestSpriteBg> incoming = KestCreateSpriteBg();
    outgoing->SetBgCell(pictures[0].get());
    incoming->SetBgCell(pictures[1].get());
    // The layer's two children as a fade leaves them between two steps (no clock runs here).
    layer->SetSprite(outgoing.get(), 0);
    layer->AddChild(incoming.get(), 0);
    outgoing->SetAlpha(kOutgoingAlpha);
    incoming->SetAlpha(kIncomingAlpha);
    root->FramePass();
    root->FramePass();
    for (auto _ : state) {
        outgoing->Invalidate();
        incoming->Invalidate();
        root->FramePass();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    root->RemoveAllChildren();
}
BENCHMARK(BM_LayerCrossFade800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
void BM_PixmanTwoPictureFade800x600(benchmark::State& state) {
    std::vector<uint32_t> a(size_t(kWidth) * kHeight);
    std::vector<uint32_t> b(a.size());
    std::vector<uint32_t> dst(a.size(), 0xFF000000u);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            a[size_t(y) * kWidth + size_t(x)] = Pixel(x, y, 0);
            b[size_t(y) * kWidth + size_t(x)] = Pixel(x, y, 77);
        }
    }
    pixman_image_t* sa = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, a.data(), kWidth * 4);
    pixman_image_t* sb = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, b.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    const pixman_color_t ma{0, 0, 0, uint16_t(kOutgoingAlpha * 257)};
    const pixman_color_t mb{0, 0, 0, uint16_t(kIncomingAlpha * 257)};
    pixman_image_t* maskA = pixman_image_create_solid_fill(&ma);
    pixman_image_t* maskB = pixman_image_create_solid_fill(&mb);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, sa, maskA, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        pixman_image_composite32(PIXMAN_OP_OVER, sb, maskB, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    for (pixman_image_t* image : {sa, sb, d, maskA, maskB}) pixman_image_unref(image);
}
BENCHMARK(BM_PixmanTwoPictureFade800x600)->Unit(benchmark::kMillisecond);
#endif

void BM_SepiaRecolour800x600(benchmark::State& state) {
    Manager();
    ref_ptr<IKBg> frame = Picture(5);
    ref_ptr<KestScSepiaSprite> sepia(new KestScSepiaSprite(nullptr));
    sepia->SetSize(kWidth, kHeight);
    sepia->UpdateWorldState(nullptr, nullptr);
    const RECT all{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        sepia->Draw(frame.get(), sepia->GetWorldState(), &all);
        benchmark::DoNotOptimize(frame->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SepiaRecolour800x600)->Unit(benchmark::kMillisecond);

}  // namespace

#include "director_stands.h"  // NOLINT: the stand and defocus benchmarks
