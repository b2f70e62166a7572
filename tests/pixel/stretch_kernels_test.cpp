// The stretch and affine row kernels and the resampling kernels: their edge cases, every kernel
// and MMX reference against the per-channel formulas over random rows, and KestStretchBlendRect
// drawing small golden pictures with the real kernels.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "blend_reference.h"
#include "pixel/blend_dispatch.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/stretch_kernels.h"
#include "tools/common/affine_walker.h"

namespace {

using namespace kest_blend_test;
using Id = KestKernelSlotId;
using Role = KestKernelRole;

class StretchKernels : public ::testing::Test {
protected:
    // Runs once, before the first test of the suite, because the kernels need what the install
    // builds and some tests go through the installed slots.
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

std::vector<ModeCase> StretchCases()
{
    std::vector<ModeCase> out;
    // The two low bits of k give the four variants of a mode: 0 is neither, 1 is set, 2 is fade
    // and 3 is both, which makes 32 cases in all.
    for (int m : {0, 1, 2, 3, 11, 12, 14, 15})
        for (int k = 0; k < 4; ++k) out.push_back({m, k >= 2, k % 2 == 1});
    return out;
}

// Stands for the whole range below 255 when a slot is chosen. At 100 the expanded and the plain
// opacity are equal, so comparisons made with this value do not depend on which of the two a
// kernel uses.
uint32_t Op(const ModeCase& c) { return c.fade ? 100 : 255; }
// Flags of 0 ask for the nearest walk; the bilinear tests pass 1 to the same function.
Id NearestSlot(const ModeCase& c) { return KestStretchBlendRectSlots(uint32_t(c.mode), Op(c), c.set, 0).nearest; }
Id AffineSlot(const ModeCase& c, bool bilinear) { return KestAffineSlot(uint32_t(c.mode), Op(c), c.set, bilinear); }

// The stretched nearest formula: the unscaled one, except mode 1 below 255, which weighs by the
// sample's alpha with o' = o + 1 above 128.
uint32_t StretchPixel(const ModeCase& c, uint32_t d, uint32_t s, int o)
{
    // The extra one starts at 129 here, while Expand already adds it at 128. With a sample alpha
    // of 200 and an opacity of 100, a is 20000 >> 8 = 78. Colours are weighed by W of a and the
    // destination alpha, and the new alpha comes from U of the same pair.
    if (c.mode == 1 && c.fade) {
        const int a = (Ch(s, 3) * (o > 128 ? o + 1 : o)) >> 8, dA = Ch(d, 3);
        int r[4];
        for (int k = 0; k < 3; ++k) r[k] = Lerp(Ch(d, k), Ch(s, k), W(a, dA));
        r[3] = U(a, dA);
        return Pack(r);
    }
    return Plain(c.mode, c.fade, c.set, d, s, o);
}

// Runs a nearest stretch kernel of a role; false when the role has none.
bool RunNearest(Id slot, bool fade, Role role, uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t step,
                uint32_t o)
{
    // The fade and full kernels have different signatures, so fade must agree with the kind of
    // slot passed in. When the role has no kernel, d is left as it was and the caller decides
    // whether that is an error.
    if (fade) {
        auto fn = KestKernelCatalogFn<KestNearestRowOpacityFn>(slot, role);
        if (fn) fn(d, n, s, x, step, o);
        return fn != nullptr;
    }
    auto fn = KestKernelCatalogFn<KestNearestRowFn>(slot, role);
    if (fn) fn(d, n, s, x, step);
    return fn != nullptr;
}

// Same contract as RunNearest, with a 16.16 position and step per axis. The pitch is in bytes, and
// s points at pixel (0, 0) of the source, not at the row being sampled.
bool RunAffine(Id slot, bool fade, Role role, uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t y,
               int32_t xs, int32_t ys, int32_t pitch, uint32_t o)
{
    if (fade) {
        auto fn = KestKernelCatalogFn<KestAffineRowOpacityFn>(slot, role);
        if (fn) fn(d, n, s, x, y, xs, ys, pitch, o);
        return fn != nullptr;
    }
    auto fn = KestKernelCatalogFn<KestAffineRowFn>(slot, role);
    if (fn) fn(d, n, s, x, y, xs, ys, pitch);
    return fn != nullptr;
}

// Here u and l are the upper and lower source rows and wy is the weight of the lower one, from 0
// to 255. Both rows must hold one pixel beyond the last sampled index, since the right neighbour
// is read even when its weight is 0.
bool RunBilinear(Id slot, bool fade, Role role, uint32_t* d, int32_t n, const uint32_t* u, const uint32_t* l,
                 uint32_t wy, int32_t x, int32_t step, uint32_t o)
{
    if (fade) {
        auto fn = KestKernelCatalogFn<KestBilinearRowOpacityFn>(slot, role);
        if (fn) fn(d, n, u, l, wy, x, step, o);
        return fn != nullptr;
    }
    auto fn = KestKernelCatalogFn<KestBilinearRowFn>(slot, role);
    if (fn) fn(d, n, u, l, wy, x, step);
    return fn != nullptr;
}

// Maps 0..255 onto 0..256 so that the top value is a full weight out of 256: 127 stays 127, 128
// becomes 129 and 255 becomes 256.
int Expand(int w) { return w + (w >> 7); }

// Per channel: the lerp of the four pixels around a position by wx, then by e(wy).
uint32_t Sample4(uint32_t p00, uint32_t p10, uint32_t p01, uint32_t p11, int wx, int wy)
{
    // Only wy is expanded here. wx is used as given, because the kernels differ on it, so a caller
    // that needs a full horizontal weight must expand it first.
    int r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = Lerp(Lerp(Ch(p00, c), Ch(p10, c), wx), Lerp(Ch(p01, c), Ch(p11, c), wx), Expand(wy));
    return Pack(r);
}

// The bilinear combinations of modes 0 and 11 (flag clear) with V; Mmx for the variants.
uint32_t BilinearCombine(int mode, bool fade, bool mmx, uint32_t d, uint32_t v, int o, bool affine)
{
    // Mode 0 is settled before mmx is looked at, so both roles share its formula, with the opacity
    // expanded. In mode 11 only the plain affine kernel expands: an opacity of 200 weighs as 201
    // there and as 200 in the plain stretch kernel.
    if (mode == 0) return fade ? LerpAll(d, v, Expand(o)) : v;
    if (mmx) return VariantPixel(11, fade, false, d, v, o);
    return Plain(11, fade, false, d, v, affine && fade ? Expand(o) : o);
}

TEST_F(StretchKernels, NearestKernelsMatchTheirFormulas)
{
    // A fixed seed repeats the same rows on each run, so a failure can be reproduced.
    std::mt19937 rng(5107);
    for (const ModeCase& c : StretchCases()) {
        const Id slot = NearestSlot(c);
        ASSERT_NE(slot, Id::Count) << Name(c);
        for (int iter = 0; iter < 200; ++iter) {
            const int n = 1 + int(rng() % 9), srcW = 1 + int(rng() % 7);
            std::vector<uint32_t> s(static_cast<size_t>(srcW)), d(static_cast<size_t>(n));
            for (auto& p : s) p = RandomPixel(rng);
            for (auto& p : d) p = RandomPixel(rng);
            // Positions inside [0, srcW) from either end.
            const int64_t span = int64_t(srcW) * 65536 - 1;
            // The last valid position is span, and the step is at most span / n, so n - 1 steps
            // always fit. With srcW 3 and n 4, span is 196607 and the step at most 49151; three
            // such steps cover 147453 and leave starts from 0 to 49154, which end at 196607 or
            // lower, still in pixel 2.
            const int32_t step = int32_t((rng() % 2 ? 1 : -1) * int64_t(rng() % uint32_t(span / n + 1)));
            // A walk to the right starts low enough to leave room above it. A mirrored one starts
            // near span and leaves room below, so its last position does not go under 0.
            const int32_t x = int32_t(step >= 0 ? rng() % uint32_t(span - int64_t(step) * (n - 1) + 1)
                                                : span - rng() % uint32_t(span + int64_t(step) * (n - 1) + 1));
            // The remainder stops at 254 because 255 belongs to the full kernels. Every eighth
            // round forces 0, which chance would seldom give.
            const int o = iter % 8 == 0 ? 0 : int(rng() % 255);
            for (Role role : {Role::Plain, Role::Mmx}) {
                std::vector<uint32_t> got = d;
                // Not every slot need have a kernel for both roles, so a missing one is passed
                // over instead of failing.
                if (!RunNearest(slot, c.fade, role, got.data(), n, s.data(), x, step, uint32_t(o))) continue;
                std::vector<uint32_t> want = d;
                for (int i = 0; i < n; ++i) {
                    const uint32_t sample = s[size_t((int64_t(x) + int64_t(i) * step) >> 16)];
                    // The expected pixel is computed from d, which stays unchanged, as got has
                    // already been overwritten. The two roles follow different formulas, so
                    // neither can serve as the reference for the other.
                    want[size_t(i)] = role == Role::Plain ? StretchPixel(c, d[size_t(i)], sample, o)
                                                          : VariantPixel(c.mode, c.fade, c.set, d[size_t(i)], sample, o);
                }
                ASSERT_EQ(got, want) << Name(c) << " role " << KestKernelRoleName(role) << " x " << x << " step " << step;
            }
        }
    }
}

TEST_F(StretchKernels, BilinearKernelsMatchTheirFormulas)
{
    std::mt19937 rng(5108);
    for (int mode : {0, 11})
        for (bool fade : {false, true}) {
            // The slot depends only on whether the opacity is below 255, so the one chosen with
            // 100 also serves the random opacities used further down.
            const Id slot = KestStretchBlendRectSlots(uint32_t(mode), fade ? 100 : 255, false, 1).bilinear;
            ASSERT_NE(slot, Id::Count);
            for (int iter = 0; iter < 200; ++iter) {
                // At least two source pixels are needed, since each sample reads a right
                // neighbour. With srcW 2 the span is 65535, which pins the index to 0 and the
                // neighbour to 1.
                const int n = 1 + int(rng() % 8), srcW = 2 + int(rng() % 6);
                std::vector<uint32_t> up(static_cast<size_t>(srcW)), lo(static_cast<size_t>(srcW)), d(static_cast<size_t>(n));
                for (auto& p : up) p = RandomPixel(rng);
                for (auto& p : lo) p = RandomPixel(rng);
                for (auto& p : d) p = RandomPixel(rng);
                const int64_t span = int64_t(srcW - 1) * 65536 - 1;  // the right neighbour stays inside
                const int32_t step = int32_t(rng() % uint32_t(span / n + 1));
                const int32_t x = int32_t(rng() % uint32_t(span - int64_t(step) * (n - 1) + 1));
                const int wy = int(rng() % 256), o = int(rng() % 255);
                for (Role role : {Role::Plain, Role::Mmx}) {
                    std::vector<uint32_t> got = d, want = d;
                    // Both roles must have these kernels, so a missing one fails here, unlike in
                    // the nearest test.
                    ASSERT_TRUE(RunBilinear(slot, fade, role, got.data(), n, up.data(), lo.data(), uint32_t(wy), x, step,
                                            uint32_t(o)));
                    for (int i = 0; i < n; ++i) {
                        const int64_t p = int64_t(x) + int64_t(i) * step;
                        const size_t j = size_t(p >> 16);
                        // The horizontal weight is the top eight bits of the fraction, not
                        // expanded in either role: position 0x18000 gives pixel 1 with a weight of
                        // 128.
                        const uint32_t v = Sample4(up[j], up[j + 1], lo[j], lo[j + 1], int((p >> 8) & 255), wy);
                        want[size_t(i)] = BilinearCombine(mode, fade, role == Role::Mmx, d[size_t(i)], v, o, false);
                    }
                    ASSERT_EQ(got, want) << "mode " << mode << " fade " << fade << " role " << KestKernelRoleName(role);
                }
            }
        }
}

TEST_F(StretchKernels, EdgeCasesOfTheNearestKernels)
{
    const std::vector<uint32_t> s{0x11111111, 0x22222222, 0x33333333, 0x44444444};
    std::mt19937 rng(3);
    // Step 0x10000 from 0 is the unscaled mode (mode 1 below 255 aside).
    for (const ModeCase& c : StretchCases()) {
        // Below 255 the stretched mode 1 follows the separate branch of StretchPixel, so the
        // unscaled row is no reference for it.
        if (c.mode == 1 && c.fade) continue;
        std::vector<uint32_t> src(6), d(6);
        for (auto& p : src) p = RandomPixel(rng);
        for (auto& p : d) p = RandomPixel(rng);
        std::vector<uint32_t> stretched = d, unscaled = d;
        RunNearest(NearestSlot(c), c.fade, Role::Plain, stretched.data(), 6, src.data(), 0, 0x10000, Op(c));
        const Id u = KestBlendRectSlot(uint32_t(c.mode), Op(c), c.set);
        // The full copy has no slot in the unscaled table, which answers with Count, so the
        // expected row is the source itself.
        if (u == Id::Count) unscaled = src;  // mode 0 at 255: the row copy
        else if (c.fade) KestKernelSlotFn<KestBlendRowOpacityFn>(u)(unscaled.data(), src.data(), 6, Op(c));
        else KestKernelSlotFn<KestBlendRowFn>(u)(unscaled.data(), src.data(), 6);
        EXPECT_EQ(stretched, unscaled) << Name(c);
    }
    const ModeCase copy{0, false, false};
    std::vector<uint32_t> d(8, 0);
    // Half a source pixel per step gives positions 0, 0.5, 1.0 and so on, so each source pixel is
    // written twice.
    RunNearest(NearestSlot(copy), false, Role::Plain, d.data(), 8, s.data(), 0, 0x8000, 255);
    EXPECT_EQ(d, (std::vector<uint32_t>{s[0], s[0], s[1], s[1], s[2], s[2], s[3], s[3]}));
    d.assign(4, 0);
    // The start is one unit below 4.0, so the positions 0x3FFFF, 0x2FFFF, 0x1FFFF and 0xFFFF fall
    // in pixels 3 to 0. Starting at 4.0 itself would read past the end of s.
    RunNearest(NearestSlot(copy), false, Role::Plain, d.data(), 4, s.data(), (4 << 16) - 1, -0x10000, 255);
    EXPECT_EQ(d, (std::vector<uint32_t>{s[3], s[2], s[1], s[0]}));
    // Mode 1 at 128 and 129 over a sample of alpha 255: a = 127 and a = 129.
    for (const auto& [o, a] : {std::pair{128, 127}, std::pair{129, 129}}) {
        // The opacities lie on both sides of the threshold: 255 * 128 >> 8 is 127, while 129 is
        // raised to 130 and gives 255 * 130 >> 8 = 129. The value 128 is skipped, which a kernel
        // with its threshold one off would not reproduce.
        const uint32_t dst0 = 0x80204060, sample = 0xFFF0C080;
        uint32_t out = dst0;
        RunNearest(Id::stretchNearest1Fade, true, Role::Plain, &out, 1, &sample, 0, 0, uint32_t(o));
        int r[4];
        for (int k = 0; k < 3; ++k) r[k] = Lerp(Ch(dst0, k), Ch(sample, k), W(a, 0x80));
        r[3] = U(a, 0x80);
        EXPECT_EQ(out, Pack(r)) << "opacity " << o;
    }
    // The colour copy keeps every destination alpha, whatever the count.
    for (int32_t n = 1; n <= 9; ++n) {
        std::vector<uint32_t> row(static_cast<size_t>(n)), src(static_cast<size_t>(n));
        for (auto& p : row) p = RandomPixel(rng);
        for (auto& p : src) p = RandomPixel(rng);
        std::vector<uint32_t> want(row);
        for (int32_t i = 0; i < n; ++i) want[size_t(i)] = (row[size_t(i)] & 0xFF000000u) | (src[size_t(i)] & 0xFFFFFFu);
        RunNearest(Id::stretchNearest0FullSet, false, Role::Plain, row.data(), n, src.data(), 0, 0x10000, 255);
        EXPECT_EQ(row, want) << n;
    }
}

TEST_F(StretchKernels, EdgeCasesOfTheBilinearKernels)
{
    // The third pixel is there for the cases at x 0x10000, which sample pixel 1 and have pixel 2
    // as the right neighbour.
    const std::vector<uint32_t> up{0x10203040, 0xF0E0D0C0, 0x00000000}, lo{0x80808080, 0x01020304, 0xFFFFFFFF};
    for (Role role : {Role::Plain, Role::Mmx}) {
        struct Case {
            uint32_t wy;
            int32_t x;
            uint32_t want;
        } cases[] = {
            {0, 0, up[0]},          // wy 0: the upper row; gx 0: pixel j alone
            {255, 0, lo[0]},        // e(255) = 256: the lower row exactly
            {255, 0x10000, lo[1]},
            {0, 0x10000, up[1]},
        };
        for (const Case& k : cases) {
            // The starting value must vanish completely, because the full mode 0 writes the sample
            // without mixing in the destination.
            uint32_t d = 0x12345678;
            RunBilinear(Id::stretchBilinear0Full, false, role, &d, 1, up.data(), lo.data(), k.wy, k.x, 0, 255);
            EXPECT_EQ(d, k.want) << KestKernelRoleName(role) << " wy " << k.wy << " x " << k.x;
        }
        // Mode 0 below 255 expands the opacity: 254 counts as 255, 128 as 129, 0 leaves d.
        const uint32_t white[2] = {0xFFFFFFFF, 0xFFFFFFFF};  // the right neighbour is read too
        // Over a zero destination the result is the scaled white alone: 255 * 255 >> 8 = 0xFE for
        // 254 and 255 * 129 >> 8 = 0x80 for 128. Without the expansion they would be 0xFD and
        // 0x7F.
        for (const auto& [o, want] : {std::pair{254u, 0xFEFEFEFEu}, std::pair{128u, 0x80808080u}, std::pair{0u, 0u}}) {
            uint32_t d = 0;
            RunBilinear(Id::stretchBilinear0Fade, true, role, &d, 1, white, white, 0, 0, 0, o);
            EXPECT_EQ(d, want) << KestKernelRoleName(role) << " opacity " << o;
        }
    }
}

TEST_F(StretchKernels, ResamplingKernels)
{
    const uint32_t p = 0x10FF2001, q = 0x30004003, r = 0xFF0000FF;
    // Each channel is averaged on its own and rounded down. For p and q this gives 0x207F3002,
    // where the 0x7F comes from (255 + 0) / 2.
    auto avg = [](uint32_t a, uint32_t b) {
        int v[4];
        for (int c = 0; c < 4; ++c) v[c] = (Ch(a, c) + Ch(b, c)) / 2;
        return Pack(v);
    };
    for (Role role : {Role::Plain, Role::Mmx}) {
        const auto twice = KestKernelCatalogFn<KestDoubleRowFn>(Id::doubleRowWidth, role);
        const auto mirrored = KestKernelCatalogFn<KestDoubleRowFn>(Id::doubleRowWidthMirrored, role);
        const auto average = KestKernelCatalogFn<KestAverageRowsFn>(Id::averageRows, role);
        ASSERT_TRUE(twice && mirrored && average);
        const std::vector<uint32_t> src{p, q, r};
        std::vector<uint32_t> d(5, 0);
        // Even outputs copy a source pixel and odd ones average it with the next. With a count of
        // 4 the last output has no further pixel to lean on and repeats q, although r follows in
        // memory, and the fifth word stays 0.
        twice(d.data(), 4, src.data());
        EXPECT_EQ(d, (std::vector<uint32_t>{p, avg(p, q), q, q, 0}));
        twice(d.data(), 5, src.data());
        EXPECT_EQ(d, (std::vector<uint32_t>{p, avg(p, q), q, avg(q, r), r}));
        // The mirrored kernel takes a pointer to the rightmost source pixel and walks down from
        // it, so the caller passes src + 2 for three pixels.
        mirrored(d.data(), 5, src.data() + 2);
        EXPECT_EQ(d, (std::vector<uint32_t>{r, avg(r, q), q, avg(q, p), p}));
        // Only four pixels are written. The fifth p is left over from the call before, and the
        // check after average relies on leftovers in the same way, so the order of these calls
        // matters.
        mirrored(d.data(), 4, src.data() + 1);
        EXPECT_EQ(d, (std::vector<uint32_t>{q, avg(q, p), p, p, p}));
        const std::vector<uint32_t> b{q, r, p};
        average(d.data(), 3, src.data(), b.data());
        EXPECT_EQ(d, (std::vector<uint32_t>{avg(p, q), avg(q, r), avg(r, p), p, p}));
    }
}

// A source of w x h pixels with a pitch of w + 3 words (the gap must not matter).
struct Source {
    int32_t w, h, stride;
    std::vector<uint32_t> px;
    // stride is declared before px and so is set first, which the size of px depends on. The gap
    // pixels are random too, so a kernel that stepped by w instead of the pitch would give a wrong
    // picture.
    Source(int32_t width, int32_t height, std::mt19937& rng) : w(width), h(height), stride(width + 3), px(size_t(stride * height))
    {
        for (auto& p : px) p = RandomPixel(rng);
    }
    // Nothing checks the range: an x from w to stride - 1 silently returns a gap pixel, so callers
    // must keep their positions inside the picture.
    uint32_t At(int64_t x, int64_t y) const { return px[size_t(y * stride + x)]; }
    // The pitch is in bytes while stride counts pixels.
    int32_t Pitch() const { return stride * 4; }
};

TEST_F(StretchKernels, AffineKernelsMatchTheirFormulas)
{
    std::mt19937 rng(5109);
    for (const ModeCase& c : StretchCases())
        for (bool bilinear : {false, true}) {
            const Id slot = AffineSlot(c, bilinear);
            ASSERT_NE(slot, Id::Count) << Name(c);
            // A mode without a bilinear kernel answers with its nearest slot, which the round with
            // bilinear false has already covered.
            if (bilinear && !KestAffineSlotIsBilinear(slot)) continue;
            for (int iter = 0; iter < 100; ++iter) {
                // Both sides are at least 2 so that a bilinear sample has a right and a lower
                // neighbour.
                const Source src(2 + int32_t(rng() % 5), 2 + int32_t(rng() % 5), rng);
                const int n = 1 + int(rng() % 7);
                const int nb = bilinear ? 1 : 0;
                // Draws the start and step of one axis within the same bounds as the nearest
                // stretch test. For bilinear the last column or row is left out of the span, as it
                // may only be a neighbour. The axes are drawn separately, so their directions can
                // differ.
                auto axis = [&](int32_t size, int32_t& pos, int32_t& step) {
                    const int64_t span = int64_t(size - nb) * 65536 - 1;
                    step = int32_t((rng() % 2 ? 1 : -1) * int64_t(rng() % uint32_t(span / n + 1)));
                    pos = int32_t(step >= 0 ? rng() % uint32_t(span - int64_t(step) * (n - 1) + 1)
                                            : span - rng() % uint32_t(span + int64_t(step) * (n - 1) + 1));
                };
                int32_t x, y, xs, ys;
                axis(src.w, x, xs);
                axis(src.h, y, ys);
                std::vector<uint32_t> d(static_cast<size_t>(n));
                for (auto& p : d) p = RandomPixel(rng);
                const int o = int(rng() % 255);
                for (Role role : {Role::Plain, Role::Mmx}) {
                    std::vector<uint32_t> got = d, want = d;
                    if (!RunAffine(slot, c.fade, role, got.data(), n, src.px.data(), x, y, xs, ys, src.Pitch(), uint32_t(o)))
                        continue;
                    for (int i = 0; i < n; ++i) {
                        const int64_t px = int64_t(x) + int64_t(i) * xs, py = int64_t(y) + int64_t(i) * ys;
                        const int64_t ix = px >> 16, iy = py >> 16;
                        const uint32_t dd = d[size_t(i)];
                        if (bilinear) {
                            const int gx = int((px >> 8) & 255), gy = int((py >> 8) & 255);
                            const bool mmx = role == Role::Mmx;
                            // The plain kernels expand the horizontal fraction, so 255 weighs 256
                            // and reaches the right pixel fully; the MMX ones use it as it is. The
                            // vertical fraction is expanded inside Sample4 for both.
                            const uint32_t v = Sample4(src.At(ix, iy), src.At(ix + 1, iy), src.At(ix, iy + 1),
                                                       src.At(ix + 1, iy + 1), mmx ? gx : Expand(gx), gy);
                            want[size_t(i)] = BilinearCombine(c.mode, c.fade, mmx, dd, v, o, true);
                        } else {
                            const uint32_t sample = src.At(ix, iy);
                            // The plain affine kernels follow the unscaled formula for mode 1
                            // below 255 as well, hence Plain and not StretchPixel.
                            want[size_t(i)] = role == Role::Plain ? Plain(c.mode, c.fade, c.set, dd, sample, o)
                                                                  : VariantPixel(c.mode, c.fade, c.set, dd, sample, o);
                        }
                    }
                    ASSERT_EQ(got, want) << Name(c) << (bilinear ? " bilinear" : " nearest") << " role "
                                         << KestKernelRoleName(role);
                }
            }
        }
}

TEST_F(StretchKernels, EdgeCasesOfTheAffineKernels)
{
    std::mt19937 rng(11);
    const Source src(6, 3, rng);
    // y step 0 and x step 0x10000 give the stretch results row for row (the stretched mode 1
    // below 255 aside, where the affine kernel is the unscaled one).
    for (const ModeCase& c : StretchCases()) {
        std::vector<uint32_t> d(5);
        for (auto& p : d) p = RandomPixel(rng);
        std::vector<uint32_t> affine = d, stretched = d;
        // The walk covers pixels 1 to 5 of row 1, up to the last column. The y of 0x1FFFF is the
        // very end of that row, so a kernel that rounded y instead of cutting it would read row 2.
        RunAffine(AffineSlot(c, false), c.fade, Role::Plain, affine.data(), 5, src.px.data(), 0x10000, 0x1FFFF, 0x10000,
                  0, src.Pitch(), Op(c));
        const uint32_t* row = src.px.data() + src.stride;
        // The unscaled row takes no position, so the start at pixel 1 is put into the pointer.
        if (c.mode == 1 && c.fade) KestKernelSlotFn<KestBlendRowOpacityFn>(Id::blend1Fade)(stretched.data(), row + 1, 5, Op(c));
        else RunNearest(NearestSlot(c), c.fade, Role::Plain, stretched.data(), 5, row, 0x10000, 0x10000, Op(c));
        EXPECT_EQ(affine, stretched) << Name(c);
    }
    // The bilinear kernels against the stretch ones where gx is 0 (the only fraction they treat
    // differently).
    for (bool fade : {false, true})
        for (int mode : {0, 11}) {
            const ModeCase c{mode, fade, false};
            const Id stretch = KestStretchBlendRectSlots(uint32_t(mode), Op(c), false, 1).bilinear;
            for (Role role : {Role::Plain, Role::Mmx}) {
                std::vector<uint32_t> d(4, 0x40302010), affine = d, stretched = d;
                // A y of 0x4000 is row 0 with a vertical fraction of 0x40, the same weight that
                // the stretch kernel gets directly. Whole steps in x keep gx at 0.
                RunAffine(AffineSlot(c, true), fade, role, affine.data(), 4, src.px.data(), 0, 0x40 * 256,
                          0x10000, 0, src.Pitch(), 254);
                RunBilinear(stretch, fade, role, stretched.data(), 4, src.px.data(), src.px.data() + src.stride, 0x40, 0,
                            0x10000, 254);
                // Mode 11 below 255: the plain affine kernel expands the opacity, the stretch one does not.
                const bool expands = mode == 11 && fade && role == Role::Plain;
                if (!expands) {
                    EXPECT_EQ(affine, stretched) << Name(c) << " " << KestKernelRoleName(role);
                }
            }
        }
    // Zero fractions sample p(i, j) exactly; gx 255 reaches the right neighbour in the plain
    // kernels and stops one step short in the MMX ones.
    const uint32_t grid[4] = {0x00000000, 0xFFFFFFFF, 0x00000000, 0xFFFFFFFF};  // 2 x 2, pitch 8
    for (Role role : {Role::Plain, Role::Mmx}) {
        uint32_t d[2] = {};
        RunAffine(Id::affineBilinear0Full, false, role, d, 2, src.px.data(), 0x20000, 0x10000, 0x10000, 0,
                  src.Pitch(), 255);
        EXPECT_EQ(d[0], src.At(2, 1)) << KestKernelRoleName(role);
        EXPECT_EQ(d[1], src.At(3, 1)) << KestKernelRoleName(role);
        uint32_t e = 0x12345678;
        // At x 0xFF00 the sample lies in pixel 0 with gx 255, between black and white. Expanded to
        // 256 it yields pure white, and unexpanded it yields 255 * 255 >> 8 = 0xFE.
        RunAffine(Id::affineBilinear0Full, false, role, &e, 1, grid, 0xFF00, 0, 0, 0, 8, 255);
        EXPECT_EQ(e, role == Role::Plain ? 0xFFFFFFFFu : 0xFEFEFEFEu) << KestKernelRoleName(role);
    }
    // Mode 11 bilinear below 255 scales V by e(o) / 256: 129/256 at 128, 255/256 at 254.
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    for (const auto& [o, want] : {std::pair{128u, 0x80808080u}, std::pair{254u, 0xFEFEFEFEu}}) {
        uint32_t d = 0;
        // All four neighbours are white, so the position does not matter, and a zero destination
        // leaves only the scaled sample.
        RunAffine(Id::affineBilinear11Fade, true, Role::Plain, &d, 1, white, 0, 0, 0, 0, 8, o);
        EXPECT_EQ(d, want) << "opacity " << o;
    }
}

// Small golden pictures through KestStretchBlendRect with the real kernels.
TEST_F(StretchKernels, StretchBlendRectGoldenCases)
{
    const uint32_t a = 0xFF000000, b = 0xFFFFFFFF;
    std::vector<uint32_t> src{a, b, a, b};  // 2 x 2, both rows alike
    const KestBlendSurface s{src.data(), 8, 2, 2};
    struct Case {
        const char* what;
        // Both rectangles are in destination coordinates. A left edge greater than the right one
        // in to mirrors the picture. The clip only hides pixels and does not move the walk, so the
        // clipped cases repeat the matching pixels of the unclipped ones.
        KestRect64 clip, to;
        uint32_t flags;
        std::vector<uint32_t> want;
    } cases[] = {
        {"nearest", {0, 0, 4, 1}, {0, 0, 4, 1}, 0, {a, a, b, b}},
        {"nearest mirrored", {0, 0, 4, 1}, {4, 0, 0, 1}, 0, {b, b, a, a}},
        {"nearest clipped", {1, 0, 3, 1}, {0, 0, 4, 1}, 0, {0x5, a, b, 0x5}},
        // The bilinear walk centres the samples: 0.25 and 0.75 of the way, the outer pixels from
        // the edge runs.
        {"bilinear", {0, 0, 4, 1}, {0, 0, 4, 1}, 1, {a, 0xFF3F3F3F, 0xFFBFBFBF, b}},
        {"bilinear mirrored", {0, 0, 4, 1}, {4, 0, 0, 1}, 1, {b, b, 0xFFBEBEBE, 0xFF3E3E3E}},
        {"bilinear clipped", {2, 0, 4, 1}, {0, 0, 4, 1}, 1, {0x5, 0x5, 0xFFBFBFBF, b}},
    };
    for (const Case& k : cases) {
        // The value 0x5 marks pixels outside the clip, which have to come through unchanged. In
        // the plain bilinear case the inner pixels weigh 64 and 192: 255 * 64 >> 8 = 0x3F and 255
        // * 192 >> 8 = 0xBF.
        std::vector<uint32_t> dst(4, 0x5);
        const KestBlendSurface d{dst.data(), 16, 4, 1};
        EXPECT_TRUE(KestStretchBlendRectWide(d, k.clip, k.to, s, KestRect64{0, 0, 2, 2}, 0, 255, false, k.flags)) << k.what;
        EXPECT_EQ(dst, k.want) << k.what;
    }
}

}  // namespace
