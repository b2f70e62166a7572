// The feature word built from what the identification instruction reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "pixel/cpu_features.h"
#include "pixel/kernel_table.h"

namespace {

// Checks the feature word against hand-filled cpuid snapshots, so results don't depend on the
// host, then the SSE mask, the hex override, the one-time set-up and real detection. In the word,
// bits 0-3 hold the family, bits 4-7 a vendor code, and feature flags start at bit 16. Ecx packs
// four vendor characters, without the terminator, as the register would hold them.
uint32_t Ecx(const char* four)
{
    uint32_t v;
    std::memcpy(&v, four, 4);
    return v;
}

TEST(CpuFeatures, WordFromSnapshots)
{
    KestCpuidSnapshot intel;
    intel.leaf0Ecx = Ecx("ntel");
    intel.leaf1Eax = 0x000906EA;  // family 6
    intel.leaf1Edx = (1u << 0) | (1u << 4) | (1u << 15) | (1u << 23) | (1u << 25) | (1u << 26);
    intel.maxExtendedLeaf = 0x80000008;
    intel.ext1Edx = 0;
    // Family 6 is bits 8-11 of 0x000906EA; 0x10 is vendor code 1 shifted left by 4.
    EXPECT_EQ(KestFeatureWordFrom(intel), 0x10000u | 0x1000000 | 0x100000 | 0x20000 | 0x480000 | 0x800000 | 0x10 | 6);

    KestCpuidSnapshot amd;
    amd.leaf0Ecx = Ecx("cAMD");
    amd.leaf1Eax = 0x00000F00;  // family 15 in bits 8-11
    amd.leaf1Edx = 1u << 23;
    amd.maxExtendedLeaf = 0x80000001;
    amd.ext1Edx = (1u << 31) | (1u << 30) | (1u << 22) | (1u << 15);
    EXPECT_EQ(KestFeatureWordFrom(amd), 0x10000u | 0x20 | 0xF | 0x40000 | 0x200000 | 0x400000 | 0x100000 | 0x20000);

    // The extended leaf is read only when it is reported.
    amd.maxExtendedLeaf = 0x80000000;
    // ext1Edx is unchanged, yet the four flags it supplied drop out; 0x20000 stays because it
    // comes from leaf1Edx.
    EXPECT_EQ(KestFeatureWordFrom(amd), 0x10000u | 0x20 | 0xF | 0x20000);

    KestCpuidSnapshot family4 = intel;
    family4.leaf1Eax = 0x400;
    // The copy still carries intel's leaf1Edx bits, but at family 4 none of them reach the word.
    EXPECT_EQ(KestFeatureWordFrom(family4), 0x10000u | 0x10 | 4);

    KestCpuidSnapshot unknownVendor = family4;
    unknownVendor.leaf0Ecx = Ecx("xxxx");
    EXPECT_EQ(KestFeatureWordFrom(unknownVendor), 0x10000u | 4);

    KestCpuidSnapshot noCpuid;
    noCpuid.hasCpuid = false;
    noCpuid.divisionKeepsFlags = true;
    // Without cpuid the vendor rests on the division flag test alone, and the family is given as
    // 4.
    EXPECT_EQ(KestFeatureWordFrom(noCpuid), 0x10000u | 0x40 | 4);  // Cyrix
    noCpuid.divisionKeepsFlags = false;
    EXPECT_EQ(KestFeatureWordFrom(noCpuid), 0x10000u | 0x10 | 4);  // Intel

    KestCpuidSnapshot noFpu = intel;
    noFpu.hasFpu = false;
    // A missing FPU zeroes the whole word, vendor and family included.
    EXPECT_EQ(KestFeatureWordFrom(noFpu), 0u);
}

TEST(CpuFeatures, VendorCodes)
{
    const struct {
        const char* text;
        uint32_t code;
    } vendors[] = {{"ntel", 1}, {"cAMD", 2}, {"TTER", 2}, {"auls", 3}, {"tead", 4},
                   {"iven", 5}, {"Rise", 6}, {"UMC ", 7}, {"Mx86", 8}, {"Intl", 0}};
    for (const auto& v : vendors) {
        KestCpuidSnapshot cpu;
        cpu.leaf0Ecx = Ecx(v.text);
        cpu.leaf1Eax = 0x600;
        EXPECT_EQ((KestFeatureWordFrom(cpu) >> 4) & 0xF, v.code) << v.text;
    }
}

TEST(CpuFeatures, SseOsTestClearsOnlySseAndSse2)
{
    const uint32_t word = 0x10000 | 0x20000 | 0x480000 | 0x800000 | 0x100000 | 6;
    // The mask clears 0x080000 and 0x800000, so 0x480000 keeps its 0x400000 half.
    EXPECT_EQ(KestApplySseOsTest(word, false), word & 0xFF77FFFFu);
    EXPECT_TRUE(KestApplySseOsTest(word, false) & KEST_CPU_MMX_EXT);
    EXPECT_EQ(KestApplySseOsTest(word, true), word);
}

TEST(CpuFeatures, OverrideParsing)
{
    uint32_t w = 0;
    EXPECT_TRUE(KestParseCpuFeatureOverride("30000", w));
    EXPECT_EQ(w, 0x30000u);
    EXPECT_TRUE(KestParseCpuFeatureOverride("0x0", w));
    EXPECT_EQ(w, 0u);
    EXPECT_FALSE(KestParseCpuFeatureOverride("", w));
    EXPECT_FALSE(KestParseCpuFeatureOverride("12g", w));
    // Nine hex digits exceed 32 bits.
    EXPECT_FALSE(KestParseCpuFeatureOverride("123456789", w));
    EXPECT_FALSE(KestParseCpuFeatureOverride(nullptr, w));
}

TEST(CpuFeatures, EnvironmentOverrideDrivesTheSetUp)
{
    // Must be set before the set-up, which runs once per process: the second call below leaves the
    // count at 1.
    setenv("KEST_CPU_FEATURES", "10000", 1);
    KestInitPixelKernels();
    EXPECT_EQ(KestCpuFeatures, 0x10000u);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer16Full), KestKernelRole::Plain);
    KestInitPixelKernels();
    EXPECT_EQ(KestPixelKernelInitCount(), 1);
}

TEST(CpuFeatures, DetectionOnThisProcessor)
{
    uint32_t w = 0;
    ASSERT_TRUE(KestDetectCpuFeaturesSafe(w));
#if defined(__x86_64__)
    // Every x86-64 processor has an FPU, MMX, SSE and SSE2.
    const uint32_t base = KEST_CPU_FPU | KEST_CPU_MMX | KEST_CPU_SSE | KEST_CPU_SSE2;
    EXPECT_EQ(w & base, base);
#endif
}

}  // namespace
