// The KEST_SIMD switch and the choice of implementation behind a kernel role.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pixel/blit_rows.h"
#include "pixel/kernel_table.h"
#include "pixel/simd.h"

namespace {

using Level = KestSimdLevel;
using Role = KestKernelRole;

// An unset or unrecognised setting such as "on" leaves the processor's best level alone. A known
// level yields the lower of the two: "avx2" with a best of Sse2 gives Sse2, and so does "sse2"
// with a best of Avx512.
TEST(SimdSwitch, SettingCapsTheProcessorsLevel)
{
    struct Case {
        const char* text;
        Level best, expected;
    };
    const Case cases[] = {
        {nullptr, Level::Avx2, Level::Avx2}, {"off", Level::Avx2, Level::Scalar},
        {"sse2", Level::Avx2, Level::Sse2},  {"avx2", Level::Avx2, Level::Avx2},
        {"avx2", Level::Sse2, Level::Sse2},  {"off", Level::Sse2, Level::Scalar},
        {"", Level::Sse2, Level::Sse2},      {"on", Level::Avx2, Level::Avx2},
        {"avx2", Level::Scalar, Level::Scalar}, {nullptr, Level::Avx512, Level::Avx512},
        {"avx2", Level::Avx512, Level::Avx2},   {"avx512", Level::Avx512, Level::Avx512},
        {"avx512", Level::Avx2, Level::Avx2},   {"sse2", Level::Avx512, Level::Sse2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KestSimdFromSetting(c.text, c.best), c.expected) << (c.text ? c.text : "(unset)");
}

// The feature word decides the role of a slot and the level only which implementation fills it, so
// two installs with the same word and different levels must agree on the role of layer21Full.
TEST(SimdSwitch, OffKeepsTheRolesAndInstallsTheReferences)
{
    constexpr uint32_t word = KEST_CPU_FPU | KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE | KEST_CPU_CMOV;
    KestInstallPixelKernels(word, Level::Scalar);
    EXPECT_EQ(KestSimdActive, Level::Scalar);
    const Role layerRole = KestKernelSlotRole(KestKernelSlotId::layer21Full);
    // The index is cast straight to an id, so the ids have to run from 0 to kKestBlitRowCount - 1
    // without gaps.
    for (int32_t i = 0; i < kKestBlitRowCount; ++i) {
        EXPECT_EQ(std::string(KestBlitRowImpl(KestBlitRowId(i))), "reference");
        EXPECT_EQ(std::string(KestBlitRowName(KestBlitRowId(i))).empty(), false);
    }
    EXPECT_STREQ(KestKernelSlotImplementation(KestKernelSlotId::emptyKernel), "reference");

    KestInstallPixelKernels(word, KestSimdBest());
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer21Full), layerRole);
    EXPECT_EQ(KestCpuFeatures, word);
    const char* expected = KestSimdLevelName(KestSimdBest());
    EXPECT_STREQ(KestBlitRowImpl(KestBlitRowId::overAlpha), KestSimdBest() == Level::Scalar ? "reference" : expected);
    EXPECT_EQ(KestBlitRows.overAlpha.fn != nullptr, KestSimdBest() != Level::Scalar);
}

TEST(SimdSwitch, InstallFollowsTheEnvironment)
{
    const char* saved = std::getenv("KEST_SIMD");
    // The text is copied before setenv runs, because setenv may invalidate the pointer from
    // getenv; from here on saved serves only as a null test.
    const std::string keep = saved ? saved : "";
    setenv("KEST_SIMD", "off", 1);
    KestInstallPixelKernels(0x30000);
    EXPECT_EQ(KestSimdActive, Level::Scalar);
    EXPECT_EQ(KestBlitRows.overAlpha.fn, nullptr);
    setenv("KEST_SIMD", "sse2", 1);
    KestInstallPixelKernels(0x30000);
    // The setting can only lower the level, so a processor whose best is Scalar stays at Scalar
    // here.
    EXPECT_EQ(KestSimdActive, KestSimdBest() < Level::Sse2 ? KestSimdBest() : Level::Sse2);
    if (saved) setenv("KEST_SIMD", keep.c_str(), 1);
    else unsetenv("KEST_SIMD");
    // The installed kernels are global state, so they are installed again from the restored
    // environment for tests that run later.
    KestInstallPixelKernels(0x30000);
}

// Stand-ins for the implementations of one slot.
void Reference(uint32_t*, int32_t, uint32_t) {}
void MmxReference(uint32_t*, int32_t, uint32_t) {}
void PlainSse2(uint32_t*, int32_t, uint32_t) {}
void PlainAvx2(uint32_t*, int32_t, uint32_t) {}
void MmxAvx2(uint32_t*, int32_t, uint32_t) {}

// Pick is judged by function address and reported name. It has to stay within the asked role: Mmx
// at Sse2 falls back to its own reference although Plain has an Sse2 row, and a role with nothing
// registered gives null and "empty".
TEST(FastKernels, PickTakesTheBestFastImplementationOfTheRoleTheLevelAllows)
{
    KestKernelImpls<KestFillRowFn> impls;
    impls.plain = &Reference;
    impls.mmx = &MmxReference;
    // Avx2 is added before Sse2, so a Pick that took the last fitting entry would fail the Plain
    // case at Avx2.
    impls.AddFast(Role::Plain, Level::Avx2, &PlainAvx2);
    impls.AddFast(Role::Plain, Level::Sse2, &PlainSse2);
    impls.AddFast(Role::Mmx, Level::Avx2, &MmxAvx2);
    struct Case {
        Role role;
        Level level;
        KestFillRowFn expected;
        const char* impl;
    };
    const Case cases[] = {
        {Role::Plain, Level::Scalar, &Reference, "reference"}, {Role::Plain, Level::Sse2, &PlainSse2, "sse2"},
        {Role::Plain, Level::Avx2, &PlainAvx2, "avx2"},        {Role::Mmx, Level::Sse2, &MmxReference, "reference"},
        {Role::Mmx, Level::Avx2, &MmxAvx2, "avx2"},            {Role::Sse, Level::Avx2, nullptr, "empty"},
    };
    for (const Case& c : cases) {
        const char* impl = "";
        EXPECT_EQ(impls.Pick(c.role, c.level, impl), c.expected) << int(c.role) << " " << int(c.level);
        EXPECT_STREQ(impl, c.impl);
    }
}

// Whether this feature word fills the slot is asked rather than assumed, so the test holds in both
// cases.
TEST(FastKernels, EmptySlotsReportNoImplementation)
{
    KestInstallPixelKernels(0x30000, Level::Scalar);
    EXPECT_STREQ(KestKernelSlotImplementation(KestKernelSlotId::layer21Full),
                 KestKernelSlotFilled(KestKernelSlotId::layer21Full) ? "reference" : "empty");
}

}  // namespace
