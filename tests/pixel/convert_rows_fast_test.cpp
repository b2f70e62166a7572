// The fast conversion rows against their references, in every role that has one: random rows of
// every width and alignment, the packed 8-, 16- and 24-bit sources and the 16-bit dithered
// outputs in exactly sized buffers of their own, random palettes, gamma tables and dither
// phases (negative and large ones among them); then whole domains: every 15-bit word, every
// colour through the grey row, every (alpha, byte) pair through the unpremultiply and every
// channel value in every dither cell.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "differential.h"
#include "fast_roles.h"
#include "pixel/convert_kernels.h"
#include "pixel/kernel_table.h"
#include "sweep.h"

namespace {

using kest_diff::RoleUnderTest;
using kest_diff::RowCase;
using kest_diff::RowRun;
using kest_diff::RowSet;

// The first `bytes` bytes of row 1 in an allocation of exactly that size, so that a sanitizer
// run catches a read past the packed row's end.
std::unique_ptr<uint8_t[]> PackedSource(RowSet& r, size_t bytes)
{
    std::unique_ptr<uint8_t[]> out(new uint8_t[bytes ? bytes : 1]);
    if (bytes) std::memcpy(out.get(), r[1], bytes);
    return out;
}

RowRun Adapt(KestBytesTo32Fn f, int32_t bytesPerPixel)
{
    return [f, bytesPerPixel](RowSet& r, const RowCase& c) {
        const auto src = PackedSource(r, size_t(c.width) * size_t(bytesPerPixel));
        f(r[0], src.get(), c.width);
    };
}
RowRun Adapt(KestWordsTo32Fn f)
{
    return [f](RowSet& r, const RowCase& c) {
        std::unique_ptr<uint16_t[]> src(new uint16_t[size_t(c.width) + 1]);
        for (int32_t i = 0; i < c.width; ++i) src[size_t(i)] = uint16_t(r[1][i] ^ r[1][i] >> 16);
        f(r[0], src.get(), c.width);
    };
}
RowRun Adapt(KestExpandTo32PalFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        kest_diff::Rng rng(c.salt);
        std::vector<uint32_t> palette(256);
        for (uint32_t& p : palette) p = rng.Next();
        const auto src = PackedSource(r, size_t(c.width));
        f(r[0], src.get(), c.width, palette.data());
    };
}
RowRun Adapt(KestRowInPlaceFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], c.width); };
}
RowRun Adapt(KestCopyPixelsFn f)
{
    return [f](RowSet& r, const RowCase& c) { f(r[0], r[1], c.width); };
}
RowRun Adapt(KestApplyGammaFn f)
{
    return [f](RowSet& r, const RowCase& c) {
        kest_diff::Rng rng(c.salt);
        std::unique_ptr<uint8_t[]> tables(new uint8_t[768]);
        for (int32_t i = 0; i < 768; ++i) tables[size_t(i)] = uint8_t(rng.Next());
        f(r[0], c.width, tables.get());
    };
}
// Row 1 dithered into an exactly sized buffer, then widened into row 0 for the comparison. The
// phases come from the case's seed unless fixed.
RowRun Adapt(KestDitherTo16Fn f, int32_t xFixed = -1, int32_t yFixed = -1)
{
    return [f, xFixed, yFixed](RowSet& r, const RowCase& c) {
        kest_diff::Rng rng(c.salt);
        int32_t x = int32_t(rng.Next()), y = int32_t(rng.Next());
        if (rng.Below(4) == 0) x = 2147483647 - int32_t(rng.Below(8));  // the phase wraps inside the row
        if (xFixed >= 0) x = xFixed, y = yFixed;
        std::unique_ptr<uint16_t[]> dst(new uint16_t[size_t(c.width) + 1]);
        f(dst.get(), r[1], c.width, x, y);
        for (int32_t i = 0; i < c.width; ++i) r[0][i] = dst[size_t(i)];
    };
}

