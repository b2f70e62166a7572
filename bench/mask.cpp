// Fill and mask row kernels on 800 x 600 rows, beside pixman doing the same job: a colour fill
// (cached and streaming roles) beside pixman_fill; a solid colour painted through an 8-bit
// coverage (KestMaskPaint8Argb) beside pixman's OVER of a solid through an a8 mask; a tint
// (KestTintRowArgb) beside pixman's OVER of a translucent solid; the paint onto premultiplied
// pixels, the constant mix of two rows and the rule mix; the paints, the tint and the mixes with
// the rows of each level (scalar reference, SSE2, AVX2: /<level>); the premultiply alone. The
// image effector on a 512 x 64 text-like picture for edges 1, 4 and 16: its mask comes from
// running sums, so the cost should not grow with the square of the edge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "pixel/fill_kernels.h"
#include "pixel/kernel_table.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "render/image_effector.h"

#ifdef KEST_HAVE_PIXMAN
#include <pixman.h>
#endif

namespace {

constexpr int32_t kW = 800, kH = 600;

struct Rows {
    std::vector<uint32_t> dst, s1, s2;
    std::vector<uint8_t> mask;
    explicit Rows(KestSimdLevel level = KestSimdSetting())
        : dst(size_t(kW) * kH), s1(dst.size()), s2(dst.size()), mask(dst.size())
    {
        KestInstallPixelKernels(0, level);
        for (size_t i = 0; i < dst.size(); ++i) {
            dst[i] = uint32_t(i * 2654435761u);
            s1[i] = uint32_t(i * 40503u) | 0x80000000u;
            s2[i] = uint32_t(i * 69069u);
            mask[i] = uint8_t((i * 7) ^ (i >> 5));
        }
    }
};

template <class Body>
void PerRow(benchmark::State& state, Body body)
{
    for (auto _ : state) {
        for (int32_t y = 0; y < kH; ++y) body(y);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}

void BM_FillCached_800x600(benchmark::State& state)
{
    Rows r;
    PerRow(state, [&](int32_t y) { KestPixelKernels.fillCached.fn(r.dst.data() + y * kW, kW, 0xFF336699u); });
}
BENCHMARK(BM_FillCached_800x600);

void BM_FillStreaming_800x600(benchmark::State& state)
{
    Rows r;
    PerRow(state, [&](int32_t y) { KestPixelKernels.fillStreaming.fn(r.dst.data() + y * kW, kW, 0xFF336699u); });
}
BENCHMARK(BM_FillStreaming_800x600);

// The rows of one level (argument: 0 scalar reference, 1 SSE2, 2 AVX2); false when the
// processor has not got it. The label names the rows that ran.
bool AtLevel(benchmark::State& state, KestKernelSlotId slot)
{
    if (KestSimdLevel(state.range(0)) > KestSimdBest()) {
        state.SkipWithError("not on this processor");
        return false;
    }
    KestInstallPixelKernels(0, KestSimdLevel(state.range(0)));
    state.SetLabel(KestKernelSlotImplementation(slot));
    return true;
}

void BM_MaskPaint8Argb_800x600(benchmark::State& state)
{
    Rows r;
    if (!AtLevel(state, KestKernelSlotId::maskPaint8Argb)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.maskPaint8Argb.fn(r.dst.data() + y * kW, r.mask.data() + y * kW, kW, 0xFF336699u);
    });
}
BENCHMARK(BM_MaskPaint8Argb_800x600)->DenseRange(0, 2);

void BM_MaskPaint8Premul_800x600(benchmark::State& state)
{
    Rows r;
    if (!AtLevel(state, KestKernelSlotId::maskPaint8Premul)) return;
    PerRow(state, [&](int32_t y) {
        KestPixelKernels.maskPaint8Premul.fn(r.dst.data() + y * kW, r.mask.data() + y * kW, kW, 0xFF336699u);
    });
}
BENCHMARK(BM_MaskPaint8Premul_800x600)->DenseRange(0, 2);

void BM_TintRowArgb_800x600(benchmark::State& state)
{
    Rows r;
    if (!AtLevel(state, KestKernelSlotId::tintRowArgb)) return;
    PerRow(state, [&](int32_t y) { KestPixelKernels.tintRowArgb.fn(r.dst.data() + y * kW, kW, 0xFF336699u, 100); });
}
BENCHMARK(BM_TintRowArgb_800x600)->DenseRange(0, 2);

// The constant mix of two rows (a cross fade's step).
void BM_MixRows_800x600(benchmark::State& state)
{
    Rows r;
    if (!AtLevel(state, KestKernelSlotId::mixRows)) return;
    PerRow(state, [&](int32_t y) {
        const size_t o = size_t(y) * kW;
        KestPixelKernels.mixRows.fn(r.dst.data() + o, r.s1.data() + o, r.s2.data() + o, kW, 100);
    });
}
BENCHMARK(BM_MixRows_800x600)->DenseRange(0, 2);

void BM_RuleMixRows_800x600(benchmark::State& state)
{
    Rows r;
    if (!AtLevel(state, KestKernelSlotId::ruleMixRows)) return;
    KestRuleWeightTable table;
    KestPixelKernels.ruleWeightTable.fn(&table, 160, 64);
    PerRow(state, [&](int32_t y) {
        const size_t o = size_t(y) * kW;
        KestPixelKernels.ruleMixRows.fn(r.dst.data() + o, r.s1.data() + o, r.s2.data() + o, r.mask.data() + o, &table,
                                        kW);
    });
}
BENCHMARK(BM_RuleMixRows_800x600)->DenseRange(0, 2);

void BM_Premultiply_800x600(benchmark::State& state)
{
    Rows r;
    PerRow(state, [&](int32_t y) {
        const size_t o = size_t(y) * kW;
        std::copy_n(r.s1.data() + o, kW, r.dst.data() + o);  // premultiply fresh pixels every pass
        KestPixelKernels.premultiplyRow.fn(r.dst.data() + o, kW);
    });
}
BENCHMARK(BM_Premultiply_800x600);

#ifdef KEST_HAVE_PIXMAN
void BM_PixmanFill_800x600(benchmark::State& state)
{
    Rows r;
    for (auto _ : state) {
        pixman_fill(r.dst.data(), kW, 32, 0, 0, kW, kH, 0xFF336699u);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
}
BENCHMARK(BM_PixmanFill_800x600);

void PixmanOverSolid(benchmark::State& state, bool withMask)
{
    Rows r;
    pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, kW, kH, r.dst.data(), kW * 4);
    pixman_image_t* mask = pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(r.mask.data()), kW);
    const pixman_color_t colour = withMask ? pixman_color_t{0x3333, 0x6666, 0x9999, 0xFFFF}
                                           : pixman_color_t{0x1414, 0x2828, 0x3C3C, 0x6464};
    pixman_image_t* solid = pixman_image_create_solid_fill(&colour);
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, solid, withMask ? mask : nullptr, dst, 0, 0, 0, 0, 0, 0, kW, kH);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kW * kH);
    pixman_image_unref(solid);
    pixman_image_unref(mask);
    pixman_image_unref(dst);
}
void BM_PixmanOverSolidA8_800x600(benchmark::State& state) { PixmanOverSolid(state, true); }
BENCHMARK(BM_PixmanOverSolidA8_800x600);
void BM_PixmanOverSolid_800x600(benchmark::State& state) { PixmanOverSolid(state, false); }
BENCHMARK(BM_PixmanOverSolid_800x600);
#endif

