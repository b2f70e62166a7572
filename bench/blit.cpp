// Blit throughput: an 800 x 600 picture with varied alpha composited over another picture with
// alpha by Blt (onto a destination with alpha every blit type composites source-over), and,
// side by side, pixman's OVER on the same pixels in premultiplied form; an opaque picture copied
// onto an opaque one, beside a plain memcpy of the same bytes. The /scalar, /sse2, /avx2 (and for
// the alpha blit /avx512) forms run the same blit with the rows of one level (the plain names use
// the level KEST_SIMD allows).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "core/interface_mng.h"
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

using kest_bench::DestPixel;
using kest_bench::Premultiply;
using kest_bench::SourcePixel;

// Runs Blt of an 800 x 600 source onto an 800 x 600 destination with the rows of `level`.
void RunBlt(benchmark::State& state, bool alpha, KestSimdLevel level)
{
    KestBuildBlendTables();
    ref_ptr<IKBg> src(new KestBg);
    ref_ptr<IKBg> dst(new KestBg);
    src->Create(kWidth, kHeight, alpha, false);
    dst->Create(kWidth, kHeight, alpha, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            src->GetRowTable()[y][x] = SourcePixel(x, y);
            dst->GetRowTable()[y][x] = DestPixel(x, y);
        }
    KestInstallBlitRows(level);  // after the surfaces: their construction installs the setting's rows
    for (auto _ : state) {
        dst->Blt(src.get(), 0, 0, 255, nullptr, nullptr, nullptr, alpha ? KEST_BLT_ADD : KEST_BLT_NORMAL);
        benchmark::DoNotOptimize(dst->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel(KestBlitRowImpl(alpha ? KestBlitRowId::overAlpha : KestBlitRowId::opaqueCopy));
    KestInstallBlitRows(KestSimdSetting());
}

void BM_BltAlpha800x600(benchmark::State& state) { RunBlt(state, true, KestSimdSetting()); }
BENCHMARK(BM_BltAlpha800x600)->Unit(benchmark::kMillisecond);

void BM_BltOpaque800x600(benchmark::State& state) { RunBlt(state, false, KestSimdSetting()); }
BENCHMARK(BM_BltOpaque800x600)->Unit(benchmark::kMillisecond);

// The same blits at each level this processor has.
void BM_BltAlphaAt(benchmark::State& state, KestSimdLevel level)
{
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    RunBlt(state, true, level);
}
BENCHMARK_CAPTURE(BM_BltAlphaAt, scalar, KestSimdLevel::Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltAlphaAt, sse2, KestSimdLevel::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltAlphaAt, avx2, KestSimdLevel::Avx2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltAlphaAt, avx512, KestSimdLevel::Avx512)->Unit(benchmark::kMillisecond);

void BM_BltOpaqueAt(benchmark::State& state, KestSimdLevel level)
{
    if (level > KestSimdBest()) return state.SkipWithError("not on this processor");
    RunBlt(state, false, level);
}
BENCHMARK_CAPTURE(BM_BltOpaqueAt, scalar, KestSimdLevel::Scalar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltOpaqueAt, sse2, KestSimdLevel::Sse2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BltOpaqueAt, avx2, KestSimdLevel::Avx2)->Unit(benchmark::kMillisecond);

// The floor of the opaque copy: the same bytes in one memcpy.
void BM_Memcpy800x600(benchmark::State& state)
{
    std::vector<uint32_t> src = kest_bench::MakePixels(kWidth, kHeight, SourcePixel);
    std::vector<uint32_t> dst = kest_bench::MakePixels(kWidth, kHeight, DestPixel);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_Memcpy800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN

void BM_PixmanOver800x600(benchmark::State& state)
{
    std::vector<uint32_t> src = kest_bench::MakePixels(kWidth, kHeight, SourcePixel);
    std::vector<uint32_t> dst = kest_bench::MakePixels(kWidth, kHeight, DestPixel);
    for (auto& v : src) v = Premultiply(v);
    for (auto& v : dst) v = Premultiply(v);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    kest_bench::PixmanCompositeLoop(state, PIXMAN_OP_OVER, s, nullptr, d, kWidth, kHeight, dst.data());
}
BENCHMARK(BM_PixmanOver800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
