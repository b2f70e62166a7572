// The fast fill rows against their references, in every role that has one: random rows of every
// width and alignment, random values (colour keys that some pixels match), alpha bytes in
// exactly sized rows of their own; and every (alpha, byte) pair through the premultiply, the
// unpremultiply and the flatten onto a colour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/fill_kernels.h"
#include "pixel/kernel_table.h"

namespace {

using kest_diff::GuardedRow;
using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

uint32_t Value(const RowCase& c) { return kest_diff::Rng(c.salt).Next(); }

RowRun Run(KestFillRowFn f, bool key)
{
    return [f, key](RowSet& r, const RowCase& c) {
        uint32_t v = Value(c);
        if (key && c.width > 0) {
            // A key that every third pixel matches in colour (with any alpha).
            v = (v & 0xFF000000u) | (r[0][c.width / 2] & 0x00FFFFFFu);
            for (int32_t i = 0; i < c.width; i += 3) r[0][i] = (r[0][i] & 0xFF000000u) | (v & 0x00FFFFFFu);
        }
        f(r[0], c.width, v);
    };
}
RowRun Run(KestAlphaFromBytesFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        kest_diff::Rng rng(c.salt);
        std::vector<uint8_t> bytes(size_t(c.width));
        for (uint8_t& b : bytes) b = uint8_t(rng.Next());
        GuardedRow<uint8_t> alpha(bytes, 1, 0);
        f(r[0], alpha.Data(), c.width);
    };
}
RowRun Run(KestRowInPlaceFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width); };
}
RowRun Run(KestFlattenRowFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], Value(c), c.width); };
}

using kest_diff::RoleUnderTest;

std::vector<RoleUnderTest> AllRoles()
{
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    std::vector<RoleUnderTest> out;
    const auto collect = [&](const char* name, const auto& slot, auto... extra) {
        kest_diff::CollectRoles(out, name, slot, {1, false},
                                [extra...](decltype(slot.plain) f) { return Run(f, extra...); });
    };
    collect("fillCached", c.fillCached, false);
    collect("fillStreaming", c.fillStreaming, false);
    collect("setColorKeepAlpha", c.setColorKeepAlpha, false);
    collect("setAlphaKeepColor", c.setAlphaKeepColor, false);
    collect("colorKey", c.colorKey, true);
    collect("alphaFromBytes", c.alphaFromBytes);
    collect("premultiplyRow", c.premultiplyRow);
    collect("unpremultiplyRow", c.unpremultiplyRow);
    collect("flattenRowOnColor", c.flattenRowOnColor);
    return out;
}

class FillKernelsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the unpremultiply table
};

TEST_F(FillKernelsFast, MatchReferencesOnRandomRows)
{
    uint64_t seed = 5000;
    const std::vector<RoleUnderTest> roles = AllRoles();
    kest_diff::ExpectEveryRoleFast(roles);
    for (const RoleUnderTest& t : roles) kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
}

TEST_F(FillKernelsFast, EveryAlphaAndByte)
{
    for (const RoleUnderTest& t : AllRoles()) {
        if (t.name.find("multiply") == std::string::npos && t.name.find("flatten") == std::string::npos) continue;
        std::vector<std::vector<uint32_t>> rows(1, std::vector<uint32_t>(65536));
        for (uint32_t k = 0; k < 65536; ++k) {
            const uint32_t a = k >> 8, v = k & 255;
            rows[0][k] = a << 24 | v << 16 | (255 - v) << 8 | (v ^ 0x5A);
        }
        kest_diff::ExpectSameOnRows(t.name + " (domain)", std::move(rows), 255, 46, t.reference, t.fasts);
    }
}

}  // namespace
