// Blit throughput: an 800 x 600 picture with varied alpha composited over another picture with
// alpha by Blt (onto a destination with alpha every blit type composites source-over), and,
// side by side, pixman's OVER on the same pixels in premultiplied form.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "core/interface_mng.h"
#include "render/bg.h"
#include "render/blend_tables.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

uint32_t SourcePixel(int32_t x, int32_t y)
{
    const uint32_t a = uint32_t((x * 7 + y * 3) % 256);
    return a << 24 | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}

uint32_t DestPixel(int32_t x, int32_t y)
{
    const uint32_t a = uint32_t(128 + (x + y) % 128);
    return a << 24 | uint32_t((y * 3) & 0xFF) << 16 | uint32_t((x * 11) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

void BM_BltAlpha800x600(benchmark::State& state)
{
    KestBuildBlendTables();
    ref_ptr<IKBg> src(new KestBg);
    ref_ptr<IKBg> dst(new KestBg);
    src->Create(kWidth, kHeight, true, false);
    dst->Create(kWidth, kHeight, true, false);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            src->GetRowTable()[y][x] = SourcePixel(x, y);
            dst->GetRowTable()[y][x] = DestPixel(x, y);
        }
    for (auto _ : state) {
        dst->Blt(src.get(), 0, 0, 255, nullptr, nullptr, nullptr, KEST_BLT_ADD);
        benchmark::DoNotOptimize(dst->GetBits());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_BltAlpha800x600)->Unit(benchmark::kMillisecond);

#ifdef KEST_HAVE_PIXMAN
uint32_t Premultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    return a << 24 | ch(16) | ch(8) | ch(0);
}

void BM_PixmanOver800x600(benchmark::State& state)
{
    std::vector<uint32_t> src(size_t(kWidth) * kHeight), dst(size_t(kWidth) * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            src[size_t(y) * kWidth + size_t(x)] = Premultiply(SourcePixel(x, y));
            dst[size_t(y) * kWidth + size_t(x)] = Premultiply(DestPixel(x, y));
        }
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, src.data(), kWidth * 4);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, dst.data(), kWidth * 4);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    pixman_image_unref(s);
    pixman_image_unref(d);
}
BENCHMARK(BM_PixmanOver800x600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
