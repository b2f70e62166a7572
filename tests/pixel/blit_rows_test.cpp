// The fast blit and fill rows against the loops' own pixel rules: random rows of every width,
// alignment and opacity, and the whole input domain of each rule's weights.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "differential.h"
#include "pixel/blit_rows.h"
#include "pixel/simd.h"
#include "render/blend_tables.h"
#include "render/blt_loops.h"
#include "render/fill_rect_loop.h"
#include "render/lane_ops.h"
#include "sweep.h"

namespace {

using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// Puts a table of rows in place of the installed one for the lifetime of the object.
class ScopedBlitRows {
public:
    explicit ScopedBlitRows(const KestBlitRowTable& table) : saved_(KestBlitRows) { KestBlitRows = table; }
    ~ScopedBlitRows() { KestBlitRows = saved_; }

private:
    KestBlitRowTable saved_;
};

// The fill colour of a case: the low word of its salt (top byte included, which the fills ignore).
uint32_t CaseColour(const RowCase& c) { return uint32_t(c.salt); }
// The opacity word of the additive blits: the opacity in every channel, as Blt passes it, or
// (top bit of the salt) three bytes of the salt.
uint32_t CaseWord(const RowCase& c) { return (c.salt >> 63) ? uint32_t(c.salt >> 32) : c.opacity * 0x010101u; }

// References: the loops themselves with no fast row installed, over one-row views of the rows.
template <class D, class S>
using BlitLoopFn = int32_t (*)(const Surface<D>&, const Surface<S>&, int32_t, int32_t, uint32_t, const RECT*,
                               const SIZE*, const RECT*);

template <class D, class S>
RowRun LoopReference(BlitLoopFn<D, S> loop)
{
    return [loop](RowSet& r, const RowCase& c) {
        ScopedBlitRows none{KestBlitRowTable{}};
        uint32_t* d = r[0];
        uint32_t* s = r[1];
        loop(Surface<D>(d, c.width, 1, c.width * 4, &d), Surface<S>(s, c.width, 1, c.width * 4, &s), 0, 0,
             c.opacity, nullptr, nullptr, nullptr);
    };
}

template <class Format, class Op>
RowRun FillReference()
{
    return [](RowSet& r, const RowCase& c) {
        ScopedBlitRows none{KestBlitRowTable{}};
        uint32_t* d = r[0];
        KestFillRectLoop(Surface<Format>(d, c.width, 1, c.width * 4, &d), Op{}, nullptr, CaseColour(c), c.opacity,
                         nullptr);
    };
}

// The walks of the colour blits over a record clipped to the row.
using ColourWalkFn = void (*)(const SurfaceBase&, const SurfaceBase&, const KestBltClip&, uint32_t, uint32_t);

RowRun WalkReference(ColourWalkFn walk, bool word)
{
    return [walk, word](RowSet& r, const RowCase& c) {
        ScopedBlitRows none{KestBlitRowTable{}};
        uint32_t* d = r[0];
        uint32_t* s = r[1];
        const SurfaceBase dv(d, c.width, 1, c.width * 4, &d), sv(s, c.width, 1, c.width * 4, &s);
        KestBltClip rec = KestBltClip::Initial();
        if (!KestClipBltRecord(rec, dv.GetRect(), sv.GetRect(), 0, 0, nullptr, nullptr, nullptr)) return;
        walk(dv, sv, rec, CaseColour(c), word ? CaseWord(c) : c.opacity);
    };
}

// The fast rows, called the way the loops call them.
RowRun Fast(KestBlendRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width); };
}
RowRun Fast(KestBlendRowOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width, c.opacity); };
}
RowRun Fast(KestColourRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width, CaseColour(c), c.opacity); };
}
RowRun Fast(KestColourBlitRowFn f, bool word = false)
{
    return [f, word](RowSet& r, const RowCase& c) {
        f(r[0], r[1], c.width, CaseColour(c), word ? CaseWord(c) : c.opacity);
    };
}

// The bilinear rows: rows 0-2 are the destination and the upper and lower source rows; the
// columns (each with a right neighbour), the horizontal weights and the vertical weight come from
// the salt. Rows of fewer than two pixels have no column with a neighbour: count 0.
struct BilinearInputs {
    std::vector<int32_t> cols;
    std::vector<uint32_t> wxs;
    uint32_t wy = 0;
    int32_t count = 0;
};

