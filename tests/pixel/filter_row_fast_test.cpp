// The SSE2 forms of the predictive-filter row decoder against the references: the median
// predictor over every triple of bytes, then random rows of every width through each role that
// has a fast form (every filter type, both directions, odd-block skips, wider residual strides,
// a later start block, types above 31 and residual buffers one word too short among them).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/filter_row_decoder.h"
#include "pixel/kernel_table.h"

namespace {

using kest_diff::RoleUnderTest;
using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// The parameters of one row besides its pixels, drawn from the case's seed.
struct RowParams {
    int32_t blocks, start, wordsPerBlock, oddSkip, residualCount;
    uint32_t initial, direction;
    std::vector<uint8_t> types;
    std::unique_ptr<uint32_t[]> residuals;
};

RowParams Params(const RowCase& c, bool wholeBlocks)
{
    kest_diff::Rng rng(c.salt);
    RowParams p;
    p.blocks = wholeBlocks ? c.width / 8 : (c.width + 7) / 8;
    p.start = p.blocks > 0 && rng.Below(3) == 0 ? int32_t(rng.Below(uint32_t(p.blocks))) : 0;
    p.wordsPerBlock = 8 + int32_t(rng.Below(2) * rng.Below(5));
    p.oddSkip = int32_t(rng.Below(2));
    p.initial = rng.Next();
    p.direction = rng.Below(2);
    for (int32_t i = 0; i < p.blocks; ++i)
        p.types.push_back(uint8_t(rng.Below(40) == 0 ? 32 + rng.Below(224) : rng.Below(32)));
    // Enough words for every block, or, one case in eight, one word short of it.
    p.residualCount = p.blocks * p.wordsPerBlock + 8 * p.oddSkip + 8;
    if (p.blocks > 0) {
        const int32_t last = p.blocks - 1, w = wholeBlocks ? 8 : std::min(8, c.width - 8 * last);
        const int32_t needed = last * p.wordsPerBlock + ((last & 1) ? p.oddSkip * w : 0) + w;
        p.residualCount = rng.Below(8) == 0 ? needed - 1 : needed;
    }
    p.residuals.reset(new uint32_t[size_t(std::max(p.residualCount, 1))]);
    for (int32_t i = 0; i < p.residualCount; ++i) p.residuals[size_t(i)] = rng.Next();
    return p;
}

// The answer is folded into the first pixel, so that the comparison of the rows also compares
// the answers.
void Answer(RowSet& r, const RowCase& c, bool ok)
{
    if (c.width > 0 && !ok) r[0][0] ^= 0x00C0FFEEu;
}

RowRun Adapt(KestDecodeFilterRowFromFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const RowParams p = Params(c, false);
        Answer(r, c, f(r[1], c.width, r[0], c.width, c.width, p.start, p.blocks, p.types.data(), p.blocks,
                       p.wordsPerBlock, p.residuals.get(), p.residualCount, p.initial, p.oddSkip, p.direction));
    };
}
RowRun Adapt(KestDecodeFilterRowFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        const RowParams p = Params(c, true);
        Answer(r, c, f(r[1], c.width, r[0], c.width, 8 * p.blocks, p.blocks, p.types.data(), p.blocks,
                       p.wordsPerBlock, p.residuals.get(), p.residualCount, p.initial, p.oddSkip, p.direction));
    };
}

class FilterRowFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

TEST_F(FilterRowFast, MedianOverEveryTriple)
{
#if defined(__x86_64__)
    // Four triples per call, one in each byte.
    for (uint32_t t = 0; t < (1u << 24); t += 4) {
        uint32_t a = 0, b = 0, c = 0;
        for (uint32_t k = 0; k < 4; ++k) {
            a |= ((t + k) >> 16) << (8 * k);
            b |= (((t + k) >> 8) & 0xFF) << (8 * k);
            c |= ((t + k) & 0xFF) << (8 * k);
        }
        if (KestMedianPredictSse2(a, b, c) != KestMedianPredict(a, b, c)) {
            FAIL() << "median of " << kest_diff::Hex(a) << " " << kest_diff::Hex(b) << " " << kest_diff::Hex(c);
        }
    }
#endif
}

TEST_F(FilterRowFast, MatchReferencesOnRandomRows)
{
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    std::vector<RoleUnderTest> roles;
    kest_diff::CollectRoles(roles, "decodeFilterRowFrom", c.decodeFilterRowFrom, {2, false},
                            [](KestDecodeFilterRowFromFn f) { return Adapt(f); });
    for (KestKernelRole role : {KestKernelRole::Mmx, KestKernelRole::Sse}) {
        // The whole-block roles alone (the plain role decodes through the slot above).
        KestKernelImpls<KestDecodeFilterRowFn> slot;
        (role == KestKernelRole::Mmx ? slot.mmx : slot.sse) = c.decodeFilterRow.Get(role);
        for (const auto& f : c.decodeFilterRow.fast)
            if (f.fn && f.role == role) slot.AddFast(role, f.level, f.fn);
        kest_diff::CollectRoles(roles, "decodeFilterRow", slot, {2, false},
                                [](KestDecodeFilterRowFn f) { return Adapt(f); });
    }
    uint64_t seed = 4613;
    for (const RoleUnderTest& t : roles) {
#if defined(__x86_64__)
        EXPECT_FALSE(t.fasts.empty()) << t.name;
#endif
        for (int repeat = 0; repeat < 4; ++repeat)
            kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
    }
}

}  // namespace
