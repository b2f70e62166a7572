// The layer-mode row kernels 16-31, in the plain and the MMX role, reached through the catalog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"
#include "pixel/layer_tables.h"

namespace {

using Role = KestKernelRole;

// The order must match kVariantName, because the enumerator indexes it to build the slot name.
// Fade and AlphaFade take an opacity; Alpha and AlphaFade leave the destination alpha as it was.
enum Variant { Full, Fade, Alpha, AlphaFade };
const char* const kVariantName[] = {"Full", "Fade", "Alpha", "AlphaFade"};

class LayerKernels : public ::testing::Test {
protected:
    // Feature word 0 is installed once for the suite. The tests then fetch each role from the
    // catalog, so the installed choice does not decide which kernel runs.
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

// Runs one kernel of the catalog over a row.
void RunKernel(uint32_t mode, Variant v, Role role, std::vector<uint32_t>& dst, const std::vector<uint32_t>& src,
         int32_t count, uint32_t opacity = 255)
{
    // Mode 21 with AlphaFade, for example, looks up layer21AlphaFade. A failed assertion below
    // returns from this helper alone, so RunOne would then hand back its destination pixel
    // unchanged.
    const std::string name = "layer" + std::to_string(mode) + kVariantName[v];
    const KestKernelSlotId id = KestKernelSlotByName(name.c_str());
    ASSERT_NE(id, KestKernelSlotId::Count) << name;
    // The two kernel shapes differ in their argument list, so the variant has to pick the function
    // type. For Full and Alpha the opacity is dropped.
    if (v == Full || v == Alpha) {
        auto fn = KestKernelCatalogFn<KestBlendRowFn>(id, role);
        ASSERT_NE(fn, nullptr) << name;
        fn(dst.data(), src.data(), count);
    } else {
        auto fn = KestKernelCatalogFn<KestBlendRowOpacityFn>(id, role);
        ASSERT_NE(fn, nullptr) << name;
        fn(dst.data(), src.data(), count, opacity);
    }
}

uint32_t RunOne(uint32_t mode, Variant v, Role role, uint32_t d, uint32_t s, uint32_t opacity = 255)
{
    std::vector<uint32_t> dst{d}, src{s};
    RunKernel(mode, v, role, dst, src, 1, opacity);
    return dst[0];
}

// Test-side per-channel blend value of each mode.
int BlendValue(uint32_t mode, int d, int s, bool mmx)
{
    // Both branches divide by 128, so the result can pass 255: base 255 over 255 gives 510 + 510 -
    // 508 - 255 = 257. The clamp in Expected brings the weighted result back into range.
    auto overlay = [](int base, int over) { return base < 128 ? base * over / 128 : 2 * base + 2 * over - base * over / 128 - 255; };
    switch (mode) {
    case 16: return s;
    case 17: return std::min(d + s, 255);
    case 18: return std::max(d + s - 255, 0);
    case 19: return d * s / 256;
    case 20: return d + s - d * s / 256;
    // Tables are indexed by 256 times one operand plus the other. Mode 22 is mode 21 with the
    // operands exchanged, in the table and in the arithmetic form alike.
    case 21: return mmx ? overlay(d, s) : KestOverlayTable[s * 256 + d];
    case 22: return mmx ? overlay(s, d) : KestOverlayTable[d * 256 + s];
    case 23: return KestPowerLightTable[s * 256 + d];
    case 24: return KestColorDodgeTable[s * 256 + d];
    case 26: return KestColorBurnTable[s * 256 + d];
    case 27: return std::max(d, s);
    case 28: return std::min(d, s);
    case 29: return std::abs(d - s);
    case 31: return d + s - d * s / 128;
    // Modes 25 and 30 must not arrive here: Expected handles them itself, since they weight the
    // source before blending.
    default: ADD_FAILURE() << "mode " << mode; return 0;
    }
}

uint32_t Expected(uint32_t mode, Variant v, bool mmx, uint32_t dp, uint32_t sp, uint32_t opacity)
{
    const int sa = int(sp >> 24), da = int(dp >> 24);
    const double unit = mmx ? 128.0 : 256.0;
    // The MMX weight is halved and counted in 128ths, so an opaque source weighs 127/128 there
    // against 255/256 in the plain role. White on black therefore gives 253 and 254.
    int w = mmx ? sa / 2 : sa;
    if (v == Fade || v == AlphaFade) w = w * int(opacity) / 256;
    auto weighted = [&](int d, int b) {
        // Rounding must go down for negative differences too. Black on white in the MMX role is
        // -255 * 127 / 128 = -253.01, floored to -254, which leaves 1; truncation would leave 2.
        const int r = d + int(std::floor((b - d) * w / unit));
        return mmx ? std::clamp(r, 0, 255) : r;
    };
    const int scaledSourceAlpha = int(sa * w / unit);
    uint32_t out = 0;
    for (int c = 0; c < 24; c += 8) {
        const int d = int(dp >> c & 0xFF), s = int(sp >> c & 0xFF);
        // Modes 25 and 30 put the weight into the source and use the blended value as it is. A
        // transparent source scales to 0, so mode 30 then leaves the destination colour alone.
        const int scaled = int(s * w / unit);
        int r;
        if (mode == 25) r = KestColorDodgeTable[scaled * 256 + d];
        else if (mode == 30) r = std::abs(d - scaled);
        else r = weighted(d, BlendValue(mode, d, s, mmx));
        // The value is shifted into place without a mask, so one outside a byte would corrupt the
        // neighbouring channels and hide the cause.
        EXPECT_TRUE(r >= 0 && r <= 255) << "mode " << mode << " channel " << r;
        out |= uint32_t(r) << c;
    }
    int a;
    // The MMX role treats alpha as a fourth lane, except that mode 25 stores the scaled source
    // alpha and modes 23, 24 and 26 move towards the source alpha instead of a table value. The
    // plain role writes 0, or keeps alpha in mode 30.
    if (v == Alpha || v == AlphaFade) a = da;
    else if (!mmx) a = mode == 30 ? da : 0;
    else if (mode == 25) a = scaledSourceAlpha;
    else if (mode == 30) a = std::abs(da - scaledSourceAlpha);
    else a = weighted(da, (mode == 23 || mode == 24 || mode == 26) ? sa : BlendValue(mode, da, sa, true));
    return out | uint32_t(a) << 24;
}

TEST_F(LayerKernels, WorkedValuesInBothRoles)
{
    struct Case {
        uint32_t mode, dst, src, plain, mmx;
    };
    const Case cases[] = {
        {16, 0xFF000000, 0xFFFFFFFF, 0x00FEFEFE, 0xFFFDFDFD},  // white on black
        {16, 0xFFFFFFFF, 0xFF000000, 0x00000000, 0xFF010101},  // black on white
        {21, 0xFF808080, 0xFF808080, 0x00808080, 0xFF808080},  // table entry 129, weighted to 128
        {24, 0xFF000000, 0xFFFFFFFF, 0x00FEFEFE, 0xFFFDFDFD},  // dodge [255][0] = 255
        {26, 0xFFFFFFFF, 0xFF000000, 0x00000000, 0xFF010101},  // burn [0][255] = 0
        {20, 0xFFFFFFFF, 0xFFFFFFFF, 0x00FFFFFF, 0xFFFFFFFF},  // screen value 256 stays 255
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunOne(c.mode, Full, Role::Plain, c.dst, c.src), c.plain) << "mode " << c.mode;
        EXPECT_EQ(RunOne(c.mode, Full, Role::Mmx, c.dst, c.src), c.mmx) << "mode " << c.mode;
    }
}

TEST_F(LayerKernels, TransparentSourceKeepsColourWithEachRolesAlphaRule)
{
    // The source colour is nonzero under alpha 0, so a kernel that let colour through without its
    // weight would show. Opacity 200 reaches just the two fading variants.
    const uint32_t dst = 0x80336699, src = 0x00FFEEDD;
    for (uint32_t mode = 16; mode < 32; ++mode)
        for (Variant v : {Full, Fade, Alpha, AlphaFade})
            for (Role role : {Role::Plain, Role::Mmx}) {
                const uint32_t got = RunOne(mode, v, role, dst, src, 200);
                EXPECT_EQ(got & 0x00FFFFFF, dst & 0x00FFFFFF) << mode << kVariantName[v];
                uint32_t alpha = 0x80;
                if (role == Role::Plain && (v == Full || v == Fade) && mode != 30) alpha = 0;
                // Mode 25 stores the scaled source alpha, which is 0 here. The other MMX modes
                // move alpha by a weight of 0 and so keep 0x80.
                if (role == Role::Mmx && (v == Full || v == Fade) && mode == 25) alpha = 0;
                EXPECT_EQ(got >> 24, alpha) << mode << kVariantName[v] << (role == Role::Mmx ? " MMX" : " plain");
            }
}

TEST_F(LayerKernels, CountsOfZeroOrLessTouchNothing)
{
    for (int32_t count : {0, -1, -100})
        for (uint32_t mode = 16; mode < 32; ++mode)
            for (Variant v : {Full, Fade, Alpha, AlphaFade})
                for (Role role : {Role::Plain, Role::Mmx}) {
                    // An opaque source is used so that a stray write would be likely to change the
                    // pattern.
                    std::vector<uint32_t> dst(4, 0x12345678), src(4, 0xFFABCDEF);
                    RunKernel(mode, v, role, dst, src, count, 100);
                    EXPECT_EQ(dst, std::vector<uint32_t>(4, 0x12345678));
                }
}

// Every mode, variant and role against the test-side formula over random pixels; the source row
// is never written and nothing beyond the count is touched.
TEST_F(LayerKernels, EveryKernelMatchesItsFormula)
{
    std::mt19937 rng(2201);
    // These values sit at the ends of the range and around 128, where the overlay changes branch
    // and where halving an odd alpha loses a bit. About a quarter of the bytes are drawn from
    // them.
    const uint8_t special[] = {0, 1, 127, 128, 129, 254, 255};
    auto byte = [&]() {
        const uint32_t r = rng();
        return (r & 3) == 0 ? special[(r >> 2) % 7] : (r >> 8) & 0xFF;
    };
    auto pixel = [&]() { return byte() << 24 | byte() << 16 | byte() << 8 | byte(); };
    // An odd count leaves a remainder for kernels that work on several pixels at a time. The rows
    // hold one pixel more, which serves as the guard.
    constexpr int32_t kCount = 61;
    for (uint32_t mode = 16; mode < 32; ++mode)
        for (Variant v : {Full, Fade, Alpha, AlphaFade})
            for (Role role : {Role::Plain, Role::Mmx})
                for (int round = 0; round < 4; ++round) {
                    std::vector<uint32_t> dst(kCount + 1), src(kCount + 1);
                    for (auto& p : dst) p = pixel();
                    for (auto& p : src) p = pixel();
                    const uint32_t opacity = 1 + rng() % 254;
                    // The kernels blend in place, so the old destination has to be saved as input
                    // for the formula.
                    const std::vector<uint32_t> before = dst, source = src;
                    RunKernel(mode, v, role, dst, src, kCount, opacity);
                    for (int32_t i = 0; i < kCount; ++i)
                        ASSERT_EQ(dst[i], Expected(mode, v, role == Role::Mmx, before[i], source[i], opacity))
                            << "mode " << mode << kVariantName[v] << (role == Role::Mmx ? " MMX" : " plain")
                            << " opacity " << opacity << " d " << std::hex << before[i] << " s " << source[i];
                    EXPECT_EQ(dst[kCount], before[kCount]);
                    EXPECT_EQ(src, source);
                }
}

}  // namespace
