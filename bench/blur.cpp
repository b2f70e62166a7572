// Box blur throughput: Blur(5, 5, 5, 5) (an 11 x 11 box) on an 800 x 600 picture of varied
// pixels, with and without alpha, the cost over a range of reaches (flat within a pass: 1, 2 and
// 4 take the 16-bit pass, 8 and 32 the 32-bit pass), and, side by side, pixman's separable
// convolution with 11-tap box weights both ways on the same pixels, premultiplied. BM_KestBlurAt
// runs the 11 x 11 blurs with the rows of each level (/<alpha>/<level>: 0 scalar references,
// 1 SSE2, 2 AVX2; the label names the slide that ran).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "pixel/kernel_table.h"
#include "render/bg.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

using kest_bench::SourcePixel;

ref_ptr<IKBg> Picture(bool alpha)
{
    ref_ptr<IKBg> bg(new KestBg);
    bg->Create(kWidth, kHeight, alpha, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) bg->GetRowTable()[y][x] = SourcePixel(x, y);
    return bg;
}

void RunBlur(benchmark::State& state, bool alpha, int32_t reach)
{
    ref_ptr<IKBg> bg = Picture(alpha);
    for (auto _ : state) {
        bg->Blur(reach, reach, reach, reach, nullptr);
        benchmark::DoNotOptimize(bg->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_KestBlur11x11_800x600(benchmark::State& state) { RunBlur(state, true, 5); }
BENCHMARK(BM_KestBlur11x11_800x600)->Unit(benchmark::kMillisecond);

void BM_KestBlurOpaque11x11_800x600(benchmark::State& state) { RunBlur(state, false, 5); }
BENCHMARK(BM_KestBlurOpaque11x11_800x600)->Unit(benchmark::kMillisecond);

void BM_KestBlurReach(benchmark::State& state) { RunBlur(state, true, int32_t(state.range(0))); }
BENCHMARK(BM_KestBlurReach)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(32)->Unit(benchmark::kMillisecond);

void BM_KestBlurAt(benchmark::State& state)
{
    const bool alpha = state.range(0) != 0;
    const auto level = KestSimdLevel(state.range(1));
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    ref_ptr<IKBg> probe = Picture(alpha);  // the first surface installs the kernels
    KestInstallPixelKernels(KestCpuFeatures, level);
    RunBlur(state, alpha, 5);
    state.SetLabel(KestKernelSlotImplementation(alpha ? KestKernelSlotId::blurSlideAlpha16
                                                      : KestKernelSlotId::blurSlideOpaque16));
    KestInstallPixelKernels(KestCpuFeatures);
}
BENCHMARK(BM_KestBlurAt)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
void BM_PixmanSeparableBox11_800x600(benchmark::State& state)
{
    std::vector<uint32_t> src(size_t(kWidth) * kHeight), dst(src.size());
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) src[size_t(y) * kWidth + size_t(x)] = kest_bench::Premultiply(SourcePixel(x, y));
    // Width, height, no subpixel phases, then one 11-tap table each way summing to 1.0.
    std::vector<pixman_fixed_t> params{pixman_int_to_fixed(11), pixman_int_to_fixed(11), 0, 0};
    for (int axis = 0; axis < 2; ++axis)
        for (int i = 0; i < 11; ++i) params.push_back(pixman_fixed_1 / 11 + (i == 5 ? pixman_fixed_1 % 11 : 0));
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    pixman_image_set_filter(s, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.data(), int(params.size()));
    // Checked once: an inner pixel is the box average of its neighbourhood (within rounding).
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    for (int shift = 0; shift < 32; shift += 8) {
        int32_t sum = 0;
        for (int32_t y = 295; y <= 305; ++y)
            for (int32_t x = 395; x <= 405; ++x) sum += int32_t(src[size_t(y) * kWidth + size_t(x)] >> shift & 0xFF);
        const int32_t got = int32_t(dst[size_t(300) * kWidth + 400] >> shift & 0xFF);
        if (std::abs(got - sum / 121) > 2) state.SkipWithError("pixman's output is not the box average");
    }
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanSeparableBox11_800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
