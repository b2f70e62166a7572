// Blend throughput on 800 x 600: every blend mode (0-15) and layer mode (16-31) in its four cases
// through KestBlendRect (0 full, 1 fade at 128, 2 onto a destination with alpha, 3 alpha fade at
// 128; mode 13 draws nothing) with the installed kernels (BM_Blend), and with the rows of each
// level, scalar reference, SSE2 and AVX2 (BM_BlendAt/<mode>/<case>/<level 0, 1, 2>,
// the label naming the rows that ran), the director's tint through Blt type 14 (a uniform colour
// picture of 400 x 600 stretched over a 600 x 600 picture with alpha at opacity 160), and, side by
// side, pixman's counterparts of ten modes on the same pixels premultiplied (the pixels differ by
// design: only speed is compared).
// Counterparts of modes 0-15: OVER for 12, MULTIPLY 6, SCREEN 10, DARKEN 8, LIGHTEN 9, COLOR_DODGE 7.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"
#include "render/bg.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

using kest_bench::DestPixel;
using kest_bench::SourcePixel;

std::vector<uint32_t> Fill(uint32_t (*pixel)(int32_t, int32_t)) { return kest_bench::MakePixels(kWidth, kHeight, pixel); }

// Blends the 800 x 600 pictures with the kernels installed now.
void RunBlend(benchmark::State& state, uint32_t mode, int64_t kase)
{
    std::vector<uint32_t> src = Fill(SourcePixel), dst = Fill(DestPixel);
    const KestBlendSurface d{dst.data(), kWidth * 4, kWidth, kHeight}, s{src.data(), kWidth * 4, kWidth, kHeight};
    const uint32_t opacity = (kase & 1) ? 128 : 255;
    const bool alpha = kase >= 2;
    for (auto _ : state) {
        KestBlendRect(d, 0, 0, s, 0, 0, kWidth, kHeight, mode, opacity, alpha);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    const KestKernelSlotId slot = KestBlendRectSlot(mode, opacity, alpha);
    state.SetLabel(slot == KestKernelSlotId::Count ? "row copy or none" : KestKernelSlotImplementation(slot));
}

void BM_Blend(benchmark::State& state)
{
    KestInitPixelKernels();
    RunBlend(state, uint32_t(state.range(0)), state.range(1));
}
BENCHMARK(BM_Blend)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 31, 1), {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

// The same with the kernels of one level (the roles as the processor's feature word chose them).
void BM_BlendAt(benchmark::State& state)
{
    KestInitPixelKernels();
    const auto level = KestSimdLevel(state.range(2));
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    KestInstallPixelKernels(KestCpuFeatures, level);
    RunBlend(state, uint32_t(state.range(0)), state.range(1));
    KestInstallPixelKernels(KestCpuFeatures);
}
BENCHMARK(BM_BlendAt)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 31, 1), {0, 1, 2, 3}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond);

void BM_BltType14Tint_600x600(benchmark::State& state)
{
    ref_ptr<IKBg> colour(new KestBg), face(new KestBg);
    colour->Create(400, 600, true, false);
    colour->Fill(0xFF8040C0, nullptr);
    face->Create(600, 600, true, false);
    for (int32_t y = 0; y < 600; ++y)
        for (int32_t x = 0; x < 600; ++x) face->GetRowTable()[y][x] = DestPixel(x, y);
    for (auto _ : state) {
        face->Blt(colour.get(), 0, 0, 160, nullptr, nullptr, nullptr, KEST_BLT_LAYER);
        benchmark::DoNotOptimize(face->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 600 * 600);
}
BENCHMARK(BM_BltType14Tint_600x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
using kest_bench::Premultiply;

struct PixmanOp {
    pixman_op_t op;
    const char* name;
};
const PixmanOp kOps[] = {
    {PIXMAN_OP_OVER, "OVER"},           {PIXMAN_OP_MULTIPLY, "MULTIPLY"},       {PIXMAN_OP_SCREEN, "SCREEN"},
    {PIXMAN_OP_OVERLAY, "OVERLAY"},     {PIXMAN_OP_DARKEN, "DARKEN"},           {PIXMAN_OP_LIGHTEN, "LIGHTEN"},
    {PIXMAN_OP_COLOR_DODGE, "COLOR_DODGE"}, {PIXMAN_OP_COLOR_BURN, "COLOR_BURN"}, {PIXMAN_OP_HARD_LIGHT, "HARD_LIGHT"},
    {PIXMAN_OP_DIFFERENCE, "DIFFERENCE"},
};

void BM_Pixman(benchmark::State& state, const PixmanOp& op)
{
    std::vector<uint32_t> src = Fill(SourcePixel), dst = Fill(DestPixel);
    for (auto& p : src) p = Premultiply(p);
    for (auto& p : dst) p = Premultiply(p);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(op.op, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
// One benchmark per operation, named BM_Pixman/<operation>.
const bool kPixmanRegistered = [] {
    for (const PixmanOp& op : kOps)
        benchmark::RegisterBenchmark((std::string("BM_Pixman/") + op.name).c_str(), BM_Pixman, op)
            ->Unit(benchmark::kMillisecond);
    return true;
}();
#endif

}  // namespace