BilinearInputs BilinearCase(const RowCase& c)
{
    BilinearInputs in;
    kest_diff::Rng rng(c.salt);
    in.count = c.width >= 2 ? c.width : 0;
    in.wy = rng.Below(256);
    for (int32_t i = 0; i < in.count; ++i) {
        in.cols.push_back(int32_t(rng.Below(uint32_t(c.width - 1))));
        const uint32_t pick = rng.Below(4);
        in.wxs.push_back(pick == 0 ? 0 : pick == 1 ? 255 : rng.Below(256));
    }
    return in;
}

// Columns as a stretch walks them: from a start position (16.16) by a step of 0.3 to 3 source
// columns per pixel, up to where the right neighbour would leave the row; the weights are the
// positions' fractions. Steps up to 1 and up to 2 reach the rows' permuted windows, larger ones
// the pair loads, and the end of every row the pair loads again.
BilinearInputs WalkedCase(const RowCase& c)
{
    static const int64_t steps[] = {19661, 51118, 65536, 65537, 98304, 117965, 131072, 131073, 157286, 196608};
    BilinearInputs in;
    kest_diff::Rng rng(c.salt);
    in.wy = rng.Below(256);
    const int64_t step = steps[rng.Below(uint32_t(std::size(steps)))];
    int64_t pos = rng.Below(65536 * 3);
    for (int32_t i = 0; i < c.width && (pos >> 16) + 1 < c.width; ++i, pos += step) {
        in.cols.push_back(int32_t(pos >> 16));
        in.wxs.push_back(uint32_t(pos >> 8) & 0xFF);
    }
    in.count = int32_t(in.cols.size());
    return in;
}

using BilinearInputsFn = BilinearInputs (*)(const RowCase&);

// The loops' pixel operation: opaque or alpha source, with or without opacity.
RowRun BilinearReference(bool alpha, bool fade, BilinearInputsFn inputs = &BilinearCase)
{
    return [alpha, fade, inputs](RowSet& r, const RowCase& c) {
        const BilinearInputs in = inputs(c);
        for (int32_t i = 0; i < in.count; ++i) {
            const uint32_t* u = r[1] + in.cols[size_t(i)];
            const uint32_t* l = r[2] + in.cols[size_t(i)];
            const uint32_t wx = in.wxs[size_t(i)];
            if (alpha && fade) KestBilinearPixelAlphaFade(r[0][i], u, l, wx, in.wy, c.opacity);
            else if (alpha) KestBilinearPixelAlpha(r[0][i], u, l, wx, in.wy);
            else if (fade) KestBilinearPixelFade(r[0][i], u, l, wx, in.wy, c.opacity);
            else KestBilinearPixel(r[0][i], u, l, wx, in.wy);
        }
    };
}

RowRun Fast(KestBilinearBlitRowFn f, BilinearInputsFn inputs = &BilinearCase)
{
    return [f, inputs](RowSet& r, const RowCase& c) {
        const BilinearInputs in = inputs(c);
        f(r[0], r[1], r[2], in.cols.data(), in.wxs.data(), in.count, in.wy, c.opacity);
    };
}

// The gather: a start position and a step (either direction) keeping every sample of the row
// inside the source row, from the salt; the reference is the layer blit's own walk.
std::pair<int64_t, int64_t> GatherWalk(const RowCase& c)
{
    kest_diff::Rng rng(c.salt);
    const int64_t end = int64_t(c.width) * 65536;  // positions below this stay in the row
    if (c.width == 0) return {0, 0};
    const int64_t x = int64_t(rng.Next64() % uint64_t(end));
    if (c.width == 1) return {x, 0};
    const int64_t lowest = -x / (c.width - 1), highest = (end - 1 - x) / (c.width - 1);
    return {x, lowest + int64_t(rng.Next64() % uint64_t(highest - lowest + 1))};
}

RowRun GatherReference()
{
    return [](RowSet& r, const RowCase& c) {
        auto [x, step] = GatherWalk(c);
        for (int32_t i = 0; i < c.width; ++i, x += step) r[0][i] = r[1][x >> 16];
    };
}

