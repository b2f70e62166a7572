// The installer: which role each of the 259 slots holds for a given feature word.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "pixel/cpu_features.h"
#include "pixel/kernel_table.h"

namespace {

using Role = KestKernelRole;

// What variants a slot has, written from the families' descriptions (independently of the
// installer's store list).
struct Variants {
    // The flags are independent, since a slot may have several variants; ExpectedRole picks the
    // one that wins for a given word. With none set the slot stays Plain.
    bool mmx = false, mmxExt = false, cmov = false, integer = false;
    uint32_t sseNeeds = 0;  // feature bits the SSE variant needs; 0: no SSE variant
};

// Keyed by slot name. Indexing the map creates an entry, so a misspelt name would add one that
// matches no slot; the two counts in EverySlotHoldsItsRole catch that.
std::map<std::string, Variants> ExpectedVariants()
{
    std::map<std::string, Variants> v;
    auto mmx = [&](const std::string& n) { v[n].mmx = true; };
    // A slot with an MMX extension variant also has an MMX one, to which it falls back when the
    // word has MMX alone.
    auto ext = [&](const std::string& n) { v[n].mmx = v[n].mmxExt = true; };
    // Blend modes 0-15.
    for (const char* n : {"blend0FadeClear", "blend2FullClear", "blend2FullSet", "blend2FadeClear", "blend3Full",
                          "blend11FullClear", "blend11FullSet", "blend11FadeClear", "blend12Full"})
        ext(n);
    for (int m : {4, 5, 6, 10})
        for (const char* c : {"FullClear", "FullSet", "FadeClear", "FadeSet"}) mmx("blend" + std::to_string(m) + c);
    for (int m : {8, 9})
        for (const char* c : {"FullClear", "FullSet"}) mmx("blend" + std::to_string(m) + c);
    // Layer modes: all 64 with MMX.
    for (int m = 16; m < 32; ++m)
        for (const char* c : {"Full", "Fade", "Alpha", "AlphaFade"}) mmx("layer" + std::to_string(m) + c);
    // Stretch and affine.
    for (const char* n : {"Nearest0FullClear", "Nearest0FadeClear", "Bilinear0Full", "Bilinear0Fade",
                          "Bilinear11Full", "Bilinear11Fade"}) {
        mmx(std::string("stretch") + n);
        mmx(std::string("affine") + n);
    }
    for (const char* n : {"stretchNearest2FullClear", "stretchNearest11FullClear", "doubleRowWidth",
                          "doubleRowWidthMirrored", "averageRows"})
        mmx(n);
    // Masks.
    for (const char* n : {"mixRows", "ruleMixRows", "ruleMixRowsClip", "maskPaint6Xrgb", "maskPaint6Argb",
                          "maskPaint6Premul"})
        ext(n);
    for (const char* n : {"tintRowKeep", "tintRowArgb", "tintRowPremul"}) mmx(n);
    // Fills.
    mmx("fillCached");
    v["fillCached"].sseNeeds = KEST_CPU_SSE;
    // No MMX variant here, unlike fillCached: without SSE this slot goes straight to Plain.
    v["fillStreaming"].sseNeeds = KEST_CPU_SSE;
    mmx("setColorKeepAlpha");
    v["colorKey"].cmov = true;
    mmx("ruleWeightTable");
    // Box blur.
    for (const char* n : {"blurColumnOpaque16", "blurSlideOpaque16", "blurColumnAlpha16", "blurSlideAlpha16",
                          "blurColumnOpaque32", "blurSlideOpaque32", "blurColumnAlpha32", "blurSlideAlpha32"})
        ext(n);
    // These need all three bits, while fillCached needs the SSE bit alone. For a word with SSE and
    // the extensions but no MMX, fillCached is therefore Sse and blurSlideOpaque16 is Plain.
    v["blurSlideOpaque16"].sseNeeds = v["blurSlideAlpha16"].sseNeeds = KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE;
    // Conversions.
    for (const char* n : {"rgb24To32A", "rgb24To32B", "rgb32To565Dither", "rgb32To555Dither", "applyGammaPremul",
                          "composePlanes3", "composePlanes4"})
        mmx(n);
    for (const char* n : {"decodeResidualsFirst", "decodeResidualsNext"}) {
        ext(n);
        v[n].integer = true;
    }
    v["windowDecompress"].integer = true;
    // Filter decoder.
    mmx("decodeFilterRow");
    v["decodeFilterRow"].sseNeeds = KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE;
    return v;
}

// The order of the tests is the order of preference: Sse, MmxExt, Mmx, Cmov, Integer, Plain.
// decodeResidualsFirst, for example, is MmxExt with both MMX bits, Mmx with MMX alone and Integer
// for word 0.
Role ExpectedRole(const Variants& v, uint32_t word)
{
    const bool hasMmx = word & KEST_CPU_MMX;
    // The extension bit counts only together with MMX.
    const bool hasExt = hasMmx && (word & KEST_CPU_MMX_EXT);
    // The first test is needed because (word & 0) == 0 holds for every word: without it each slot
    // lacking an SSE variant would be expected to be Sse.
    if (v.sseNeeds && (word & v.sseNeeds) == v.sseNeeds) return Role::Sse;
    if (v.mmxExt && hasExt) return Role::MmxExt;
    if (v.mmx && hasMmx) return Role::Mmx;
    if (v.cmov && (word & KEST_CPU_CMOV)) return Role::Cmov;
    if (v.integer) return Role::Integer;
    return Role::Plain;
}

// The parameter is the feature word to install.
class Installer : public ::testing::TestWithParam<uint32_t> {};

TEST_P(Installer, EverySlotHoldsItsRole)
{
    const uint32_t word = GetParam();
    // Installing changes global state that stays after the test, so each test here installs its
    // own word before it reads any role.
    KestInstallPixelKernels(word);
    EXPECT_EQ(KestCpuFeatures, word);
    const auto variants = ExpectedVariants();
    int withVariants = 0;
    for (int32_t i = 0; i < kKestKernelSlotCount; ++i) {
        const auto id = static_cast<KestKernelSlotId>(i);
        const std::string name = KestKernelSlotName(id);
        const auto it = variants.find(name);
        // A slot missing from the map gets the empty Variants and must be Plain for every word, so
        // an unlisted variant in the installer fails here too.
        const Variants v = it == variants.end() ? Variants{} : it->second;
        if (it != variants.end()) ++withVariants;
        EXPECT_EQ(int(KestKernelSlotRole(id)), int(ExpectedRole(v, word))) << name << " word " << std::hex << word;
    }
    // Counts the slots found in the map, the size below counts the names. A misspelt name would
    // leave the size at 143 but bring this down to 142. Adding a slot with variants means raising
    // both numbers.
    EXPECT_EQ(withVariants, 143);
    EXPECT_EQ(variants.size(), 143u);  // every name above is a slot
}

constexpr uint32_t kMmxExtNoSse = KEST_CPU_FPU | KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_CMOV | 6;
constexpr uint32_t kFull = KEST_CPU_FPU | KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE | KEST_CPU_SSE2 |
                           KEST_CPU_CMOV | KEST_CPU_TSC | 0x16;

// Besides plain and full words, the list holds combinations that separate the rules: extensions
// and SSE without MMX, MMX and SSE without the extensions, and the full word after a failed OS
// test.
INSTANTIATE_TEST_SUITE_P(Words, Installer,
                         ::testing::Values(0u, 0x10000u, 0x30000u, kMmxExtNoSse, KestApplySseOsTest(kFull, false),
                                           kFull, KEST_CPU_MMX_EXT | KEST_CPU_SSE, KEST_CPU_MMX | KEST_CPU_SSE));

TEST(InstallerCases, NamedExpectations)
{
    // The roles below treat this word as having MMX but neither the extensions nor CMOV:
    // blend2FullClear falls back to Mmx and colorKey to Plain.
    KestInstallPixelKernels(0x30000);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer21Full), Role::Mmx);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::blend2FullClear), Role::Mmx);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::colorKey), Role::Plain);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::windowDecompress), Role::Integer);
    // With no feature bits the integer variants remain, as they need none; a slot with only an MMX
    // variant drops to Plain.
    KestInstallPixelKernels(0);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::decodeResidualsNext), Role::Integer);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::layer21Full), Role::Plain);
    // MMX extensions without MMX install no extension variant.
    KestInstallPixelKernels(KEST_CPU_MMX_EXT);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::blend2FullClear), Role::Plain);
    // SSE with a failed OS test keeps the integer-SSE (MMX extension) variants.
    KestInstallPixelKernels(KestApplySseOsTest(kFull, false));
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::blurSlideOpaque16), Role::MmxExt);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::fillCached), Role::Mmx);
    // The three SSE slots fall to different roles, each to the best variant it has left: MmxExt,
    // Mmx or, for fillStreaming, Plain.
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::fillStreaming), Role::Plain);
    EXPECT_EQ(KestKernelSlotRole(KestKernelSlotId::decodeFilterRow), Role::Mmx);
    // The empty kernel is always there.
    EXPECT_TRUE(KestKernelSlotFilled(KestKernelSlotId::emptyKernel));
}

}  // namespace
