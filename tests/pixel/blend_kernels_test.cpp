// The row kernels of blend modes 0-15 and KestFlattenRowOnColor: the edge cases of the modes,
// every kernel and variant reference against the per-channel formulas over random pixels, the
// differences of the two-pixel variants on and off the 8-byte boundary, and KestBlendRect
// drawing every mode and case with the installed kernel.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "blend_reference.h"
#include "pixel/blend_arith.h"
#include "pixel/blend_dispatch.h"
#include "pixel/blend_kernels.h"
#include "pixel/kernel_slot_fn.h"

namespace {

using namespace kest_blend_test;
using Id = KestKernelSlotId;
using Role = KestKernelRole;

class BlendKernels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

// A row of pixels whose first pixel lies on an 8-byte boundary (offset 0) or just after one (1).
struct Row {
    alignas(16) uint32_t buf[40] = {};
    int off = 0;
    Row(const std::vector<uint32_t>& px, int offset) : off(offset)
    {
        std::memcpy(buf + off, px.data(), px.size() * 4);
    }
    uint32_t* p() { return buf + off; }
    std::vector<uint32_t> Get(size_t n) const { return std::vector<uint32_t>(buf + off, buf + off + n); }
};

// Every mode and case that has a kernel slot of its own (mode 0 at 255 onto an opaque destination
// is the dispatch's row copy, mode 0 at 255 onto alpha is KestCopyColorRow).
std::vector<ModeCase> KernelCases()
{
    std::vector<ModeCase> out;
    for (int m : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15})
        for (int k = 0; k < 4; ++k) {
            const ModeCase c{m, k >= 2, k % 2 == 1};
            if (m == 0 && !c.fade) continue;
            out.push_back(c);
        }
    return out;
}

Id SlotOf(const ModeCase& c) { return KestBlendRectSlot(uint32_t(c.mode), c.fade ? 100 : 255, c.set); }

// Runs the kernel a role of the case's slot holds; false when the role has none.
bool RunKernel(const ModeCase& c, Role role, uint32_t* d, const uint32_t* s, int32_t n, uint32_t o)
{
    if (c.fade) {
        auto fn = KestKernelCatalogFn<KestBlendRowOpacityFn>(SlotOf(c), role);
        if (!fn) return false;
        fn(d, s, n, o);
    } else {
        auto fn = KestKernelCatalogFn<KestBlendRowFn>(SlotOf(c), role);
        if (!fn) return false;
        fn(d, s, n);
    }
    return true;
}

TEST_F(BlendKernels, EveryKernelMatchesItsFormula)
{
    std::mt19937 rng(43);
    std::set<Id> mmxSlots;
    for (const ModeCase& c : KernelCases()) {
        const Id slot = SlotOf(c);
        ASSERT_NE(slot, Id::Count) << Name(c);
        ASSERT_TRUE(KestKernelCatalogFn<KestBlendRowFn>(slot, Role::Plain) ||
                    KestKernelCatalogFn<KestBlendRowOpacityFn>(slot, Role::Plain))
            << Name(c);
        for (int iter = 0; iter < 300; ++iter) {
            const int n = 1 + int(rng() % 9), off = int(rng() % 2);
            const int o = iter % 10 == 0 ? 0 : int(rng() % 255);
            std::vector<uint32_t> d(static_cast<size_t>(n)), s(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) d[size_t(i)] = RandomPixel(rng), s[size_t(i)] = RandomPixel(rng);
            // Plain: each pixel by the formula; also with the destination row as its own source.
            Row plain(d, off);
            RunKernel(c, Role::Plain, plain.p(), s.data(), n, uint32_t(o));
            std::vector<uint32_t> want(d);
            for (int i = 0; i < n; ++i) want[size_t(i)] = Plain(c.mode, c.fade, c.set, d[size_t(i)], s[size_t(i)], o);
            ASSERT_EQ(plain.Get(size_t(n)), want) << Name(c) << " opacity " << o;
            Row same(d, off);
            RunKernel(c, Role::Plain, same.p(), same.p(), n, uint32_t(o));
            for (int i = 0; i < n; ++i) want[size_t(i)] = Plain(c.mode, c.fade, c.set, d[size_t(i)], d[size_t(i)], o);
            ASSERT_EQ(same.Get(size_t(n)), want) << Name(c) << " in place";
            // The MMX reference, and the MMX-extension role computing the same.
            Row mmx(d, off);
            if (!RunKernel(c, Role::Mmx, mmx.p(), s.data(), n, uint32_t(o))) continue;
            mmxSlots.insert(slot);
            ASSERT_EQ(mmx.Get(size_t(n)), VariantRow(c.mode, c.fade, c.set, d, s, o, off == 0))
                << Name(c) << " MMX, opacity " << o << ", offset " << off;
            Row ext(d, off);
            if (RunKernel(c, Role::MmxExt, ext.p(), s.data(), n, uint32_t(o))) {
                ASSERT_EQ(ext.Get(size_t(n)), mmx.Get(size_t(n))) << Name(c) << " MMX extensions";
            }
        }
    }
    // Every slot the installer gives an MMX role has a reference (blend4/5 opacity slots included).
    EXPECT_EQ(mmxSlots.size(), 29u);
}