RowRun Fast(KestNearestGatherRowFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const auto [x, step] = GatherWalk(c);
        f(r[0], c.width, r[1], x, step);
    };
}

// A pixel from its alpha and three colour bytes.
uint32_t Px(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// One case of a whole-domain check: the rows, the opacity and the salt (the fill colour).
struct DomainCase {
    std::vector<std::vector<uint32_t>> rows;
    uint32_t opacity = 255;
    uint64_t salt = 0;
};

struct RowKernel {
    const char* name;
    KestBlitRowId id;
    kest_diff::RowSpec spec;
    RowRun reference;
    std::function<RowRun(const KestBlitRowTable&)> fast;
    // The whole domain as `domainCases` cases (none when 0).
    int32_t domainCases;
    std::function<DomainCase(int32_t)> domain;
};

// Two rows of 65536 pixels over every pair (u, v) of bytes, u = k & 255 and v = k >> 8: row 0 gets
// dst(u, v), row 1 src(u, v). The colour channels get different functions of the pair, so that a
// channel mix-up shows.
template <class Dst, class Src>
DomainCase PairRows(Dst dst, Src src, uint32_t opacity, uint64_t salt = 0)
{
    DomainCase c;
    c.opacity = opacity;
    c.salt = salt;
    c.rows.assign(2, std::vector<uint32_t>(65536));
    for (uint32_t k = 0; k < 65536; ++k) {
        c.rows[0][k] = dst(k & 255, k >> 8);
        c.rows[1][k] = src(k & 255, k >> 8);
    }
    return c;
}

// Colour bytes that run through every value as v does, in a different order per channel.
uint32_t Colours(uint32_t v) { return Px(0, v ^ 0x5A, 255 - v, v); }

// Case i of the fills whose colour is the same for every pixel: opacity i >> 8, colour bytes from
// i & 255, one row through every destination byte.
DomainCase ColourByOpacity(uint32_t i)
{
    DomainCase c;
    c.opacity = i >> 8;
    c.salt = Colours(i & 255) | 0x77000000u;
    c.rows.assign(1, std::vector<uint32_t>(256));
    for (uint32_t u = 0; u < 256; ++u) c.rows[0][u] = Colours(u) | (u * 5 & 255) << 24;
    return c;
}

const std::vector<RowKernel>& Kernels()
{
    const kest_diff::RowSpec blit{2, false}, blitOp{2, true}, fill{1, true};
    static const std::vector<RowKernel> kernels = {
        // Opaque destination: every (source byte, destination byte, alpha or opacity).
        {"opaqueCopy", KestBlitRowId::opaqueCopy, blit, LoopReference(&KestBltOpaqueCopy),
         [](const KestBlitRowTable& t) { return Fast(t.opaqueCopy.fn); }, 0, nullptr},
        {"opaqueFade", KestBlitRowId::opaqueFade, blitOp, LoopReference(&KestBltOpaqueFade),
         [](const KestBlitRowTable& t) { return Fast(t.opaqueFade.fn); }, 256,
         [](int32_t op) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(v) | (v ^ 0x33) << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u) | u << 24; }, uint32_t(op));
         }},
        {"alpha", KestBlitRowId::alpha, blit, LoopReference(&KestBltAlpha),
         [](const KestBlitRowTable& t) { return Fast(t.alpha.fn); }, 256,
         [](int32_t a) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(v) | (u * 7 & 255) << 24; },
                             [a](uint32_t u, uint32_t v) { return Colours(u) | uint32_t(a) << 24; }, 255);
         }},
        {"alphaFade", KestBlitRowId::alphaFade, blitOp, LoopReference(&KestBltAlphaFade),
         [](const KestBlitRowTable& t) { return Fast(t.alphaFade.fn); }, 256 * 2,
         [](int32_t i) {
             static const uint32_t ops[] = {1, 200};
             const uint32_t a = uint32_t(i) & 255;
             return PairRows([](uint32_t u, uint32_t v) { return Colours(v) | (u * 7 & 255) << 24; },
                             [a](uint32_t u, uint32_t v) { return Colours(u) | a << 24; }, ops[i >> 8]);
         }},
        // Colour blits: every (source byte, destination byte) for channel weights through every value.
        {"addOpaque", KestBlitRowId::addOpaque, blitOp, WalkReference(&KestBltAddWalk, true),
         [](const KestBlitRowTable& t) { return Fast(t.addOpaque.fn, true); }, 256,
         [](int32_t k) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(v) | (u * 7 & 255) << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u) | v << 24; }, 0,
                             uint64_t(Colours(uint32_t(k))) << 32 | 1ull << 63 | Colours(uint32_t(k) * 37 & 255));
         }},
        {"addAlpha", KestBlitRowId::addAlpha, blitOp, WalkReference(&KestBltAddAlphaWalk, true),
         [](const KestBlitRowTable& t) { return Fast(t.addAlpha.fn, true); }, 256,
         [](int32_t k) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(u * 29 & 255) | (u * 7 & 255) << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u) | v << 24; }, 0,
                             uint64_t(Colours(uint32_t(k))) << 32 | 1ull << 63 | Colours(uint32_t(k) * 37 & 255));
         }},
        // Destination with alpha: every (source weight, destination alpha), colours through every value.
        {"overAlpha", KestBlitRowId::overAlpha, blit, LoopReference(&KestBltAlphaOver),
         [](const KestBlitRowTable& t) { return Fast(t.overAlpha.fn); }, 256,
         [](int32_t sa) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(u * 29 & 255) | v << 24; },
                             [sa](uint32_t u, uint32_t v) { return Colours(u) | uint32_t(sa) << 24; }, 255);
         }},
        {"overAlphaFade", KestBlitRowId::overAlphaFade, blitOp, LoopReference(&KestBltAlphaOverFade),
         [](const KestBlitRowTable& t) { return Fast(t.overAlphaFade.fn); }, 256,
         [](int32_t op) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(u * 29 & 255) | v << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u ^ v) | u << 24; }, uint32_t(op));
         }},
        {"overOpaque", KestBlitRowId::overOpaque, blit, LoopReference(&KestBltOpaqueOver),
         [](const KestBlitRowTable& t) { return Fast(t.overOpaque.fn); }, 0, nullptr},
        {"overOpaqueFade", KestBlitRowId::overOpaqueFade, blitOp, LoopReference(&KestBltOpaqueOverFade),
         [](const KestBlitRowTable& t) { return Fast(t.overOpaqueFade.fn); }, 256,
         [](int32_t op) {
             return PairRows([](uint32_t u, uint32_t v) { return Colours(u * 29 & 255) | v << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u) | (v * 3 & 255) << 24; },
                             uint32_t(op));
         }},
        // Bilinear stretch rows: random samples, columns and weights (the lane mixes are the
        // loops' own packed operations).
        {"bilinearOpaque", KestBlitRowId::bilinearOpaque, {3, false}, BilinearReference(false, false),
         [](const KestBlitRowTable& t) { return Fast(t.bilinearOpaque.fn); }, 0, nullptr},
        {"bilinearOpaqueFade", KestBlitRowId::bilinearOpaqueFade, {3, true}, BilinearReference(false, true),
         [](const KestBlitRowTable& t) { return Fast(t.bilinearOpaqueFade.fn); }, 0, nullptr},
        {"bilinearAlpha", KestBlitRowId::bilinearAlpha, {3, false}, BilinearReference(true, false),
         [](const KestBlitRowTable& t) { return Fast(t.bilinearAlpha.fn); }, 0, nullptr},
        {"bilinearAlphaFade", KestBlitRowId::bilinearAlphaFade, {3, true}, BilinearReference(true, true),
         [](const KestBlitRowTable& t) { return Fast(t.bilinearAlphaFade.fn); }, 0, nullptr},
        {"nearestGather", KestBlitRowId::nearestGather, blit, GatherReference(),
         [](const KestBlitRowTable& t) { return Fast(t.nearestGather.fn); }, 0, nullptr},
        // Fills: every (colour byte, destination byte, opacity); the colour is the case's salt.
        {"fillStoreColour", KestBlitRowId::fillStoreColour, fill, FillReference<PixelXRGB, KestFillStoreColour>(),
         [](const KestBlitRowTable& t) { return Fast(t.fillStoreColour.fn); }, 0, nullptr},
        {"fillOverOpaque", KestBlitRowId::fillOverOpaque, fill, FillReference<PixelARGB, KestFillOverOpaque>(),
         [](const KestBlitRowTable& t) { return Fast(t.fillOverOpaque.fn); }, 0, nullptr},
        {"fillOverOpaqueFade", KestBlitRowId::fillOverOpaqueFade, fill,
         FillReference<PixelARGB, KestFillOverOpaqueFade>(),
         [](const KestBlitRowTable& t) { return Fast(t.fillOverOpaqueFade.fn); }, 256,
         [](int32_t op) {
             DomainCase c = PairRows([](uint32_t u, uint32_t v) { return Colours(u) | v << 24; },
                                     [](uint32_t, uint32_t) { return 0u; }, uint32_t(op), Colours(uint32_t(op) ^ 0x99));
             c.rows.resize(1);
             return c;
         }},
        {"fillBlendOpaque", KestBlitRowId::fillBlendOpaque, fill, FillReference<PixelXRGB, KestFillBlendOpaque>(),
         [](const KestBlitRowTable& t) { return Fast(t.fillBlendOpaque.fn); }, 65536,
         [](int32_t c) { return ColourByOpacity(uint32_t(c)); }},
        {"fillAddOpaque", KestBlitRowId::fillAddOpaque, fill, FillReference<PixelXRGB, KestFillAddOpaque>(),
         [](const KestBlitRowTable& t) { return Fast(t.fillAddOpaque.fn); }, 65536,
         [](int32_t c) { return ColourByOpacity(uint32_t(c)); }},
        {"fillAlphaMask", KestBlitRowId::fillAlphaMask, blitOp, WalkReference(&KestFillAlphaWalk, false),
         [](const KestBlitRowTable& t) { return Fast(t.fillAlphaMask.fn); }, 256 * 2,
         [](int32_t i) {
             static const uint32_t ops[] = {255, 128};
             const uint32_t c = uint32_t(i) & 255;
             return PairRows([](uint32_t u, uint32_t v) { return Colours(u) | (v * 13 & 255) << 24; },
                             [](uint32_t u, uint32_t v) { return Colours(u ^ 0x0F) | v << 24; }, ops[i >> 8],
                             Colours(c) | 0xAB000000u);
         }},
    };
    return kernels;
}

