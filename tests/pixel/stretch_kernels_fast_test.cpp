// The fast stretch rows and the row average against their references, in every role that has
// one: random rows of every width, alignment and opacity, walked at random 16.16 starts and
// steps (up, down and mirrored) that keep every sample inside the source row, with random row
// weights; and, for the nearest rows at 255, the whole domain of (destination byte, source
// byte, source alpha) on a one-to-one walk.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/kernel_table.h"
#include "pixel/stretch_kernels.h"
#include "sweep.h"

namespace {

using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// The walk of a case: start, step and how many destination pixels keep their samples (and, for
// bilinear, the right neighbours) inside the source row; the row weight. Both sides draw the
// same walk from the case's salt.
struct Walk {
    int32_t x = 0, step = 0, count = 0;
    uint32_t wy = 0;
};

Walk MakeWalk(const RowCase& c, bool bilinear)
{
    kest_diff::Rng rng(c.salt);
    Walk w;
    const uint32_t pick = rng.Below(8);
    w.wy = pick == 0 ? 0 : pick == 1 ? 255 : pick == 2 ? 128 : rng.Below(256);
    const int64_t limit = int64_t(c.width) - (bilinear ? 1 : 0);  // samples below this index
    if (limit <= 0) return w;
    switch (rng.Below(4)) {
    case 0: w.step = int32_t(rng.Below(1 << 16)); break;              // enlarging
    case 1: w.step = int32_t((1 << 16) + rng.Below(3 << 16)); break;  // shrinking
    case 2: w.step = -int32_t(rng.Below(2 << 16)); break;             // mirrored
    default: w.step = 1 << 16; break;
    }
    const int64_t start = w.step < 0 ? limit - 1 - int64_t(rng.Below(uint32_t(limit) / 4 + 1))
                                     : int64_t(rng.Below(uint32_t(limit) / 4 + 1));
    w.x = int32_t((start << 16) + rng.Below(1 << 16));
    for (int64_t p = w.x; w.count < c.width && p >= 0 && (p >> 16) < limit; p += w.step) ++w.count;
    return w;
}

// Pixel k samples source pixel k.
Walk OneToOne(const RowCase& c, bool) { return {0, 1 << 16, c.width, 0}; }

using WalkFn = Walk (*)(const RowCase&, bool);

RowRun Run(KestNearestRowFn f, WalkFn walk = MakeWalk)
{
    return [f, walk](RowSet& r, const RowCase& c) {
        const Walk w = walk(c, false);
        f(r[0], w.count, r[1], w.x, w.step);
    };
}
RowRun Run(KestNearestRowOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const Walk w = MakeWalk(c, false);
        f(r[0], w.count, r[1], w.x, w.step, c.opacity);
    };
}
RowRun Run(KestBilinearRowFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const Walk w = MakeWalk(c, true);
        f(r[0], w.count, r[1], r[2], w.wy, w.x, w.step);
    };
}
RowRun Run(KestBilinearRowOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const Walk w = MakeWalk(c, true);
        f(r[0], w.count, r[1], r[2], w.wy, w.x, w.step, c.opacity);
    };
}
RowRun Run(KestAverageRowsFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width, r[1], r[2]); };
}

using kest_diff::RoleUnderTest;

// Every role on random walks; with oneToOne, only the nearest rows at 255, on the one-to-one walk.
std::vector<RoleUnderTest> AllRoles(bool oneToOne = false)
{
    std::vector<RoleUnderTest> out;
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    const auto collect = [&](const char* name, const auto& slot) {
        using Fn = decltype(slot.plain);
        constexpr bool fade =
            std::is_same_v<Fn, KestNearestRowOpacityFn> || std::is_same_v<Fn, KestBilinearRowOpacityFn>;
        constexpr bool nearest = std::is_same_v<Fn, KestNearestRowFn> || std::is_same_v<Fn, KestNearestRowOpacityFn>;
        constexpr int32_t rows = nearest ? 2 : 3;
        if (!oneToOne) {
            kest_diff::CollectRoles(out, name, slot, {rows, fade}, [](Fn f) { return Run(f); });
        } else if constexpr (std::is_same_v<Fn, KestNearestRowFn>) {
            kest_diff::CollectRoles(out, name, slot, {rows, fade}, [](Fn f) { return Run(f, OneToOne); });
        }
    };
#define KEST_STRETCH_COLLECT(name, Fn) collect(#name, c.name);
    KEST_STRETCH_ROW_SLOTS(KEST_STRETCH_COLLECT)
#undef KEST_STRETCH_COLLECT
    return out;
}

class StretchKernelsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the alpha tables
};

// Every role of every slot (the MMX variants included) has its fast row at each level.
TEST_F(StretchKernelsFast, EveryRoleHasItsFastRows) { kest_diff::ExpectEveryRoleFast(AllRoles()); }

TEST_F(StretchKernelsFast, MatchReferencesOnRandomWalks)
{
    uint64_t seed = 4700;
    for (const RoleUnderTest& t : AllRoles()) kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
}

// The walks stay inside the rows: one with a shrinking step covers many pixels of the source
// but fewer of the destination, so the differential test's tails are exercised on both.
TEST(StretchKernelsFastWalk, SamplesStayInsideTheSource)
{
    kest_diff::Rng rng(7);
    for (int32_t width : {1, 2, 3, 17, 67, 801})
        for (int i = 0; i < 200; ++i) {
            RowCase c;
            c.width = width;
            c.salt = rng.Next64();
            for (bool bilinear : {false, true}) {
                const Walk w = MakeWalk(c, bilinear);
                for (int32_t k = 0; k < w.count; ++k) {
                    const int64_t j = (int64_t(w.x) + int64_t(k) * w.step) >> 16;
                    ASSERT_GE(j, 0);
                    ASSERT_LT(j + (bilinear ? 1 : 0), width);
                }
            }
        }
}

// Every (destination byte, source byte, source alpha) through the nearest rows at 255 on the
// one-to-one walk (x 0, step 1.0), laid out as in the blend rows' domain test.
TEST_F(StretchKernelsFast, NearestFullRowsMatchOverTheWholeDomain)
{
    for (const RoleUnderTest& t : AllRoles(true)) {
        // Two rows of 32768 pixels per source alpha: a position of 32768 pixels would pass the
        // 16.16 range.
        bool same = true;
        for (uint32_t sa : kest_sweep::Steps(256, 47)) {
            if (!same) break;
            for (uint32_t half = 0; half < 2 && same; ++half) {
                std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(32768));
                for (uint32_t i = 0; i < 32768; ++i) {
                    const uint32_t k = half * 32768 + i, u = k & 255, v = k >> 8;
                    rows[0][i] = ((u * 7 + v) & 255) << 24 | (255 - u) << 16 | (u ^ 0x5A) << 8 | u;
                    rows[1][i] = sa << 24 | (255 - v) << 16 | (v ^ 0x3C) << 8 | v;
                }
                same = kest_diff::ExpectSameOnRows(t.name + " (domain)", std::move(rows), 255, sa, t.reference,
                                                   t.fasts);
            }
        }
    }
}

}  // namespace
