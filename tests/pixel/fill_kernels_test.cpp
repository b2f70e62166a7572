// The fill row kernels in every role the installer can place, reached through the catalog.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixel/fill_kernels.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"

namespace {

using Role = KestKernelRole;
using Id = KestKernelSlotId;

// Most tests here fetch kernels by slot and role from the catalog, so an install with feature word
// 0 still lets them run the Mmx, Sse and Cmov roles. The install comes first because kernels may
// depend on what it sets up, as the unpremultiply table is.
class FillKernels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
};

struct FillRole {
    Id slot;
    Role role;
};
// These are the pairs the fill test expects the catalog to hold. A pair without a kernel fails the
// test on its null check, so a role dropped from the catalog must be dropped here too.
const FillRole kFillRoles[] = {
    {Id::fillCached, Role::Plain}, {Id::fillCached, Role::Mmx}, {Id::fillCached, Role::Sse},
    {Id::fillStreaming, Role::Plain}, {Id::fillStreaming, Role::Sse},
};

TEST_F(FillKernels, FillWritesExactlyCountPixelsAtEveryAlignment)
{
    // The 64-byte alignment makes offsets 0 to 15 step through the sixteen pixel positions of a
    // 64-byte block. The furthest write ends at 15 + 40 = 55, which leaves 41 pixels behind it to
    // show an overrun.
    alignas(64) uint32_t buf[96];
    for (const FillRole& fr : kFillRoles) {
        auto fn = KestKernelCatalogFn<KestFillRowFn>(fr.slot, fr.role);
        ASSERT_NE(fn, nullptr);
        for (int32_t offset = 0; offset < 16; ++offset)
            for (int32_t count : {-3, 0, 5, 17, 40}) {
                for (uint32_t& p : buf) p = 0x11111111u;
                fn(buf + offset, count, 0xCAFEBABEu);
                for (int32_t i = 0; i < 96; ++i) {
                    // For counts of -3 and 0 no index satisfies both bounds, so the whole buffer
                    // must keep its background value.
                    const bool inside = i >= offset && i < offset + count;
                    ASSERT_EQ(buf[i], inside ? 0xCAFEBABEu : 0x11111111u)
                        << KestKernelSlotName(fr.slot) << " role " << KestKernelRoleName(fr.role) << " offset "
                        << offset << " count " << count << " pixel " << i;
                }
            }
    }
}

TEST_F(FillKernels, ChannelSetters)
{
    // The three slots share the fill signature, so arg is a colour, an alpha or a key depending on
    // the slot.
    struct Case {
        Id slot;
        Role role;
        uint32_t pixel, arg, want;
    };
    const Case cases[] = {
        {Id::setColorKeepAlpha, Role::Plain, 0x80123456u, 0xFFABCDEFu, 0x80ABCDEFu},
        {Id::setColorKeepAlpha, Role::Mmx, 0x00123456u, 0x01ABCDEFu, 0x00ABCDEFu},
        {Id::setAlphaKeepColor, Role::Plain, 0x80123456u, 0x3Cu, 0x3C123456u},
        {Id::setAlphaKeepColor, Role::Plain, 0x80123456u, 0x1FFu, 0xFF123456u},  // low byte only
        // Colour key magenta: any alpha becomes 0; blue 254 becomes opaque; colours unchanged.
        {Id::colorKey, Role::Plain, 0x80FF00FFu, 0x00FF00FFu, 0x00FF00FFu},
        {Id::colorKey, Role::Cmov, 0xFFFF00FFu, 0x00FF00FFu, 0x00FF00FFu},
        {Id::colorKey, Role::Plain, 0x00FF00FEu, 0x00FF00FFu, 0xFFFF00FEu},
        {Id::colorKey, Role::Cmov, 0x12FF00FEu, 0x00FF00FFu, 0xFFFF00FEu},
        {Id::colorKey, Role::Plain, 0x40FF00FFu, 0xAAFF00FFu, 0x00FF00FFu},  // key's top byte ignored
    };
    for (const Case& c : cases) {
        auto fn = KestKernelCatalogFn<KestFillRowFn>(c.slot, c.role);
        ASSERT_NE(fn, nullptr);
        // Two equal pixels show that the kernel goes on past the first one, and the third lies
        // beyond the count of 2 and must stay as it is.
        uint32_t row[3] = {c.pixel, c.pixel, 0x5A5A5A5Au};
        fn(row, 2, c.arg);
        EXPECT_EQ(row[0], c.want) << KestKernelSlotName(c.slot) << std::hex << " " << c.pixel;
        EXPECT_EQ(row[1], c.want);
        EXPECT_EQ(row[2], 0x5A5A5A5Au);
    }
}