std::vector<KestSimdLevel> FastLevels()
{
    std::vector<KestSimdLevel> levels;
    for (KestSimdLevel l : {KestSimdLevel::Sse2, KestSimdLevel::Avx2, KestSimdLevel::Avx512})
        if (l <= KestSimdBest()) levels.push_back(l);
    return levels;
}

// Whether a level has a row of its own for `id`: every row at SSE2 and AVX2, the source-over
// rows only at AVX-512.
bool LevelHasRow(KestSimdLevel level, KestBlitRowId id)
{
    if (level != KestSimdLevel::Avx512) return true;
    return id == KestBlitRowId::overAlpha || id == KestBlitRowId::overAlphaFade || id == KestBlitRowId::overOpaque ||
           id == KestBlitRowId::overOpaqueFade;
}

// The fast implementations of a row at every level this processor has.
kest_diff::FastRuns FastRuns(const RowKernel& k)
{
    kest_diff::FastRuns runs;
    for (KestSimdLevel level : FastLevels())
        if (LevelHasRow(level, k.id)) runs.push_back({KestSimdLevelName(level), k.fast(KestBlitRowsAt(level))});
    return runs;
}

TEST(BlitRows, EveryRowHasAKernelCaseAndFastImplementations)
{
    std::vector<bool> seen(size_t(kKestBlitRowCount), false);
    for (const RowKernel& k : Kernels()) {
        seen[size_t(k.id)] = true;
        EXPECT_STREQ(KestBlitRowName(k.id), k.name);
    }
    for (int32_t i = 0; i < kKestBlitRowCount; ++i) EXPECT_TRUE(seen[size_t(i)]) << KestBlitRowName(KestBlitRowId(i));
#if defined(__x86_64__)
    for (KestSimdLevel level : FastLevels()) {
        ScopedBlitRows installed(KestBlitRowsAt(level));
        for (const RowKernel& k : Kernels())
            EXPECT_STREQ(KestBlitRowImpl(k.id), LevelHasRow(level, k.id) ? KestSimdLevelName(level) : "reference")
                << k.name << " " << KestSimdLevelName(level);
    }
#endif
}