// The packed lerp equals the per-channel floor exactly, also where (xR - dR) w is a multiple of 256
// and the blue term is negative: the borrow from blue is given back when d's blue byte is added.
TEST_F(BlendKernels, PackedLerpIsExactPerChannel)
{
    struct Case {
        uint32_t d, x, w, want;
    } cases[] = {
        {0x000A000A, 0x000A0000, 128, 0x000A0005},  // red difference 0, blue term -1280
        {0x000A000A, 0x000C0000, 128, 0x000B0005},  // red term 256
        {0x00000010, 0x00000000, 255, 0x00000000},  // red 0 stays 0
        {0x00000000, 0xFFFFFFFF, 255, 0x00FEFEFE},  // black under opaque white: 254
    };
    for (const Case& c : cases) EXPECT_EQ(KestPackedLerp(c.d, c.x, c.w), c.want) << std::hex << c.d << " " << c.x;
    std::mt19937 rng(2730);
    for (int i = 0; i < 20000; ++i) {
        const uint32_t d = rng(), x = rng(), w = rng() % 257;
        if (w < 256) {
            ASSERT_EQ(KestPackedLerp(d, x, w), LerpAll(d, x, int(w)) & 0x00FFFFFFu);
        }
        ASSERT_EQ(KestPackedLerp4(d, x, w), LerpAll(d, x, int(w)));
        ASSERT_EQ(KestByteLerp4(d, x, w), LerpAll(d, x, int(w)));
    }
}

TEST_F(BlendKernels, CountsOfZeroAndBelowTouchNothing)
{
    for (const ModeCase& c : KernelCases())
        for (Role role : {Role::Plain, Role::Mmx})
            for (int32_t n : {0, -1, -5}) {
                std::vector<uint32_t> d{0x12345678, 0x9ABCDEF0}, s{0xFFFFFFFF, 0x80808080};
                RunKernel(c, role, d.data(), s.data(), n, 77);
                EXPECT_EQ(d, (std::vector<uint32_t>{0x12345678, 0x9ABCDEF0})) << Name(c) << " count " << n;
            }
    uint32_t p = 0x80FFFFFF;
    KestFlattenRowOnColor(&p, 0, 0);
    KestFlattenRowOnColor(&p, 0, -2);
    EXPECT_EQ(p, 0x80FFFFFFu);
}