TEST_F(FillKernels, AlphaFromBytes)
{
    auto fn = KestKernelCatalogFn<KestAlphaFromBytesFn>(Id::alphaFromBytes, Role::Plain);
    ASSERT_NE(fn, nullptr);
    // The fourth pixel and fourth alpha byte lie past the count of 3. A kernel that ran one too
    // far would turn 0x77777777 into 0x01777777.
    uint32_t row[4] = {0xFF102030u, 0x00405060u, 0x12345678u, 0x77777777u};
    const uint8_t alpha[4] = {0, 0xFF, 0x80, 0x01};
    fn(row, alpha, 3);
    EXPECT_EQ(row[0], 0x00102030u);
    EXPECT_EQ(row[1], 0xFF405060u);
    EXPECT_EQ(row[2], 0x80345678u);
    EXPECT_EQ(row[3], 0x77777777u);
}

TEST_F(FillKernels, PremultiplyAndUnpremultiply)
{
    struct Case {
        Id slot;
        uint32_t pixel, want;
    };
    // The expected values fit channel * alpha >> 8 one way and channel * 255 / alpha, cut down,
    // the other. With alpha 128, 255 gives 127 and 128 gives 64; going back, 127 gives 253 and 64
    // gives 127, so the round trip loses a little.
    const Case cases[] = {
        {Id::premultiplyRow, 0x80FF8000u, 0x807F4000u},
        {Id::premultiplyRow, 0xFFFF8001u, 0xFFFE7F00u},  // alpha 255: every non-zero channel one lower
        {Id::premultiplyRow, 0x00FFFFFFu, 0x00000000u},
        {Id::unpremultiplyRow, 0x807F4000u, 0x80FD7F00u},
        {Id::unpremultiplyRow, 0xFF123456u, 0xFF123456u},
    };
    for (const Case& c : cases) {
        auto fn = KestKernelCatalogFn<KestRowInPlaceFn>(c.slot, Role::Plain);
        ASSERT_NE(fn, nullptr);
        uint32_t row[2] = {c.pixel, 0x5A5A5A5Au};
        fn(row, 1);
        EXPECT_EQ(row[0], c.want) << KestKernelSlotName(c.slot) << std::hex << " " << c.pixel;
        EXPECT_EQ(row[1], 0x5A5A5A5Au);
        // Counts of 0 and below must do nothing. A second premultiply of 0x807F4000 would show up
        // as 0x803F2000.
        fn(row, 0);
        fn(row, -1);
        EXPECT_EQ(row[0], c.want);
    }
}

// Plain entry i for end e and width w, written from the definition.
uint32_t WantEntry(int32_t i, int32_t e, int32_t w)
{
    if (i >= e) return 0;
    // The width test comes first and keeps zero out of the division below. The subtraction is done
    // in 64 bits so that no pair of end and width can overflow it.
    if (w <= 0 || i < int64_t(e) - w) return 255;
    // For end 100 and width 10, entry 95 is 255 - 255 * 5 / 10 = 255 - 127 = 128. The product fits
    // 32 bits only while i - e + w is at most 8421504, so a new case with a width far above its
    // end needs a wider type here.
    return 255 - uint32_t(255 * (i - e + w) / w);
}

