// The fast layer-mode rows (modes 16-31) against their references, in both roles: random rows of
// every width, alignment and opacity, the whole domain of (destination, source, source alpha)
// for the full rows, and of (source alpha, opacity) for the fade weights.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"
#include "pixel/layer_kernels.h"
#include "sweep.h"

namespace {

using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;
using Role = KestKernelRole;

enum Variant { Full, Fade, Alpha, AlphaFade };
const char* const kVariantName[] = {"Full", "Fade", "Alpha", "AlphaFade"};
const Role kRoles[] = {Role::Plain, Role::Mmx};

RowRun Run(KestBlendRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width); };
}
RowRun Run(KestBlendRowOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width, c.opacity); };
}

RowRun Pick(const KestLayerModeRows& rows, Variant v)
{
    switch (v) {
    case Full: return Run(rows.full);
    case Fade: return Run(rows.fade);
    case Alpha: return Run(rows.alpha);
    default: return Run(rows.alphaFade);
    }
}

RowRun Reference(uint32_t mode, Variant v, Role role)
{
    const std::string name = "layer" + std::to_string(mode) + kVariantName[v];
    const KestKernelSlotId id = KestKernelSlotByName(name.c_str());
    if (v == Full || v == Alpha) return Run(KestKernelCatalogFn<KestBlendRowFn>(id, role));
    return Run(KestKernelCatalogFn<KestBlendRowOpacityFn>(id, role));
}

// The fast rows of a kernel at every level this processor has.
kest_diff::FastRuns Fasts(uint32_t mode, Variant v, Role role)
{
    kest_diff::FastRuns runs;
    const int32_t r = role == Role::Mmx ? 1 : 0;
    const struct {
        KestSimdLevel level;
        const KestLayerRowSet& set;
    } levels[] = {{KestSimdLevel::Sse2, KestLayerRowsSse2}, {KestSimdLevel::Avx2, KestLayerRowsAvx2}};
    for (const auto& l : levels)
        if (l.level <= KestSimdBest() && l.set.rows[r][mode - 16].full)
            runs.push_back({KestSimdLevelName(l.level), Pick(l.set.rows[r][mode - 16], v)});
    return runs;
}

std::string KernelName(uint32_t mode, Variant v, Role role)
{
    return "layer" + std::to_string(mode) + kVariantName[v] + (role == Role::Mmx ? " MMX" : " plain");
}

class LayerKernelsFast : public ::testing::TestWithParam<uint32_t> {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the mode tables
};

TEST_P(LayerKernelsFast, MatchReferencesOnRandomRows)
{
    const uint32_t mode = GetParam();
    for (Variant v : {Full, Fade, Alpha, AlphaFade})
        for (Role role : kRoles) {
            const bool fade = v == Fade || v == AlphaFade;
            kest_diff::ExpectSameRows(KernelName(mode, v, role), {2, fade}, Reference(mode, v, role),
                                      Fasts(mode, v, role), 46 + mode);
        }
}

// Every (destination byte, source byte, source alpha) in each colour channel, and every
// (destination alpha, source alpha) in the alpha byte: one case per source alpha, a row over all
// byte pairs (u, v), each channel with its own bijection of the pair.
TEST_P(LayerKernelsFast, FullRowsMatchOverTheWholeDomain)
{
    const uint32_t mode = GetParam();
    for (Role role : kRoles) {
        const RowRun reference = Reference(mode, Full, role);
        const kest_diff::FastRuns fasts = Fasts(mode, Full, role);
        for (uint32_t sa : kest_sweep::Steps(256, mode)) {
            std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(65536));
            for (uint32_t k = 0; k < 65536; ++k) {
                const uint32_t u = k & 255, v = k >> 8;
                rows[0][k] = ((u * 7 + v) & 255) << 24 | (255 - u) << 16 | (u ^ 0x5A) << 8 | u;
                rows[1][k] = sa << 24 | (255 - v) << 16 | (v ^ 0x3C) << 8 | v;
            }
            if (!kest_diff::ExpectSameOnRows(KernelName(mode, Full, role) + " (domain)", std::move(rows), 255, sa,
                                             reference, fasts))
                return;
        }
    }
}

// Every (source alpha, opacity) of the fade weight, with varied colours.
TEST_P(LayerKernelsFast, FadeWeightsMatchOverTheWholeDomain)
{
    const uint32_t mode = GetParam();
    kest_diff::Rng rng(mode);
    for (Variant v : {Fade, AlphaFade})
        for (Role role : kRoles) {
            const RowRun reference = Reference(mode, v, role);
            const kest_diff::FastRuns fasts = Fasts(mode, v, role);
            for (uint32_t op : kest_sweep::Steps(256, 100 + mode)) {
                std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(256));
                for (uint32_t sa = 0; sa < 256; ++sa) {
                    rows[0][sa] = rng.Next();
                    rows[1][sa] = sa << 24 | (rng.Next() & 0x00FFFFFFu);
                }
                if (!kest_diff::ExpectSameOnRows(KernelName(mode, v, role) + " (weights)", std::move(rows), op, op,
                                                 reference, fasts))
                    return;
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Modes, LayerKernelsFast, ::testing::Range(16u, 32u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return "mode" + std::to_string(info.param);
                         });

// The installer puts the fast rows of the active level behind both roles, and the references
// back with KEST_SIMD=off; the roles stay as the feature word chose them.
TEST(LayerKernelsFastInstall, RolesKeepTheirFastImplementations)
{
#if defined(__x86_64__)
    const char* best = KestSimdLevelName(KestSimdKernelLevel(KestSimdBest()));
    for (uint32_t word : {0u, uint32_t(KEST_CPU_MMX)}) {
        KestInstallPixelKernels(word, KestSimdBest());
        EXPECT_STREQ(KestKernelSlotImplementation(KestKernelSlotId::layer16Full), best);
        EXPECT_STREQ(KestKernelSlotImplementation(KestKernelSlotId::layer31AlphaFade), best);
        EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer16Full), word ? Role::Mmx : Role::Plain);
        KestInstallPixelKernels(word, KestSimdLevel::Scalar);
        EXPECT_STREQ(KestKernelSlotImplementation(KestKernelSlotId::layer16Full), "reference");
        EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer16Full), word ? Role::Mmx : Role::Plain);
    }
    KestInstallPixelKernels(0);
#endif
}

}  // namespace