class BlitRowKernel : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { KestBuildBlendTables(); }
    const RowKernel& Kernel() const { return Kernels()[size_t(GetParam())]; }
};

TEST_P(BlitRowKernel, MatchesTheLoopOnRandomRows)
{
    const RowKernel& k = Kernel();
    kest_diff::ExpectSameRows(k.name, k.spec, k.reference, FastRuns(k));
}

TEST_P(BlitRowKernel, MatchesTheLoopOverTheWholeDomain)
{
    const RowKernel& k = Kernel();
    const kest_diff::FastRuns fasts = FastRuns(k);
    for (uint32_t i : kest_sweep::Steps(uint32_t(k.domainCases), uint64_t(GetParam()))) {
        DomainCase c = k.domain(int32_t(i));
        if (!kest_diff::ExpectSameOnRows(std::string(k.name) + " (domain)", std::move(c.rows), c.opacity, c.salt,
                                         k.reference, fasts))
            break;
    }
}

// Pixels in runs, as sprites have them: clear, opaque or translucent runs of 1 to 40 pixels, so
// that runs start and end at every place within a vector, whole vectors are clear or opaque
// (the rows' shortcuts), and single pixels of one kind stand between runs of another.
kest_diff::PixelSource RunPixels()
{
    struct Run {
        int32_t left = 0;
        uint32_t kind = 0;
    };
    auto run = std::make_shared<Run>();
    return [run](kest_diff::Rng& rng) {
        static const int32_t lengths[] = {1, 1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 31, 40};
        if (run->left == 0) {
            run->left = lengths[rng.Below(uint32_t(std::size(lengths)))];
            run->kind = rng.Below(3);
        }
        --run->left;
        const uint32_t colour = rng.Next() & 0x00FFFFFFu;
        if (run->kind == 0) return colour;
        if (run->kind == 1) return colour | 0xFF000000u;
        return colour | (1 + rng.Below(254)) << 24;
    };
}