std::vector<RoleUnderTest> AllRoles()
{
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    std::vector<RoleUnderTest> out;
    const auto collect = [&](const char* name, const auto& slot, int32_t rows, auto... extra) {
        kest_diff::CollectRoles(out, name, slot, {rows, false},
                                [extra...](decltype(slot.plain) f) { return Adapt(f, extra...); });
    };
    collect("rgb24To32A", c.rgb24To32A, 2, 3);
    collect("rgb24To32B", c.rgb24To32B, 2, 3);
    collect("grey8To32", c.grey8To32, 2, 1);
    collect("rgb555To32", c.rgb555To32, 2);
    collect("expand8To32Pal", c.expand8To32Pal, 2);
    collect("greyRow", c.greyRow, 1);
    collect("copyOpaque", c.copyOpaque, 2);
    collect("unpremultiply", c.unpremultiply, 2);
    collect("applyGamma", c.applyGamma, 1);
    collect("rgb32To565Dither", c.rgb32To565Dither, 2);
    collect("rgb32To555Dither", c.rgb32To555Dither, 2);
    return out;
}

const RoleUnderTest* Find(const std::vector<RoleUnderTest>& roles, const std::string& name)
{
    for (const RoleUnderTest& t : roles)
        if (t.name == name) return &t;
    ADD_FAILURE() << "no role " << name;
    return nullptr;
}

class ConvertRowsFast : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }  // builds the dither and unpremultiply tables
};

TEST_F(ConvertRowsFast, MatchReferencesOnRandomRows)
{
    uint64_t seed = 4600;
    const std::vector<RoleUnderTest> roles = AllRoles();
#if defined(__x86_64__)
    // The rows that look up tables have an AVX2 form only.
    for (const RoleUnderTest& t : roles) {
        const bool lookup = t.name.find("Pal") != std::string::npos || t.name.find("Dither") != std::string::npos ||
                            t.name.find("unpremultiply") == 0 || t.name.find("applyGamma") == 0;
        const size_t avx2 = KestSimdBest() >= KestSimdLevel::Avx2 ? 1 : 0;
        EXPECT_EQ(t.fasts.size(), lookup ? avx2 : 1 + avx2) << t.name;
    }
#endif
    for (const RoleUnderTest& t : roles) kest_diff::ExpectSameRows(t.name, t.shape, t.reference, t.fasts, ++seed);
}

TEST_F(ConvertRowsFast, WholeDomains)
{
    const std::vector<RoleUnderTest> roles = AllRoles();
    std::vector<uint32_t> pixels(65536);
    for (uint32_t w = 0; w < 65536; ++w) pixels[w] = w * 0x00010001u;  // both halves: every word
    if (const RoleUnderTest* t = Find(roles, "rgb555To32 plain"))
        kest_diff::ExpectSameOnRows("rgb555To32 (every word)", {pixels, pixels}, 255, 0, t->reference, t->fasts);

    for (uint32_t k = 0; k < 65536; ++k) pixels[k] = (k >> 8) << 24 | (k & 255) * 0x010101u;
    if (const RoleUnderTest* t = Find(roles, "unpremultiply plain"))
        kest_diff::ExpectSameOnRows("unpremultiply (every pair)", {pixels, pixels}, 255, 0, t->reference, t->fasts);

    if (const RoleUnderTest* t = Find(roles, "greyRow plain"))
        for (uint32_t red : kest_sweep::Steps(256, 48)) {
            for (uint32_t k = 0; k < 65536; ++k) pixels[k] = (k * 40503u) << 24 | red << 16 | k;
            if (!kest_diff::ExpectSameOnRows("greyRow (every colour)", {pixels}, 255, 0, t->reference, t->fasts))
                break;
        }

    // Every channel value in every cell: the row's pixel v carries v in each channel, and the
    // four column phases move each value through the four cells of its row phase.
    std::vector<uint32_t> ramp(256);
    for (uint32_t v = 0; v < 256; ++v) ramp[v] = v * 0x010101u | (v * 77u) << 24;
    const KestPixelKernelCatalog& c = KestKernelCatalog();
    for (const auto* slot : {&c.rgb32To565Dither, &c.rgb32To555Dither})
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                std::vector<RoleUnderTest> phase;
                kest_diff::CollectRoles(phase, "dither", *slot, {2, false},
                                        [x, y](KestDitherTo16Fn f) { return Adapt(f, x, y); });
                const std::string what = std::string(slot == &c.rgb32To565Dither ? " (565" : " (555") + ", phase " +
                                         std::to_string(x) + "," + std::to_string(y) + ")";
                for (const RoleUnderTest& p : phase)
                    kest_diff::ExpectSameOnRows(p.name + what, {ramp, ramp}, 255, 0, p.reference, p.fasts);
            }
}

}  // namespace
