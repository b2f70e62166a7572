// Bilinear stretch and quad-walk throughput: an opaque 800 x 600 picture of varied pixels
// stretched by Blt type 2 onto an opaque destination (up to 1024 x 768, down to 400 x 300) and
// rotated by 30 degrees about its centre with BltAffine, and, side by side, pixman on the same
// pixels as x8r8g8b8: its bilinear filter under a scale transform, and its nearest filter
// under the rotation (the quad walk samples the nearest pixel). BM_BilinearStretchAt/<level>
// runs the upward stretch with the bilinear rows of one SIMD level (scalar: the pixel loop).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pixel/blit_rows.h"
#include "pixel/simd.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "tools/common/bench_pixels.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>

#include "bench/pixman_composite.h"
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr double kAngle = 30.0 * 3.14159265358979323846 / 180.0;

uint32_t SourcePixel(int32_t x, int32_t y)
{
    return uint32_t((x * 5 + y) & 0xFF) << 16 | uint32_t((y * 9 + x * 3) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

ref_ptr<IKBg> Picture(int32_t w, int32_t h, bool fill)
{
    KestBuildBlendTables();
    ref_ptr<IKBg> bg(new KestBg);
    bg->Create(w, h, false, false);
    if (fill)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) bg->GetRowTable()[y][x] = SourcePixel(x, y);
    return bg;
}

void BilinearStretch(benchmark::State& state, int32_t dw, int32_t dh)
{
    auto src = Picture(kWidth, kHeight, true);
    auto dst = Picture(dw, dh, false);
    const SIZE size{dw, dh};
    for (auto _ : state) {
        dst->Blt(src.get(), 0, 0, 255, nullptr, &size, nullptr, KEST_BLT_BILINEAR);
        benchmark::DoNotOptimize(dst->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * dw * dh);
}

// The upward stretch with the bilinear rows of one level (the label names them).
void BM_BilinearStretchAt(benchmark::State& state, KestSimdLevel level)
{
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    auto probe = Picture(1, 1, false);  // the first surface installs the setting's rows
    KestInstallBlitRows(level);
    BilinearStretch(state, 1024, 768);
    state.SetLabel(KestBlitRowImpl(KestBlitRowId::bilinearOpaque));
    KestInstallBlitRows(KestSimdSetting());
}
BENCHMARK_CAPTURE(BM_BilinearStretchAt, scalar, KestSimdLevel::Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BilinearStretchAt, sse2, KestSimdLevel::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BilinearStretchAt, avx2, KestSimdLevel::Avx2)->Unit(benchmark::kMillisecond);

void BM_BilinearStretch800x600To1024x768(benchmark::State& state) { BilinearStretch(state, 1024, 768); }
void BM_BilinearStretch800x600To400x300(benchmark::State& state) { BilinearStretch(state, 400, 300); }
BENCHMARK(BM_BilinearStretch800x600To1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BilinearStretch800x600To400x300)->Unit(benchmark::kMillisecond);

// Corner k of the picture turned about its centre, rounded to whole pixels.
POINT Rotated(double x, double y)
{
    const double cx = kWidth / 2.0, cy = kHeight / 2.0;
    const double rx = cx + (x - cx) * std::cos(kAngle) - (y - cy) * std::sin(kAngle);
    const double ry = cy + (x - cx) * std::sin(kAngle) + (y - cy) * std::cos(kAngle);
    return POINT{int32_t(std::lround(rx)), int32_t(std::lround(ry))};
}

void BM_BltAffineRotate30_800x600(benchmark::State& state)
{
    auto src = Picture(kWidth, kHeight, true);
    auto dst = Picture(kWidth, kHeight, false);
    const POINT p[3] = {Rotated(0, 0), Rotated(kWidth, 0), Rotated(0, kHeight)};
    for (auto _ : state) {
        dst->BltAffine(src.get(), nullptr, p, 255, nullptr, 0);
        benchmark::DoNotOptimize(dst->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BltAffineRotate30_800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
// Composites the source through the transform (destination -> source) onto a dw x dh picture.
void PixmanTransformed(benchmark::State& state, int32_t dw, int32_t dh, const pixman_transform_t& t,
                       pixman_filter_t filter, pixman_op_t op)
{
    std::vector<uint32_t> src = kest_bench::MakePixels(kWidth, kHeight, SourcePixel);
    std::vector<uint32_t> dst(size_t(dw) * dh);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_x8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_x8r8g8b8, dw, dh, dst.data(), dw * 4);
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, filter, nullptr, 0);
    kest_bench::PixmanCompositeLoop(state, op, s, nullptr, d, dw, dh, dst.data());
}

void PixmanBilinear(benchmark::State& state, int32_t dw, int32_t dh)
{
    pixman_transform_t t;
    pixman_transform_init_scale(&t, pixman_double_to_fixed(double(kWidth) / dw),
                                pixman_double_to_fixed(double(kHeight) / dh));
    PixmanTransformed(state, dw, dh, t, PIXMAN_FILTER_BILINEAR, PIXMAN_OP_SRC);
}

void BM_PixmanBilinear800x600To1024x768(benchmark::State& state) { PixmanBilinear(state, 1024, 768); }
void BM_PixmanBilinear800x600To400x300(benchmark::State& state) { PixmanBilinear(state, 400, 300); }
BENCHMARK(BM_PixmanBilinear800x600To1024x768)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanBilinear800x600To400x300)->Unit(benchmark::kMillisecond);

// The inverse rotation about the centre: destination pixels back to source pixels. OVER of an
// opaque source leaves the destination outside the turned picture, as BltAffine does.
void BM_PixmanAffineRotate30_800x600(benchmark::State& state)
{
    pixman_transform_t t;
    const pixman_fixed_t c = pixman_double_to_fixed(std::cos(kAngle));
    const pixman_fixed_t s = pixman_double_to_fixed(std::sin(kAngle));
    pixman_transform_init_translate(&t, pixman_int_to_fixed(-kWidth / 2), pixman_int_to_fixed(-kHeight / 2));
    pixman_transform_rotate(&t, nullptr, c, -s);
    pixman_transform_translate(&t, nullptr, pixman_int_to_fixed(kWidth / 2), pixman_int_to_fixed(kHeight / 2));
    PixmanTransformed(state, kWidth, kHeight, t, PIXMAN_FILTER_NEAREST, PIXMAN_OP_OVER);
}
BENCHMARK(BM_PixmanAffineRotate30_800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