// A 512 x 64 picture of glyph-like strokes: opaque bars with soft edges on transparency.
void BM_ImageEffector(benchmark::State& state)
{
    KestInterfaceMng mng;
    KestBuildBlendTables();
    ref_ptr<IKBg> src(new KestBg);
    src->Create(512, 64, true, false);
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 512; ++x) {
            const bool stroke = (x / 6) % 3 == 0 && y >= 12 && y < 52;
            const bool soft = (x / 6) % 3 == 1 && (x % 6) == 0 && y >= 12 && y < 52;
            src->GetRowTable()[y][x] = stroke ? 0xFFFFFFFFu : soft ? 0x80FFFFFFu : 0;
        }
    ref_ptr<IKImageEffector> effector;
    KestCreateInstance<IKImageEffector>(CLSID_KestImageEffector, effector);
    KestImageEffectParams p{};
    p.bodyMode = 2, p.bodyColour1 = {255, 255, 255, 255}, p.bodyColour2 = {200, 220, 255, 255};
    p.edgeMode = 1, p.edgeWidth = int32_t(state.range(0)), p.edgeColour1 = {0, 0, 0, 255};
    p.shadowMode = 1, p.shadowX = 2, p.shadowY = 2, p.shadowColour1 = {0, 0, 0, 128};
    for (auto _ : state) {
        IKBg* out = nullptr;
        effector->Apply(&p, src.get(), &out);
        benchmark::DoNotOptimize(out);
        if (out) out->Release();
    }
    state.SetItemsProcessed(state.iterations() * 512 * 64);
}
BENCHMARK(BM_ImageEffector)->Arg(1)->Arg(4)->Arg(16);

}  // namespace