TEST_P(BlitRowKernel, MatchesTheLoopOnRunsOfClearAndOpaquePixels)
{
    const RowKernel& k = Kernel();
    kest_diff::RowSpec spec = k.spec;
    spec.pixel = RunPixels();
    kest_diff::ExpectSameRows(k.name, spec, k.reference, FastRuns(k), 47);
}

INSTANTIATE_TEST_SUITE_P(Rows, BlitRowKernel, ::testing::Range(0, int32_t(Kernels().size())),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(Kernels()[size_t(info.param)].name);
                         });

// The bilinear rows on columns as a stretch walks them (WalkedCase), at every level.
TEST(BlitRows, BilinearRowsMatchTheLoopOnWalkedColumns)
{
    KestBuildBlendTables();
    const struct {
        const char* name;
        bool alpha, fade;
        KestBlitRow<KestBilinearBlitRowFn> KestBlitRowTable::*row;
    } rows[] = {
        {"bilinearOpaque", false, false, &KestBlitRowTable::bilinearOpaque},
        {"bilinearOpaqueFade", false, true, &KestBlitRowTable::bilinearOpaqueFade},
        {"bilinearAlpha", true, false, &KestBlitRowTable::bilinearAlpha},
        {"bilinearAlphaFade", true, true, &KestBlitRowTable::bilinearAlphaFade},
    };
    for (const auto& row : rows) {
        kest_diff::FastRuns fasts;
        for (KestSimdLevel level : FastLevels())
            if (const KestBilinearBlitRowFn fn = (KestBlitRowsAt(level).*row.row).fn)  // none at AVX-512
                fasts.push_back({KestSimdLevelName(level), Fast(fn, &WalkedCase)});
        kest_diff::ExpectSameRows(std::string(row.name) + " (walked)", {3, row.fade},
                                  BilinearReference(row.alpha, row.fade, &WalkedCase), fasts, 48);
    }
}

}  // namespace
