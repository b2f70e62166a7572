// The fast affine rows against their references, in every role that has one: random rows of
// every width, alignment and opacity, each walking a line through a random source picture (its
// own exactly sized allocation, rows padded or not) from a random 16.16 start with random x and
// y steps, as far as the samples (and the bilinear neighbours) stay inside the picture.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/affine_kernels.h"
#include "pixel/kernel_table.h"

namespace {

using kest_diff::GuardedRow;
using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// The source picture and the walk of a case, drawn from its salt so that both sides get the same.
struct Scene {
    std::vector<uint32_t> pixels;
    int32_t pitch = 0;  // bytes
    int32_t x = 0, y = 0, xStep = 0, yStep = 0, count = 0;
};

Scene MakeScene(const RowCase& c, bool bilinear)
{
    kest_diff::Rng rng(c.salt);
    Scene s;
    const int32_t b = bilinear ? 1 : 0;
    const int32_t w = 2 + int32_t(rng.Below(30)), h = 2 + int32_t(rng.Below(10)), row = w + int32_t(rng.Below(3));
    s.pitch = row * 4;
    s.pixels.resize(size_t(row) * size_t(h));
    for (uint32_t& p : s.pixels) p = kest_diff::RandomPixel(rng);
    s.x = int32_t(rng.Below(uint32_t(w - b) << 16));
    s.y = int32_t(rng.Below(uint32_t(h - b) << 16));
    s.xStep = int32_t(rng.Below(3 << 16)) - (3 << 15);
    s.yStep = rng.Below(4) == 0 ? 0 : int32_t(rng.Below(1 << 16)) - (1 << 15);
    int64_t px = s.x, py = s.y;
    while (s.count < c.width && px >= 0 && py >= 0 && (px >> 16) < w - b && (py >> 16) < h - b) {
        ++s.count;
        px += s.xStep;
        py += s.yStep;
    }
    return s;
}

template <class Fn>
RowRun Run(Fn f)
{
    return [f](RowSet& r, const RowCase& c) {
        // Every walk keeps the bilinear neighbours inside, whichever kernel runs.
        const Scene s = MakeScene(c, true);
        GuardedRow<uint32_t> picture(s.pixels, 2, 0);
        if constexpr (std::is_same_v<Fn, KestAffineRowFn>)
            f(r[0], s.count, picture.Data(), s.x, s.y, s.xStep, s.yStep, s.pitch);
        else
            f(r[0], s.count, picture.Data(), s.x, s.y, s.xStep, s.yStep, s.pitch, c.opacity);
    };
}

using kest_diff::RoleUnderTest;

std::vector<RoleUnderTest> AllRoles()
{
    std::vector<RoleUnderTest> out;
    const KestPixelKernelCatalog& c = KestKernelCatalog();
#define KEST_AFFINE_COLLECT(name, Fn)                                                                 \
    kest_diff::CollectRoles(out, #name, c.name, {1, std::is_same_v<Fn, KestAffineRowOpacityFn>}, \
                            [](Fn f) { return Run(f); });
    KEST_AFFINE_ROW_SLOTS(KEST_AFFINE_COLLECT)
#undef KEST_AFFINE_COLLECT
    return out;
}

class AffineKernelsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the alpha tables
};

// Every role of every slot (the MMX variants included) has its fast row at each level.
TEST_F(AffineKernelsFast, EveryRoleHasItsFastRows) { kest_diff::ExpectEveryRoleFast(AllRoles()); }

TEST_F(AffineKernelsFast, MatchReferencesOnRandomWalks)
{
    uint64_t seed = 4900;
    for (const RoleUnderTest& t : AllRoles()) {
        // A few rounds of seeds: the walks are short in small pictures.
        for (int round = 0; round < 4; ++round)
            kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
    }
}

// The walks stay inside the pictures, with the bilinear neighbours.
TEST(AffineKernelsFastWalk, SamplesStayInsideThePicture)
{
    kest_diff::Rng rng(9);
    int32_t walked = 0;
    for (int i = 0; i < 2000; ++i) {
        RowCase c;
        c.width = int32_t(rng.Below(68));
        c.salt = rng.Next64();
        const Scene s = MakeScene(c, true);
        const int64_t row = s.pitch / 4, rows = int64_t(s.pixels.size()) / row;
        for (int32_t k = 0; k < s.count; ++k) {
            const int64_t x = (int64_t(s.x) + int64_t(k) * s.xStep) >> 16;
            const int64_t y = (int64_t(s.y) + int64_t(k) * s.yStep) >> 16;
            ASSERT_GE(x, 0);
            ASSERT_GE(y, 0);
            ASSERT_LT(y + 1, rows);
            ASSERT_LE((y + 1) * row + x + 1, int64_t(s.pixels.size()) - 1);
        }
        walked += s.count;
    }
    EXPECT_GT(walked, 2000 * 4);  // the walks are not mostly empty
}

}  // namespace