TEST_F(FillKernels, RuleWeightTable)
{
    struct Case {
        int32_t end, width;
    };
    // Widths of zero or less give a hard step from 255 to 0 at the end. The pair 300 and 1000
    // starts inside the ramp, with entry 0 at 255 - 178 = 77; the INT32_MAX pair is 255 throughout
    // and the INT32_MIN end is 0 throughout.
    const Case cases[] = {{100, 10}, {100, 0}, {100, -5}, {0, 0}, {256, 256}, {300, 1000},
                          {INT32_MAX, INT32_MAX}, {INT32_MIN, 7}, {50, INT32_MIN}};
    const Id slots[] = {Id::ruleWeightTable, Id::ruleWeightTableSecondA, Id::ruleWeightTableSecondB};
    for (const Case& c : cases) {
        for (Id slot : slots) {
            // The table is left uninitialised, so the comparison also depends on the kernel
            // writing the full 256 words.
            KestRuleWeightTable t;
            KestKernelCatalogFn<KestRuleWeightTableFn>(slot, Role::Plain)(&t, c.end, c.width);
            for (int32_t i = 0; i < 256; ++i)
                ASSERT_EQ(t.words[i], WantEntry(i, c.end, c.width)) << c.end << " " << c.width << " " << i;
        }
        // The Mmx role keeps its entries in another form, read through KestRuleWeightEntry16: 128
        // times the complement of the plain weight. A plain 255 becomes 0, 128 becomes 16256 and 0
        // becomes 32640.
        KestRuleWeightTable t{};
        KestKernelCatalogFn<KestRuleWeightTableFn>(Id::ruleWeightTable, Role::Mmx)(&t, c.end, c.width);
        for (int32_t i = 0; i < 256; ++i)
            ASSERT_EQ(KestRuleWeightEntry16(&t, i), 128 * (255 - WantEntry(i, c.end, c.width)))
                << c.end << " " << c.width << " " << i;
    }
    // The worked values.
    KestRuleWeightTable t;
    KestBuildRuleWeightTable(&t, 100, 10);
    EXPECT_EQ(t.words[89], 255u);
    EXPECT_EQ(t.words[90], 255u);
    EXPECT_EQ(t.words[95], 128u);
    EXPECT_EQ(t.words[99], 26u);
    EXPECT_EQ(t.words[100], 0u);
    EXPECT_EQ(t.words[255], 0u);
    KestBuildRuleWeightTable16(&t, 100, 10);
    EXPECT_EQ(KestRuleWeightEntry16(&t, 90), 0u);
    EXPECT_EQ(KestRuleWeightEntry16(&t, 95), 128u * 127);
    EXPECT_EQ(KestRuleWeightEntry16(&t, 100), 32640u);
}

TEST_F(FillKernels, InstalledRolesFollowTheFeatureWord)
{
    // The choice is made slot by slot: the fills take Sse although fillCached has an Mmx role as
    // well, and ruleWeightTableSecondA stays Plain with the MMX bit set.
    KestInstallPixelKernels(KEST_CPU_MMX | KEST_CPU_SSE | KEST_CPU_CMOV);
    EXPECT_EQ(KestKernelSlotRole(Id::fillCached), Role::Sse);
    EXPECT_EQ(KestKernelSlotRole(Id::fillStreaming), Role::Sse);
    EXPECT_EQ(KestKernelSlotRole(Id::colorKey), Role::Cmov);
    EXPECT_EQ(KestKernelSlotRole(Id::ruleWeightTable), Role::Mmx);
    EXPECT_EQ(KestKernelSlotRole(Id::ruleWeightTableSecondA), Role::Plain);
    // Installing again with 0 must undo the earlier choice, and it also leaves the table as the
    // suite's setup made it for tests that run later.
    KestInstallPixelKernels(0);
    for (Id id : {Id::fillCached, Id::fillStreaming, Id::setColorKeepAlpha, Id::setAlphaKeepColor, Id::alphaFromBytes,
                  Id::colorKey, Id::premultiplyRow, Id::unpremultiplyRow, Id::ruleWeightTable,
                  Id::ruleWeightTableSecondA, Id::ruleWeightTableSecondB}) {
        EXPECT_EQ(KestKernelSlotRole(id), Role::Plain) << KestKernelSlotName(id);
        EXPECT_TRUE(KestKernelSlotFilled(id)) << KestKernelSlotName(id);
    }
}

}  // namespace
