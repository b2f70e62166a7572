// The fast mask rows (constant and rule mixes, coverage paints, tints, alpha erases) against
// their references, in every role that has one: random rows of every width, alignment and
// opacity, random colours, mix weights 0 to 256 and beyond, rule tables with entries past both
// formats' limits and thresholds past 255, and coverage and rule-mask rows (0, 64, 128 and 255
// among the coverage bytes) in exactly sized allocations of their own; and the whole domain of
// (destination alpha, coverage) for the paints and erases and of (destination alpha, opacity) for
// the tints and the constant erase.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/kernel_table.h"
#include "pixel/mask_kernels.h"

namespace {

using kest_diff::GuardedRow;
using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// What a case adds to its rows, drawn from its salt so that both sides get the same.
struct Extras {
    uint32_t colour;
    uint32_t weight;
    std::vector<uint8_t> coverage;
};

Extras MakeExtras(const RowCase& c)
{
    kest_diff::Rng rng(c.salt);
    Extras e;
    e.colour = kest_diff::RandomPixel(rng);
    const uint32_t weights[] = {0, 1, 127, 128, 255, 256, 300, rng.Below(257)};
    e.weight = weights[rng.Below(8)];
    const uint8_t levels[] = {0, 64, 128, 255, 63, 65, 1, 0};
    for (int32_t i = 0; i < c.width; ++i)
        e.coverage.push_back(rng.Below(2) ? levels[rng.Below(8)] : uint8_t(rng.Below(256)));
    return e;
}

RowRun Run(KestMixRowsFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], r[2], c.width, MakeExtras(c).weight); };
}
// A paint case with a second row takes its coverage from that row's low bytes (the domain test).
// The erase with an opacity has the paint's shape: its last argument is the opacity.
RowRun Run(KestMaskPaintFn f, bool erase)
{
    return [f, erase](RowSet& r, const RowCase& c) {
        Extras e = MakeExtras(c);
        if (c.rows.size() > 1)
            for (int32_t i = 0; i < c.width; ++i) e.coverage[size_t(i)] = uint8_t(r[1][i]);
        GuardedRow<uint8_t> coverage(e.coverage, 3, 0);
        f(r[0], coverage.Data(), c.width, erase ? c.opacity : e.colour);
    };
}
RowRun Run(KestMaskPaintOpacityFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        Extras e = MakeExtras(c);
        if (c.rows.size() > 1)
            for (int32_t i = 0; i < c.width; ++i) e.coverage[size_t(i)] = uint8_t(r[1][i]);
        GuardedRow<uint8_t> coverage(e.coverage, 3, 0);
        f(r[0], coverage.Data(), c.width, e.colour, c.opacity);
    };
}
// A rule-weight table of 256 words (small ones, ones past 255 and past 32640, and any) read
// by the 32-bit and the 16-bit formats alike; the mask row and the thresholds.
struct Rule {
    std::vector<uint32_t> table;
    std::vector<uint8_t> mask;
    uint32_t upper, lower;
};

Rule MakeRule(const RowCase& c)
{
    kest_diff::Rng rng(c.salt ^ 0x5151);
    Rule r;
    for (int i = 0; i < 256; ++i) {
        const uint32_t kind = rng.Below(4);
        const uint32_t word = kind == 0 ? rng.Below(256) : kind == 1 ? rng.Below(40000) : kind == 2 ? 128 * rng.Below(256)
                                                                                                : rng.Next();
        r.table.push_back(word);
    }
    for (int32_t i = 0; i < c.width; ++i) r.mask.push_back(uint8_t(rng.Next()));
    const uint32_t thresholds[] = {0, 1, 100, 128, 200, 255, 256, 0xFFFFFFFFu};
    r.upper = thresholds[rng.Below(8)];
    r.lower = thresholds[rng.Below(8)];
    return r;
}

