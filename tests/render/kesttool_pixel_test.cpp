// kesttool blend, blur and kernels, run as a developer would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pixel/simd.h"
#include "platform/picture_codec.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// Runs kesttool with a forced feature word, and KEST_SIMD when `simd` is given.
ToolRun KesttoolWith(const kest_test::TempDir& dir, const char* features, const std::string& args,
                     const char* simd = nullptr)
{
    setenv("KEST_CPU_FEATURES", features, 1);
    if (simd) setenv("KEST_SIMD", simd, 1);
    ToolRun run = Kesttool(dir, args);
    unsetenv("KEST_CPU_FEATURES");
    unsetenv("KEST_SIMD");
    return run;
}

// The implementation name kesttool appends for a slot with fast kernels on this processor
// (nothing where the processor has none).
std::string FastSuffix()
{
    return KestSimdBest() == KestSimdLevel::Scalar ? "" : std::string(", ") + KestSimdLevelName(KestSimdBest());
}

void WritePng(const kest_test::TempDir& dir, const char* name, int32_t w, int32_t h, bool alpha,
              std::vector<uint32_t> pixels)
{
    kp::PictureData p;
    p.width = w, p.height = h, p.alpha = alpha, p.pixels = std::move(pixels);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(p, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
}

std::vector<uint32_t> ReadPng(const kest_test::TempDir& dir, const char* name)
{
    const std::string bytes = kest_test::ReadFile(dir / name);
    kp::PictureData p;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p));
    if (!p.alpha)
        for (uint32_t& v : p.pixels) v &= 0x00FFFFFF;
    return p.pixels;
}

TEST(KesttoolPixel, BlendSaysWhichKernelDrew)
{
    struct Case {
        const char* features;
        const char* args;  // after "blend", before the files' and options
        bool dstAlpha;
        const char* options;
        const char* line;
        bool fast;  // the slot has fast kernels, named after the line unless KEST_SIMD=off
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        {"0", "16", false, " --at 1,0", "mode 16, opacity 255, at (1,0), opaque destination: slot layer16Full, role plain",
         true, {0, 0xFEFEFE, 0}},
        {"20000", "16", false, " --at 1,0", "mode 16, opacity 255, at (1,0), opaque destination: slot layer16Full, role MMX",
         true, {0, 0xFDFDFD, 0}},
        {"0", "21", true, " --opacity 128",
         "mode 21, opacity 128, at (0,0), destination with alpha: slot layer21AlphaFade, role plain", true,
         {0x40000000, 0x40000000, 0x40000000}},
        {"0", "2", false, "", "mode 2, opacity 255, at (0,0), opaque destination: slot blend2FullClear, role plain, "
                              "empty: nothing drawn",
         false, {0, 0, 0}},
        {"0", "0", false, " --at -1,0", "mode 0, opacity 255, at (-1,0), opaque destination: row copy", false, {0, 0, 0}},
        {"0", "13", false, "", "mode 13, opacity 255, at (0,0), opaque destination: no kernel, nothing drawn", false,
         {0, 0, 0}},
    };
    for (const Case& c : cases)
        for (const char* simd : {"off", "avx2"}) {
            kest_test::TempDir dir;
            const std::string p = dir.str();
            WritePng(dir, "dst.png", 3, 1, c.dstAlpha, std::vector<uint32_t>(3, c.dstAlpha ? 0x40000000 : 0));
            WritePng(dir, "src.png", 1, 1, false, {0xFFFFFF});
            const ToolRun run = KesttoolWith(dir, c.features,
                                             std::string("blend ") + c.args + " " + p + "/dst.png " + p + "/src.png " +
                                                 p + "/out.png" + c.options,
                                             simd);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string suffix = c.fast && std::string(simd) != "off" ? FastSuffix() : "";
            EXPECT_EQ(run.out, std::string(c.line) + suffix + "\n");
            EXPECT_EQ(ReadPng(dir, "out.png"), c.out) << c.line << " (KEST_SIMD=" << simd << ")";
        }
}

