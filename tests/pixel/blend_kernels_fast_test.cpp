// The fast rows of blend modes 0-15 against their references, in every role that has one:
// random rows of every width, alignment and opacity; the whole domain of (destination byte,
// source byte, source alpha) for the rows at 255, and of (source alpha, opacity) for the rows
// with an opacity (source alphas and opacities stepped as sweep.h says).
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/blend_kernels.h"
#include "pixel/kernel_table.h"
#include "sweep.h"

namespace {

using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;
using Role = KestKernelRole;

RowRun Run(KestBlendRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width); };
}
RowRun Run(KestBlendRowOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width, c.opacity); };
}

using kest_diff::RoleUnderTest;

std::vector<RoleUnderTest> AllRoles()
{
    std::vector<RoleUnderTest> out;
    const KestPixelKernelCatalog& c = KestKernelCatalog();
#define KEST_BLEND_COLLECT(name, Fn)                                                                \
    kest_diff::CollectRoles(out, #name, c.name, {2, std::is_same_v<Fn, KestBlendRowOpacityFn>}, \
                            [](Fn f) { return Run(f); });
    KEST_BLEND_ROW_SLOTS(KEST_BLEND_COLLECT)
#undef KEST_BLEND_COLLECT
    return out;
}

class BlendKernelsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the alpha tables
};

// Every role of every slot has its fast row at each level.
TEST_F(BlendKernelsFast, EveryRoleHasItsFastRows) { kest_diff::ExpectEveryRoleFast(AllRoles()); }

TEST_F(BlendKernelsFast, MatchReferencesOnRandomRows)
{
    uint64_t seed = 4600;
    for (const RoleUnderTest& t : AllRoles()) kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
}

// Every (destination byte, source byte, source alpha) in each colour channel and every
// (destination alpha, source alpha) in the alpha byte: one case per source alpha, a row over all
// byte pairs (u, v), each channel with its own bijection of the pair.
TEST_F(BlendKernelsFast, FullRowsMatchOverTheWholeDomain)
{
    for (const RoleUnderTest& t : AllRoles()) {
        if (t.shape.opacity) continue;
        for (uint32_t sa : kest_sweep::Steps(256, 4601)) {
            std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(65536));
            for (uint32_t k = 0; k < 65536; ++k) {
                const uint32_t u = k & 255, v = k >> 8;
                rows[0][k] = ((u * 7 + v) & 255) << 24 | (255 - u) << 16 | (u ^ 0x5A) << 8 | u;
                rows[1][k] = sa << 24 | (255 - v) << 16 | (v ^ 0x3C) << 8 | v;
            }
            if (!kest_diff::ExpectSameOnRows(t.name + " (domain)", std::move(rows), 255, sa, t.reference, t.fasts))
                break;
        }
    }
}

// Every (source alpha, opacity, destination alpha) with varied colours.
TEST_F(BlendKernelsFast, OpacitiesMatchOverTheWholeDomain)
{
    kest_diff::Rng rng(46);
    for (const RoleUnderTest& t : AllRoles()) {
        if (!t.shape.opacity) continue;
        for (uint32_t op : kest_sweep::Steps(256, 4602)) {
            std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(65536));
            for (uint32_t k = 0; k < 65536; ++k) {
                rows[0][k] = (k >> 8) << 24 | (rng.Next() & 0x00FFFFFFu);
                rows[1][k] = (k & 255) << 24 | (rng.Next() & 0x00FFFFFFu);
            }
            if (!kest_diff::ExpectSameOnRows(t.name + " (opacities)", std::move(rows), op, op, t.reference, t.fasts))
                break;
        }
    }
}

// The masked copies take overlapping rows of one picture, in both directions, as their
// references do; a row onto itself is a plain pass.
TEST_F(BlendKernelsFast, MaskedCopiesOfOverlappingRows)
{
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    kest_diff::Rng rng(46);
    for (const KestKernelImpls<KestBlendRowFn>* slot : {&c.copyColorRow, &c.copyAlphaRow})
        for (const KestFastKernel<KestBlendRowFn>& f : slot->fast) {
            if (!f.fn || f.level > KestSimdBest()) continue;
            for (int32_t shift : {-9, -3, -1, 0, 1, 3, 9}) {
                std::vector<uint32_t> a(120);
                for (uint32_t& p : a) p = rng.Next();
                std::vector<uint32_t> b = a;
                slot->plain(a.data() + 20 + shift, a.data() + 20, 80);
                f.fn(b.data() + 20 + shift, b.data() + 20, 80);
                EXPECT_EQ(a, b) << KestSimdLevelName(f.level) << " shift " << shift;
            }
        }
}

// The installer puts the fast rows behind the roles the feature word chose, and the references
// back with KEST_SIMD=off.
TEST_F(BlendKernelsFast, InstalledBehindTheChosenRoles)
{
#if defined(__x86_64__)
    const char* best = KestSimdLevelName(KestSimdKernelLevel(KestSimdBest()));
    const struct {
        uint32_t word;
        KestKernelSlotId slot;
        Role role;
        const char* fast;  // the implementation at the best level
    } cases[] = {
        {0, KestKernelSlotId::blend2FullClear, Role::Plain, best},
        {0, KestKernelSlotId::blend14Fade, Role::Plain, best},
        {KEST_CPU_MMX, KestKernelSlotId::blend4FullClear, Role::Mmx, best},           // the plain kernel
        {KEST_CPU_MMX, KestKernelSlotId::blend6FullClear, Role::Mmx, best},           // its own variant
        {KEST_CPU_MMX | KEST_CPU_MMX_EXT, KestKernelSlotId::blend0FadeClear, Role::MmxExt, best},
        {KEST_CPU_MMX | KEST_CPU_MMX_EXT, KestKernelSlotId::blend12Full, Role::MmxExt, best},  // in pairs
    };
    for (const auto& c : cases) {
        KestInstallPixelKernels(c.word, KestSimdBest());
        EXPECT_EQ(KestKernelSlotRole(c.slot), c.role) << KestKernelSlotName(c.slot);
        EXPECT_STREQ(KestKernelSlotImplementation(c.slot), c.fast) << KestKernelSlotName(c.slot);
        KestInstallPixelKernels(c.word, KestSimdLevel::Scalar);
        EXPECT_EQ(KestKernelSlotRole(c.slot), c.role) << KestKernelSlotName(c.slot);
        EXPECT_STREQ(KestKernelSlotImplementation(c.slot), "reference") << KestKernelSlotName(c.slot);
    }
    KestInstallPixelKernels(0);
#endif
}

}  // namespace