RowRun Run(KestRuleMixRowsFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const Rule rule = MakeRule(c);
        GuardedRow<uint8_t> mask(rule.mask, 2, 0);
        f(r[0], r[1], r[2], mask.Data(), rule.table.data(), c.width);
    };
}
RowRun Run(KestRuleMixRowsClipFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const Rule rule = MakeRule(c);
        GuardedRow<uint8_t> mask(rule.mask, 2, 0);
        f(r[0], r[1], r[2], mask.Data(), rule.table.data(), c.width, rule.upper, rule.lower);
    };
}
RowRun Run(KestEraseAlphaFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width, c.opacity); };
}
RowRun Run(KestMaskEraseFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        Extras e = MakeExtras(c);
        if (c.rows.size() > 1)
            for (int32_t i = 0; i < c.width; ++i) e.coverage[size_t(i)] = uint8_t(r[1][i]);
        GuardedRow<uint8_t> coverage(e.coverage, 3, 0);
        f(r[0], coverage.Data(), c.width);
    };
}
RowRun Run(KestTintRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width, MakeExtras(c).colour, c.opacity); };
}

using kest_diff::RoleUnderTest;

std::vector<RoleUnderTest> AllRoles()
{
    std::vector<RoleUnderTest> out;
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    const auto collect = [&](const std::string& name, const auto& slot) {
        using Fn = decltype(slot.plain);
        // The erase with an opacity has the paint's shape.
        const bool erase = name.rfind("maskErase", 0) == 0;
        const bool opacity = std::is_same_v<Fn, KestTintRowFn> || std::is_same_v<Fn, KestEraseAlphaFn> ||
                             name.find("Opa") != std::string::npos;
        constexpr int32_t rows = std::is_same_v<Fn, KestMixRowsFn> || std::is_same_v<Fn, KestRuleMixRowsFn> ||
                                         std::is_same_v<Fn, KestRuleMixRowsClipFn>
                                     ? 3
                                     : 1;
        kest_diff::CollectRoles(out, name, slot, {rows, opacity}, [erase](Fn f) {
            if constexpr (std::is_same_v<Fn, KestMaskPaintFn>) return Run(f, erase);
            else return Run(f);
        });
    };
#define KEST_MASK_COLLECT(name, Fn) collect(#name, c.name);
    KEST_MASK_ROW_SLOTS(KEST_MASK_COLLECT)
#undef KEST_MASK_COLLECT
    return out;
}

class MaskKernelsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the alpha tables
};

// Every role of every slot (the MMX variants included) has its fast row at each level.
TEST_F(MaskKernelsFast, EveryRoleHasItsFastRows) { kest_diff::ExpectEveryRoleFast(AllRoles()); }

TEST_F(MaskKernelsFast, MatchReferencesOnRandomRows)
{
    uint64_t seed = 4800;
    for (const RoleUnderTest& t : AllRoles()) kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
}

// Every (destination alpha, coverage byte) of the paints and erases with random colours, the
// coverage laid in a second row, at a few opacities; every (destination alpha, opacity) of the
// tints and the constant erase.
TEST_F(MaskKernelsFast, AlphaCoverageAndOpacityDomains)
{
    kest_diff::Rng rng(48);
    for (const RoleUnderTest& t : AllRoles()) {
        if (t.shape.rows == 3) continue;  // the mixes: their weights are covered by the random rows
        if (t.name.find("maskPaint") != std::string::npos || t.name.find("maskErase") != std::string::npos) {
            const std::vector<uint32_t> ops = t.shape.opacity ? std::vector<uint32_t>{0, 1, 127, 128, 200, 254, 255}
                                                             : std::vector<uint32_t>{255};
            for (uint32_t op : ops) {
                std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(65536));
                for (uint32_t k = 0; k < 65536; ++k) {
                    rows[0][k] = (k >> 8) << 24 | (rng.Next() & 0x00FFFFFFu);
                    rows[1][k] = k & 255;
                }
                if (!kest_diff::ExpectSameOnRows(t.name + " (coverage)", std::move(rows), op, rng.Next64(), t.reference,
                                                 t.fasts))
                    break;
            }
        } else {
            for (uint32_t op = 0; op < 256; ++op) {
                std::vector<std::vector<uint32_t>> rows(1, std::vector<uint32_t>(256));
                for (uint32_t k = 0; k < 256; ++k) rows[0][k] = k << 24 | (rng.Next() & 0x00FFFFFFu);
                if (!kest_diff::ExpectSameOnRows(t.name + " (opacities)", std::move(rows), op, rng.Next64(), t.reference,
                                                 t.fasts))
                    break;
            }
        }
    }
}