TEST_F(BlendKernels, EdgeCasesOfTheModes)
{
    struct Case {
        const char* what;
        ModeCase c;
        uint32_t d, s, o, want;
    };
    const Case cases[] = {
        {"mode 2, source alpha 0, flag clear", {2, false, false}, 0x80123456, 0x00ABCDEF, 255, 0x00123456},
        {"mode 2, source alpha 0, flag set", {2, false, true}, 0x80123456, 0x00ABCDEF, 255, 0x80123456},
        {"mode 2, black under opaque white", {2, false, false}, 0x00000000, 0xFFFFFFFF, 255, 0x00FEFEFE},
        {"mode 1 at 255", {1, false, false}, 0x12345678, 0x00ABCDEF, 255, 0xFFABCDEF},
        {"mode 15 at 255", {15, false, true}, 0x12345678, 0x00ABCDEF, 255, 0xFFABCDEF},
        {"mode 1 onto alpha 0", {1, true, false}, 0x00000000, 0x00FFFFFF, 100, 0x64FEFEFE},
        {"mode 3, source alpha 0 over alpha 64", {3, false, false}, 0x40123456, 0x00ABCDEF, 255, 0x40123456},
        {"mode 3, source alpha 0 over alpha 0", {3, false, false}, 0x00123456, 0x00ABCDEF, 255, 0x00AACCEE},
        {"mode 4 adds alpha, flag clear", {4, false, false}, 0x80F01020, 0x90203040, 255, 0xFFFF4060},
        {"mode 4 keeps alpha, flag set", {4, false, true}, 0x80F01020, 0x90203040, 255, 0x80FF4060},
        {"mode 7 with source bytes 255", {7, false, false}, 0x00800001, 0x00FFFFFF, 255, 0x00FF00FF},
        {"mode 10 at opacity 0", {10, true, true}, 0x20007FFF, 0x12345678, 0, 0x200180FF},
        {"mode 10 at opacity 0, flag clear", {10, true, false}, 0x20007FFF, 0x12345678, 0, 0xFF0180FF},
        {"mode 6 at opacity 0", {6, true, true}, 0x20017FFF, 0x12345678, 0, 0x20007EFE},
        {"mode 12 with a source of 0", {12, false, false}, 0x80FF7F01, 0x00000000, 255, 0x80FE7E00},
    };
    ASSERT_EQ(U(0, 0), 0);
    for (const Case& k : cases) {
        uint32_t d = k.d;
        ASSERT_TRUE(RunKernel(k.c, Role::Plain, &d, &k.s, 1, k.o)) << k.what;
        EXPECT_EQ(d, k.want) << k.what << std::hex << " got " << d;
    }
    // Modes 1 and 15 at 255 share one slot; mode 13 has none and draws nothing.
    EXPECT_EQ(KestBlendRectSlot(15, 255, false), Id::blend1Full);
    EXPECT_EQ(KestBlendRectSlot(13, 100, true), Id::Count);
    std::vector<uint32_t> d{1, 2, 3}, s{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const KestBlendSurface ds{d.data(), 12, 3, 1}, ss{s.data(), 12, 3, 1};
    for (uint32_t op : {255u, 100u})
        for (bool alpha : {false, true}) EXPECT_TRUE(KestBlendRect(ds, 0, 0, ss, 0, 0, 3, 1, 13, op, alpha));
    EXPECT_EQ(d, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_F(BlendKernels, FlattenCompositesOverTheColourByOwnAlpha)
{
    std::vector<uint32_t> row{0x80FFFFFF, 0x00123456, 0xFF123456, 0x40FF0000};
    KestFlattenRowOnColor(row.data(), 0x11000000, 4);  // the colour's alpha byte plays no part
    EXPECT_EQ(row, (std::vector<uint32_t>{0xFF7F7F7F, 0xFF000000, 0xFF113355, 0xFF3F0000}));
    std::vector<uint32_t> onWhite{0x00000000, 0x80000000};
    KestFlattenRowOnColor(onWhite.data(), 0x00FFFFFF, 2);
    EXPECT_EQ(onWhite, (std::vector<uint32_t>{0xFFFFFFFF, 0xFF7F7F7F}));
    EXPECT_EQ(KestKernelCatalogFn<KestFlattenRowFn>(Id::flattenRowOnColor, Role::Plain), &KestFlattenRowOnColor);
}

// One row per difference of the variants, on (offset 0) and off (offset 1) the 8-byte boundary.
TEST_F(BlendKernels, VariantDifferencesShowOnAndOffTheBoundary)
{
    constexpr uint32_t kWhite = 0xFFFFFFFF, kHalf = 0x80FFFFFF, kClear = 0x00FFFFFF;
    struct Case {
        const char* what;
        ModeCase c;
        uint32_t o;
        std::vector<uint32_t> d, s;
        std::vector<uint32_t> plain, onBoundary, offBoundary;
    };
    const int dA = 1, sA = 1;  // U[1][1] = 2, the variant gives 3 (checked below)
    const uint32_t m3d = uint32_t(dA) << 24, m3s = uint32_t(sA) << 24 | 0xFFFFFF;
    const uint32_t m3plain = Plain(3, false, false, m3d, m3s, 255), m3var = VariantPixel(3, false, false, m3d, m3s, 255);
    const Case cases[] = {
        {"(1) mode 0 below 255 lerps the alpha", {0, true, false}, 128, {0x40000000}, {0xC0000000},
         {0x00000000}, {0x80000000}, {0x80000000}},
        {"(1) mode 6 multiplies the alpha", {6, false, false}, 255, {0x80FFFFFF}, {0x80FFFFFF},
         {0x00FEFEFE}, {0x40FEFEFE}, {0x40FEFEFE}},
        {"(1) mode 10 screens the alpha", {10, true, false}, 0, {0x00000000}, {kWhite},
         {0xFF010101}, {0x01010101}, {0x01010101}},
        // (2) mode 2: pairs of opaque pixels copied, alpha-0 pairs left, mixed pairs by the formula,
        // a lone opaque pixel copied.
        {"(2) mode 2 pairs", {2, false, false}, 255, {0, 0, 0, 0, 0, 0, 0}, {kWhite, kWhite, kWhite, kHalf, kClear, kClear, kWhite},
         {0x00FEFEFE, 0x00FEFEFE, 0x00FEFEFE, 0x007F7F7F, 0, 0, 0x00FEFEFE},
         {kWhite, kWhite, 0xFEFEFEFE, 0x407F7F7F, 0, 0, kWhite},
         {kWhite, kWhite, kWhite, 0x407F7F7F, 0, 0, 0xFEFEFEFE}},
        // (2) mode 3 pairs from the first pixel whatever the address.
        {"(2) mode 3 pairs", {3, false, false}, 255, {0, 0, 0, 0, 0}, {kWhite, kWhite, kWhite, kClear, kWhite},
         {0xFFFEFEFE, 0xFFFEFEFE, 0xFFFEFEFE, 0x00FEFEFE, 0xFFFEFEFE},
         {kWhite, kWhite, 0xFFFEFEFE, 0x01FEFEFE, 0xFFFEFEFE},
         {kWhite, kWhite, 0xFFFEFEFE, 0x01FEFEFE, 0xFFFEFEFE}},
        // (2), (5) modes 11 and 12: an opaque black pair copied, a mixed pair's opaque black by (5).
        {"(2) mode 12 pairs", {12, false, false}, 255, {kWhite, kWhite, kWhite, kWhite}, {0xFF000000, 0xFF000000, 0xFF000000, 0x00000000},
         {0xFF000000, 0xFF000000, 0xFF000000, 0xFFFEFEFE},
         {0xFF000000, 0xFF000000, 0xFF010101, kWhite},
         {0xFF010101, 0xFF000000, 0xFF000000, kWhite}},
        {"(2) mode 11 pairs", {11, false, false}, 255, {kWhite, kWhite, kWhite}, {0xFF000000, 0xFF000000, 0xFF000000},
         {0xFF000000, 0xFF000000, 0xFF000000},
         {0xFF000000, 0xFF000000, 0xFF010101},
         {0xFF010101, 0xFF000000, 0xFF000000}},
        // (3) the lone pixel's weight from the 64-bit product: 128 where pairs weigh 127.
        {"(3) mode 2 lone weight", {2, true, false}, 254, {0, 0, 0}, {0x81FFFFFF, 0x81FFFFFF, 0x81FFFFFF},
         {0x007E7E7E, 0x007E7E7E, 0x007E7E7E},
         {0x3F7E7E7E, 0x3F7E7E7E, 0x407F7F7F},
         {0x407F7F7F, 0x3F7E7E7E, 0x3F7E7E7E}},
        {"(4) mode 3 alpha", {3, false, false}, 255, {m3d, m3d}, {m3s, 0x00FFFFFF},
         {m3plain, Plain(3, false, false, m3d, 0x00FFFFFF, 255)},
         {m3var, VariantPixel(3, false, false, m3d, 0x00FFFFFF, 255)},
         {m3var, VariantPixel(3, false, false, m3d, 0x00FFFFFF, 255)}},
        {"(5) mode 11, flag set", {11, false, true}, 255, {kWhite}, {0x80000000}, {0xFF7E7E7E}, {0xFF808080}, {0xFF808080}},
        {"(6) mode 11 below 255", {11, true, false}, 128, {kWhite}, {0xFF000000}, {0x7F7F7F7F}, {0xFF808080}, {0xFF808080}},
    };
    ASSERT_NE(m3plain >> 24, m3var >> 24);
    ASSERT_EQ(m3plain & 0xFFFFFF, m3var & 0xFFFFFF);
    for (const Case& k : cases) {
        const size_t n = k.d.size();
        Row plain(k.d, 0), on(k.d, 0), off(k.d, 1);
        ASSERT_TRUE(RunKernel(k.c, Role::Plain, plain.p(), k.s.data(), int32_t(n), k.o));
        ASSERT_TRUE(RunKernel(k.c, Role::Mmx, on.p(), k.s.data(), int32_t(n), k.o)) << k.what;
        ASSERT_TRUE(RunKernel(k.c, Role::Mmx, off.p(), k.s.data(), int32_t(n), k.o));
        EXPECT_EQ(plain.Get(n), k.plain) << k.what;
        EXPECT_EQ(on.Get(n), k.onBoundary) << k.what << " on the boundary";
        EXPECT_EQ(off.Get(n), k.offBoundary) << k.what << " off the boundary";
    }
}

// KestBlendRect reaches the installed kernel of every mode and case, with plain and MMX roles.
TEST_F(BlendKernels, BlendRectDrawsEveryModeWithTheInstalledKernel)
{
    std::mt19937 rng(7);
    for (uint32_t features : {0u, uint32_t(KEST_CPU_MMX | KEST_CPU_MMX_EXT)}) {
        KestInstallPixelKernels(features);
        for (uint32_t mode = 0; mode < 16; ++mode)
            for (int k = 0; k < 4; ++k) {
                const bool set = k % 2 == 1;
                const uint32_t op = k >= 2 ? 1 + rng() % 254 : 255;
                constexpr int32_t w = 5, h = 3;
                std::vector<uint32_t> d(w * h), s(w * h);
                for (auto& p : d) p = RandomPixel(rng);
                for (auto& p : s) p = RandomPixel(rng);
                std::vector<uint32_t> want = d;
                const Id slot = KestBlendRectSlot(mode, op, set);
                for (int32_t y = 0; y < h; ++y) {
                    uint32_t* row = want.data() + y * w;
                    const uint32_t* src = s.data() + y * w;
                    if (mode == 0 && op == 255 && !set) std::memcpy(row, src, w * 4);
                    else if (slot == Id::Count) continue;
                    else if (op == 255) KestKernelSlotFn<KestBlendRowFn>(slot)(row, src, w);
                    else KestKernelSlotFn<KestBlendRowOpacityFn>(slot)(row, src, w, op);
                }
                KestBlendRect(KestBlendSurface{d.data(), w * 4, w, h}, 0, 0, KestBlendSurface{s.data(), w * 4, w, h},
                              0, 0, w, h, mode, op, set);
                EXPECT_EQ(d, want) << "mode " << mode << " case " << k << " features " << features;
                if (slot != Id::Count) {
                    EXPECT_TRUE(KestKernelSlotFilled(slot)) << KestKernelSlotName(slot);
                }
            }
    }
    KestInstallPixelKernels(0);
}

}  // namespace
