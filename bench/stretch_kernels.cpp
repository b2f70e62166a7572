// Stretch and affine row kernel throughput: a 400 x 300 picture of varied pixels scaled to
// 800 x 600 through KestStretchBlendRect with the nearest kernels of modes 0, 2, 3 and 11, the
// bilinear kernels of modes 0 and 11, and mirrored; an 800 x 600 picture turned by 30 degrees
// about its centre through the affine kernels and their row walker (nearest and bilinear); each
// with the rows of every level (scalar reference, SSE2, AVX2: the last argument, the label naming
// the rows that ran); and, side by side, pixman compositing OVER from premultiplied copies of the
// same pixels under a 2x scale transform (nearest and bilinear) and under the 30-degree rotation.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel/blend_dispatch.h"
#include "pixel/kernel_table.h"
#include "tools/common/affine_walker.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>

#include "bench/pixman_composite.h"
#endif

namespace {

constexpr int32_t kSrcW = 400, kSrcH = 300, kDstW = 800, kDstH = 600;
constexpr double kDegrees = 30.0;

using kest_bench::DestPixel;
using kest_bench::SourcePixel;

struct Pictures {
    std::vector<uint32_t> src, dst;
    KestBlendSurface s, d;
    Pictures(int32_t sw, int32_t sh)
        : src(kest_bench::MakePixels(sw, sh, SourcePixel)), dst(kest_bench::MakePixels(kDstW, kDstH, DestPixel))
    {
        s = KestBlendSurface{src.data(), sw * 4, sw, sh};
        d = KestBlendSurface{dst.data(), kDstW * 4, kDstW, kDstH};
    }
};

// The last argument is the level of the rows (0 scalar reference, 1 SSE2, 2 AVX2), with the
// roles as the processor's feature word chose them; the label names the rows that ran.
void Stretch(benchmark::State& state, uint32_t mode, uint32_t flags, bool mirrored)
{
    KestInitPixelKernels();
    const auto level = KestSimdLevel(state.range(1));
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    KestInstallPixelKernels(KestCpuFeatures, level);
    Pictures p(kSrcW, kSrcH);
    const int32_t left = mirrored ? kDstW : 0, right = mirrored ? 0 : kDstW;
    for (auto _ : state) {
        KestStretchBlendRect(p.d, 0, 0, kDstW, kDstH, left, 0, right, kDstH, p.s, 0, 0, kSrcW, kSrcH, mode, 255, false,
                             flags);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
    const KestStretchSlots slots = KestStretchBlendRectSlots(mode, 255, false, flags);
    const KestKernelSlotId slot = slots.bilinear != KestKernelSlotId::Count ? slots.bilinear : slots.nearest;
    if (slot != KestKernelSlotId::Count) state.SetLabel(KestKernelSlotImplementation(slot));
    KestInstallPixelKernels(KestCpuFeatures);
}

void BM_StretchNearest(benchmark::State& state) { Stretch(state, uint32_t(state.range(0)), 0, false); }
BENCHMARK(BM_StretchNearest)->ArgsProduct({{0, 2, 3, 11}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_StretchBilinear(benchmark::State& state) { Stretch(state, uint32_t(state.range(0)), 1, false); }
BENCHMARK(BM_StretchBilinear)->ArgsProduct({{0, 11}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

void BM_StretchMirrored(benchmark::State& state) { Stretch(state, 0, 0, true); }
BENCHMARK(BM_StretchMirrored)->ArgsProduct({{0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// Filter 0 nearest, 1 bilinear; then the level of the rows as above.
void BM_AffineRotate30(benchmark::State& state)
{
    KestInitPixelKernels();
    const auto level = KestSimdLevel(state.range(1));
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    KestInstallPixelKernels(KestCpuFeatures, level);
    Pictures p(kDstW, kDstH);
    const KestAffineMap m = KestAffineRotation(kDegrees, 1, kDstW / 2.0, kDstH / 2.0, kDstW / 2.0, kDstH / 2.0);
    for (auto _ : state) {
        KestAffineBlend(p.d, KestRect64{0, 0, kDstW, kDstH}, p.s, m, 0, 255, false, state.range(0) != 0);
        benchmark::DoNotOptimize(p.dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDstW * kDstH);
    state.SetLabel(KestKernelSlotImplementation(state.range(0) != 0 ? KestKernelSlotId::affineBilinear0Full
                                                                    : KestKernelSlotId::affineNearest0FullClear));
    KestInstallPixelKernels(KestCpuFeatures);
}
BENCHMARK(BM_AffineRotate30)->ArgsProduct({{0, 1}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
using kest_bench::Premultiply;

void PixmanTransformed(benchmark::State& state, int32_t sw, int32_t sh, const pixman_transform_t& t,
                       pixman_filter_t filter)
{
    std::vector<uint32_t> src = kest_bench::MakePixels(sw, sh, SourcePixel);
    std::vector<uint32_t> dst = kest_bench::MakePixels(kDstW, kDstH, DestPixel);
    for (auto& v : src) v = Premultiply(v);
    for (auto& v : dst) v = Premultiply(v);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, sw, sh, src.data(), sw * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kDstW, kDstH, dst.data(), kDstW * 4);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, filter, nullptr, 0);
    kest_bench::PixmanCompositeLoop(state, PIXMAN_OP_OVER, s, nullptr, d, kDstW, kDstH, dst.data());
}

// Destination to source: half the destination's coordinates.
pixman_transform_t HalfScale()
{
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(0.5), pixman_double_to_fixed(0.5));
    return t;
}

void BM_PixmanScaleNearest(benchmark::State& state)
{
    PixmanTransformed(state, kSrcW, kSrcH, HalfScale(), PIXMAN_FILTER_NEAREST);
}
void BM_PixmanScaleBilinear(benchmark::State& state)
{
    PixmanTransformed(state, kSrcW, kSrcH, HalfScale(), PIXMAN_FILTER_BILINEAR);
}
BENCHMARK(BM_PixmanScaleNearest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanScaleBilinear)->Unit(benchmark::kMillisecond);

// The same inverse map as the walker's: about the centre by 30 degrees.
void BM_PixmanRotate30(benchmark::State& state)
{
    const KestAffineMap m = KestAffineRotation(kDegrees, 1, kDstW / 2.0, kDstH / 2.0, kDstW / 2.0, kDstH / 2.0);
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = pixman_double_to_fixed(m.xx), t.matrix[0][1] = pixman_double_to_fixed(m.xy);
    t.matrix[0][2] = pixman_double_to_fixed(m.x0);
    t.matrix[1][0] = pixman_double_to_fixed(m.yx), t.matrix[1][1] = pixman_double_to_fixed(m.yy);
    t.matrix[1][2] = pixman_double_to_fixed(m.y0);
    PixmanTransformed(state, kDstW, kDstH, t, state.range(0) != 0 ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
}
BENCHMARK(BM_PixmanRotate30)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