// Destination rows opaque throughout, and opaque but for a clear or translucent pixel now and
// then, so that whole vectors of opaque pixels (which need no table lookups) meet vectors with
// one odd pixel: the tints at every opacity, the paints and erases at every coverage byte (laid
// in a second row) and a few opacities, random colours.
TEST_F(MaskKernelsFast, OpaqueDestinations)
{
    kest_diff::Rng rng(50);
    for (const RoleUnderTest& t : AllRoles()) {
        if (t.shape.rows == 3) continue;
        const bool coverage = t.name.find("maskPaint") != std::string::npos || t.name.find("maskErase") != std::string::npos;
        const std::vector<uint32_t> ops = !coverage ? std::vector<uint32_t>{}
                                          : t.shape.opacity ? std::vector<uint32_t>{0, 1, 127, 128, 200, 255}
                                                            : std::vector<uint32_t>{255};
        for (uint32_t step : {0u, 13u, 37u}) {
            const auto pixel = [&](uint32_t k) {
                const uint32_t colour = rng.Next() & 0x00FFFFFFu;
                if (step == 0 || k % step != step - 1) return colour | 0xFF000000u;
                return colour | (k % 2 ? 0u : (1 + rng.Below(254)) << 24);
            };
            bool same = true;
            if (coverage) {
                for (uint32_t op : ops) {
                    std::vector<std::vector<uint32_t>> rows(2, std::vector<uint32_t>(1024));
                    for (uint32_t k = 0; k < 1024; ++k) rows[0][k] = pixel(k), rows[1][k] = (k * 7) & 255;
                    same = same && kest_diff::ExpectSameOnRows(t.name + " (opaque, coverage)", std::move(rows), op,
                                                               rng.Next64(), t.reference, t.fasts);
                }
            } else {
                for (uint32_t op = 0; op < 256 && same; ++op) {
                    std::vector<std::vector<uint32_t>> rows(1, std::vector<uint32_t>(100));
                    for (uint32_t k = 0; k < 100; ++k) rows[0][k] = pixel(k);
                    same = kest_diff::ExpectSameOnRows(t.name + " (opaque, opacities)", std::move(rows), op,
                                                       rng.Next64(), t.reference, t.fasts);
                }
            }
            if (!same) break;
        }
    }
}

// Every (first alpha, second alpha) through the straight-alpha mixes, at the weights of 64 salts
// (0, 1, 127, 128, 255, 256 and past 256 among them).
TEST_F(MaskKernelsFast, AlphaMixesOverEveryPairOfAlphas)
{
    kest_diff::Rng rng(49);
    for (const RoleUnderTest& t : AllRoles()) {
        if (t.name.find("Alpha ") == std::string::npos && t.name.find("AlphaClip ") == std::string::npos) continue;
        for (uint64_t salt = 0; salt < 64; ++salt) {
            std::vector<std::vector<uint32_t>> rows(3, std::vector<uint32_t>(65536));
            for (uint32_t k = 0; k < 65536; ++k) {
                rows[0][k] = rng.Next();
                rows[1][k] = (k >> 8) << 24 | (rng.Next() & 0x00FFFFFFu);
                rows[2][k] = (k & 255) << 24 | (rng.Next() & 0x00FFFFFFu);
            }
            if (!kest_diff::ExpectSameOnRows(t.name + " (alphas)", std::move(rows), 255, salt, t.reference, t.fasts))
                break;
        }
    }
}

}  // namespace