TEST(KesttoolPixel, BlurReportsBoxAreaAndPass)
{
    struct Case {
        bool alpha;
        const char* args;
        const char* line;
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        {false, "1 0 1 0", "box (-1,0,1,0), area 3, 16-bit opaque pass", {0x000005, 0x000004, 0x000002}},
        {true, "1 0 0 0", "box (-1,0,0,0), area 2, 16-bit alpha pass", {0x00000000, 0x80FF0000, 0xFFFF0000}},
        {false, "8 8 7 7", "box (-8,-8,7,7), area 256, 32-bit opaque pass", {0x000004, 0x000004, 0x000004}},
        {false, "1 0 1 0 --rect 2,0,3,1", "box (-1,0,1,0), area 3, 16-bit opaque pass", {0x000009, 0x000000, 0x000002}},
        {false, "5000 0 5000 0", "box (-5000,0,5000,0), area 10001, 32-bit opaque pass", {0x000004, 0x000004, 0x000004}},
        {false, "0 4096 0 4096", "box (0,-4096,0,4096), area 8193, 32-bit opaque pass", {0x000009, 0x000000, 0x000003}},
        {false, "4096 4096 4096 4096", "box (-4096,-4096,4096,4096), area 67125249, too large, nothing blurred",
         {0x000009, 0x000000, 0x000003}},
        {false, "0 0 0 0", "box (0,0,0,0), area 1, refused, nothing blurred", {0x000009, 0x000000, 0x000003}},
    };
    for (const Case& c : cases) {
        kest_test::TempDir dir;
        const std::string p = dir.str();
        if (c.alpha) WritePng(dir, "in.png", 3, 1, true, {0x00FFFFFF, 0xFFFF0000, 0xFFFF0000});
        else WritePng(dir, "in.png", 3, 1, false, {0x000009, 0x000000, 0x000003});
        const ToolRun run = Kesttool(dir, "blur " + p + "/in.png " + p + "/out.png " + c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string(c.line) + "\n");
        EXPECT_EQ(ReadPng(dir, "out.png"), c.out) << c.line;
    }
}

TEST(KesttoolPixel, KernelsListsEverySlotWithRoleAndImplementation)
{
    kest_test::TempDir dir;
    ToolRun plain = KesttoolWith(dir, "0", "kernels", "off");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("features: 0x00000000\n", 0), 0u);
    size_t lines = 0;
    for (char ch : plain.out) lines += ch == '\n';
    EXPECT_EQ(lines, 1u + 259u);
    EXPECT_NE(plain.out.find("\nlayer21Full: plain, reference\n"), std::string::npos);
    EXPECT_NE(plain.out.find("\nblurSlideOpaque32: plain, reference\n"), std::string::npos);
    EXPECT_NE(plain.out.find("\nblend2FullClear: plain, empty\n"), std::string::npos);
    const ToolRun mmx = KesttoolWith(dir, "C20000", "kernels", "off");
    ASSERT_EQ(mmx.status, 0) << mmx.err;
    EXPECT_EQ(mmx.out.rfind("features: 0x00C20000\n", 0), 0u);
    EXPECT_NE(mmx.out.find("\nlayer21Full: MMX, reference\n"), std::string::npos);
    EXPECT_NE(mmx.out.find("\nblurSlideOpaque16: MMX extensions, reference\n"), std::string::npos);
    // The processor's best level: the fast rows behind the same roles; the filter decoder has none.
    if (KestSimdBest() == KestSimdLevel::Scalar) return;
    const std::string best = KestSimdLevelName(KestSimdBest());
    const ToolRun fast = KesttoolWith(dir, "C20000", "kernels");
    ASSERT_EQ(fast.status, 0) << fast.err;
    EXPECT_NE(fast.out.find("\nlayer21Full: MMX, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\nblurSlideOpaque16: MMX extensions, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\nblurSlideOpaque32: MMX extensions, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\ndecodeFilterRow: MMX, reference\n"), std::string::npos);
}

TEST(KesttoolPixel, Failures)
{
    kest_test::TempDir dir;
    const std::string p = dir.str();
    WritePng(dir, "a.png", 2, 2, false, {0, 0, 0, 0});
    struct Case {
        std::string args, err;
    };
    const Case cases[] = {
        {"blend 32 " + p + "/a.png " + p + "/a.png " + p + "/o.png", "kesttool: the mode must be 0 to 31\n"},
        {"blend 16 " + p + "/a.png " + p + "/a.png " + p + "/o.png --opacity 300", "kesttool: the opacity must be 0 to 255\n"},
        {"blend 16 " + p + "/a.png " + p + "/a.png " + p + "/o.png --at 1", "kesttool: --at takes X,Y\n"},
        {"blend 16 " + p + "/none.png " + p + "/a.png " + p + "/o.png", "kesttool: cannot read " + p + "/none.png\n"},
        {"blur " + p + "/a.png " + p + "/o.png 1 x 1 1", "kesttool: the reaches must be numbers\n"},
        {"blur " + p + "/a.png " + p + "/o.png 1 1 1 1 --rect 1,2", "kesttool: --rect takes L,T,R,B\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kesttool(dir, c.args);
        EXPECT_EQ(run.status, 1) << c.args;
        EXPECT_EQ(run.err, c.err) << c.args;
    }
}

}  // namespace
