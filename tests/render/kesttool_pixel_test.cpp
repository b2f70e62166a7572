// kesttool blend, blur and kernels, run as a developer would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pixel/simd.h"
#include "platform/picture_codec.h"
#include "support/support.h"
#include "tests/render/kesttool_features.h"

namespace {

using kest_test::Kesttool;
using kest_test::KesttoolWith;
using kest_test::ToolRun;

// The implementation name kesttool appends for a slot with fast kernels on this processor
// (nothing where the processor has none).
std::string FastSuffix()
{
    // The comma is part of the suffix, so callers can put it between the expected line and the
    // newline on any processor. KestSimdKernelLevel turns the processor's level into the level
    // whose kernels run, and that is the name printed.
    return KestSimdBest() == KestSimdLevel::Scalar ? "" : std::string(", ") + KestSimdLevelName(KestSimdKernelLevel(KestSimdBest()));
}

// The alpha flag decides whether the top byte of the pixels counts: ReadPng clears it again for a
// file read back as opaque.
void WritePng(const kest_test::TempDir& dir, const char* name, int32_t w, int32_t h, bool alpha,
              std::vector<uint32_t> pixels)
{
    kp::PictureData p;
    p.width = w, p.height = h, p.alpha = alpha, p.pixels = std::move(pixels);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(p, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
}

// Clears the top byte for opaque files so that expected values can be written as plain colours. A
// file that wrongly came out with alpha keeps its top byte and so fails the comparison.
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
        // Feature word in hexadecimal, which picks the role: 0 is plain and 20000 is MMX.
        const char* features;
        const char* args;  // after "blend", before the files' and options
        // Chooses both the kind of destination file and its fill: black with alpha 0x40, or opaque
        // black.
        bool dstAlpha;
        const char* options;
        const char* line;
        bool fast;  // the slot has fast kernels, named after the line unless KEST_SIMD=off
        std::vector<uint32_t> out;
    };
    // The source is one white pixel on a row of three, so --at 1,0 may change only the middle one.
    // Mode 16 gives 254 there in the plain role and 253 in the MMX role, so a wrong role shows in
    // the pixels as well as in the line. At -1,0 the source lies wholly outside: the run still
    // succeeds and names the row copy, but nothing changes. Mode 13 likewise reports success and
    // leaves the row alone.
    const Case cases[] = {
        {"0", "16", false, " --at 1,0", "mode 16, opacity 255, at (1,0), opaque destination: slot layer16Full, role plain",
         true, {0, 0xFEFEFE, 0}},
        {"20000", "16", false, " --at 1,0", "mode 16, opacity 255, at (1,0), opaque destination: slot layer16Full, role MMX",
         true, {0, 0xFDFDFD, 0}},
        {"0", "21", true, " --opacity 128",
         "mode 21, opacity 128, at (0,0), destination with alpha: slot layer21AlphaFade, role plain", true,
         {0x40000000, 0x40000000, 0x40000000}},
        // Black under opaque white: 254 in the plain kernel; the MMX variant copies a lone opaque pixel.
        {"0", "2", false, "", "mode 2, opacity 255, at (0,0), opaque destination: slot blend2FullClear, role plain",
         true, {0xFEFEFE, 0, 0}},
        {"20000", "2", false, "", "mode 2, opacity 255, at (0,0), opaque destination: slot blend2FullClear, role MMX",
         true, {0xFFFFFF, 0, 0}},
        {"0", "0", false, " --at -1,0", "mode 0, opacity 255, at (-1,0), opaque destination: row copy", false, {0, 0, 0}},
        {"0", "13", false, "", "mode 13, opacity 255, at (0,0), opaque destination: mode 13 draws nothing", false,
         {0, 0, 0}},
    };
    // Each case runs with the fast kernels off and on. The expected pixels are the same for both,
    // so a fast kernel has to match the reference exactly; only the printed suffix differs.
    for (const Case& c : cases)
        for (const char* simd : {"off", "avx2"}) {
            // A new folder for each run, so that an out.png of an earlier run cannot be taken for
            // this one's.
            kest_test::TempDir dir;
            const std::string p = dir.str();
            WritePng(dir, "dst.png", 3, 1, c.dstAlpha, std::vector<uint32_t>(3, c.dstAlpha ? 0x40000000 : 0));
            WritePng(dir, "src.png", 1, 1, false, {0xFFFFFF});
            const ToolRun run = KesttoolWith(dir, c.features,
                                             std::string("blend ") + c.args + " " + p + "/dst.png " + p + "/src.png " +
                                                 p + "/out.png" + c.options,
                                             simd);
            ASSERT_EQ(run.status, 0) << run.err;
            // The suffix is expected only if the slot has fast kernels and they were not switched
            // off.
            const std::string suffix = c.fast && std::string(simd) != "off" ? FastSuffix() : "";
            EXPECT_EQ(run.out, std::string(c.line) + suffix + "\n");
            EXPECT_EQ(ReadPng(dir, "out.png"), c.out) << c.line << " (KEST_SIMD=" << simd << ")";
        }
}

// The scaled form through KestStretchBlendRect and the rotated form through the affine kernels.
TEST(KesttoolPixel, BlendScaledAndRotated)
{
    // Three colours that differ in every channel, so a swapped or repeated pixel shows at once.
    constexpr uint32_t s0 = 0x102030, s1 = 0xA0B0C0, s2 = 0x405060;
    struct Case {
        const char* features;
        // Width and height of the destination, then of the source.
        int32_t dw, dh, sw, sh;
        const char* options;
        const char* line;
        std::vector<uint32_t> out;
    };
    // Nearest doubles each source pixel from 2 to 4 wide, and a target rectangle with left and
    // right exchanged mirrors the row. The bilinear row takes the second colour at 0, 1/4, 3/4 and
    // 1: in red, from 0x10 to 0xA0, a quarter of 144 is 36, giving 0x34, and three quarters give
    // 0x7C. A target of the source's own size is not scaled at all and goes to the row copy.
    // Rotating by 180 reverses the row.
    const Case cases[] = {
        {"0", 4, 1, 2, 1, " --to 0,0,4,1",
         "mode 0, opacity 255, to (0,0,4,1) from (0,0,2,1), nearest, opaque destination: slot stretchNearest0FullClear, "
         "role plain",
         {s0, s0, s1, s1}},
        {"0", 4, 1, 2, 1, " --to 4,0,0,1",
         "mode 0, opacity 255, to (4,0,0,1) from (0,0,2,1), nearest, opaque destination: slot stretchNearest0FullClear, "
         "role plain",
         {s1, s1, s0, s0}},
        {"20000", 4, 1, 2, 1, " --to 0,0,4,1 --filter bilinear --whole-source",
         "mode 0, opacity 255, to (0,0,4,1) from (0,0,2,1), bilinear, whole source, opaque destination: slot "
         "stretchBilinear0Full, role MMX",
         {s0, 0x344454, 0x7C8C9C, s1}},
        {"0", 3, 1, 3, 1, " --to 0,0,3,1 --from 0,0,3,1",
         "mode 0, opacity 255, to (0,0,3,1) from (0,0,3,1), nearest, opaque destination: unscaled, row copy",
         {s0, s1, s2}},
        {"0", 3, 1, 3, 1, " --rotate 180",
         "mode 0, opacity 255, rotate 180, scale 1, nearest, opaque destination: slot affineNearest0FullClear, role plain",
         {s2, s1, s0}},
        {"20000", 6, 2, 3, 1, " --rotate 0 --scale 2",
         "mode 0, opacity 255, rotate 0, scale 2, nearest, opaque destination: slot affineNearest0FullClear, role MMX",
         {s0, s0, s1, s1, s2, s2, s0, s0, s1, s1, s2, s2}},
        // Bilinear samples need their right and lower neighbours: the last column and row stay.
        {"0", 3, 2, 3, 2, " --rotate 0 --filter bilinear",
         "mode 0, opacity 255, rotate 0, scale 1, bilinear, opaque destination: slot affineBilinear0Full, role plain",
         {s0, s1, 0, 0, 0, 0}},
        {"0", 3, 1, 3, 1, " --rotate 45", "mode 13, opacity 255, rotate 45, scale 1, nearest, opaque destination: mode 13 draws nothing",
         {0, 0, 0}},
    };
    for (const Case& c : cases) {
        kest_test::TempDir dir;
        const std::string p = dir.str();
        WritePng(dir, "dst.png", c.dw, c.dh, false, std::vector<uint32_t>(size_t(c.dw * c.dh), 0));
        std::vector<uint32_t> src;
        // Repeats the three colours along the pixels, so a source 2 wide holds s0 and s1, and both
        // rows of the 3x2 source are alike.
        for (int32_t i = 0; i < c.sw * c.sh; ++i) src.push_back(i % 3 == 0 ? s0 : i % 3 == 1 ? s1 : s2);
        WritePng(dir, "src.png", c.sw, c.sh, false, src);
        // Case has no field for the mode. It is taken from the expected line, so a case for a mode
        // other than 0 or 13 needs a change here.
        const std::string mode = std::string(c.line).rfind("mode 13", 0) == 0 ? "13" : "0";
        const ToolRun run = KesttoolWith(dir, c.features,
                                         "blend " + mode + " " + p + "/dst.png " + p + "/src.png " + p + "/out.png" +
                                             c.options,
                                         "avx2");
        ASSERT_EQ(run.status, 0) << run.err;
        // The stretch and affine rows have fast kernels.
        const bool fast = std::string(c.line).find(": slot ") != std::string::npos;
        EXPECT_EQ(run.out, std::string(c.line) + (fast ? FastSuffix() : "") + "\n");
        EXPECT_EQ(ReadPng(dir, "out.png"), c.out) << c.line;
    }
}

TEST(KesttoolPixel, BlurReportsBoxAreaAndPass)
{
    struct Case {
        bool alpha;
        // The reaches left, up, right and down, as distances from the pixel. The tool prints the
        // first two negated.
        const char* args;
        const char* line;
        std::vector<uint32_t> out;
    };
    // The area is (left + right + 1) * (up + down + 1), so 8 8 7 7 gives 16 * 16 = 256. Each
    // result is the rounded mean of the box pixels inside the picture: for 9, 0, 3 with one pixel
    // on either side, 9/2 gives 5, 12/3 gives 4 and 3/2 gives 2. With --rect only the last pixel
    // is written, yet its mean still reads the neighbour outside the rectangle. With alpha, colour
    // is weighted by it: clear white beside opaque red gives 80FF0000, with no white mixed in.
    const Case cases[] = {
        {false, "1 0 1 0", "box (-1,0,1,0), area 3, 16-bit opaque pass", {0x000005, 0x000004, 0x000002}},
        {true, "1 0 0 0", "box (-1,0,0,0), area 2, 16-bit alpha pass", {0x00000000, 0x80FF0000, 0xFFFF0000}},
        {false, "8 8 7 7", "box (-8,-8,7,7), area 256, 32-bit opaque pass", {0x000004, 0x000004, 0x000004}},
        {false, "1 0 1 0 --rect 2,0,3,1", "box (-1,0,1,0), area 3, 16-bit opaque pass", {0x000009, 0x000000, 0x000002}},
        {false, "2047 0 2047 0", "box (-2047,0,2047,0), area 4095, 32-bit opaque pass", {0x000004, 0x000004, 0x000004}},
        {false, "0 2047 0 2047", "box (0,-2047,0,2047), area 4095, 32-bit opaque pass", {0x000009, 0x000000, 0x000003}},
        {false, "2047 2047 2047 2047", "box (-2047,-2047,2047,2047), area 16769025, 32-bit opaque pass",
         {0x000004, 0x000004, 0x000004}},
        {false, "0 0 0 0", "box (0,0,0,0), area 1, refused, nothing blurred", {0x000009, 0x000000, 0x000003}},
    };
    for (const Case& c : cases) {
        kest_test::TempDir dir;
        const std::string p = dir.str();
        // The alpha row starts with a clear white pixel, whose colour must not leak into its
        // neighbour. The opaque row holds small values that make the rounding easy to follow.
        if (c.alpha) WritePng(dir, "in.png", 3, 1, true, {0x00FFFFFF, 0xFFFF0000, 0xFFFF0000});
        else WritePng(dir, "in.png", 3, 1, false, {0x000009, 0x000000, 0x000003});
        const ToolRun run = Kesttool(dir, "blur " + p + "/in.png " + p + "/out.png " + c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The stretch and affine rows have fast kernels.
        const bool fast = std::string(c.line).find(": slot ") != std::string::npos;
        EXPECT_EQ(run.out, std::string(c.line) + (fast ? FastSuffix() : "") + "\n");
        EXPECT_EQ(ReadPng(dir, "out.png"), c.out) << c.line;
    }
}

TEST(KesttoolPixel, KernelsListsEverySlotWithRoleAndImplementation)
{
    kest_test::TempDir dir;
    // With KEST_SIMD off, each slot looked up below must name the reference implementation,
    // whatever the processor.
    ToolRun plain = KesttoolWith(dir, "0", "kernels", "off");
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.rfind("features: 0x00000000\n", 0), 0u);
    size_t lines = 0;
    for (char ch : plain.out) lines += ch == '\n';
    // The features line plus one line for each slot, so adding or removing a slot means changing
    // this number.
    EXPECT_EQ(lines, 1u + 259u);
    // The newlines on both sides make the search match a whole line, so a longer name with the
    // same ending, or more text after the implementation, does not pass.
    EXPECT_NE(plain.out.find("\nlayer21Full: plain, reference\n"), std::string::npos);
    EXPECT_NE(plain.out.find("\nblurSlideOpaque32: plain, reference\n"), std::string::npos);
    EXPECT_NE(plain.out.find("\nblend2FullClear: plain, reference\n"), std::string::npos);
    EXPECT_NE(plain.out.find("\nmaskPaint8Xrgb: plain, reference\n"), std::string::npos);
    // With this word some slots move to MMX extensions while layer21Full stays at MMX, so the role
    // is settled for each slot and not once for the whole table.
    const ToolRun mmx = KesttoolWith(dir, "C20000", "kernels", "off");
    ASSERT_EQ(mmx.status, 0) << mmx.err;
    EXPECT_EQ(mmx.out.rfind("features: 0x00C20000\n", 0), 0u);
    EXPECT_NE(mmx.out.find("\nlayer21Full: MMX, reference\n"), std::string::npos);
    EXPECT_NE(mmx.out.find("\nblurSlideOpaque16: MMX extensions, reference\n"), std::string::npos);
    EXPECT_NE(mmx.out.find("\nmaskPaint6Xrgb: MMX extensions, reference\n"), std::string::npos);
    // The processor's best level: the fast rows behind the same roles; the filter decoder's fast
    // form is SSE2 at every level, the residual decoders have none.
    if (KestSimdBest() == KestSimdLevel::Scalar) return;
    // Reached only where fast kernels exist, since on a scalar processor the lines would again say
    // reference.
    const std::string best = KestSimdLevelName(KestSimdKernelLevel(KestSimdBest()));
    // No simd argument here, and the runs before have unset KEST_SIMD, so the tool picks the level
    // by itself.
    const ToolRun fast = KesttoolWith(dir, "C20000", "kernels");
    ASSERT_EQ(fast.status, 0) << fast.err;
    EXPECT_NE(fast.out.find("\nlayer21Full: MMX, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\nblurSlideOpaque16: MMX extensions, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\nblurSlideOpaque32: MMX extensions, " + best + "\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\ndecodeFilterRow: MMX, sse2\n"), std::string::npos);
    EXPECT_NE(fast.out.find("\ndecodeResidualsFirst: MMX extensions, reference\n"), std::string::npos);
}

TEST(KesttoolPixel, Failures)
{
    kest_test::TempDir dir;
    const std::string p = dir.str();
    // A readable picture for the file arguments, so the error has to come from the option or
    // number under test.
    WritePng(dir, "a.png", 2, 2, false, {0, 0, 0, 0});
    struct Case {
        std::string args, err;
        // The default lets the usage mistakes give only arguments and message; just the missing
        // file sets 1.
        int status = 2;  // a usage mistake; 1 for a failed run
    };
    // Several cases are wrong only in combination: --scale 2 works once --rotate is there, and
    // --to and --rotate each work alone but not together.
    const Case cases[] = {
        {"blend 32 " + p + "/a.png " + p + "/a.png " + p + "/o.png", "kesttool: the mode must be 0 to 31\n"},
        {"blend 16 " + p + "/a.png " + p + "/a.png " + p + "/o.png --opacity 300", "kesttool: the opacity must be 0 to 255\n"},
        {"blend 16 " + p + "/a.png " + p + "/a.png " + p + "/o.png --at 1", "kesttool: --at takes X,Y\n"},
        {"blend 16 " + p + "/none.png " + p + "/a.png " + p + "/o.png", "kesttool: cannot read " + p + "/none.png (no such file)\n", 1},
        {"blend 0 " + p + "/a.png " + p + "/a.png " + p + "/o.png --to 1,2", "kesttool: --to takes L,T,R,B\n"},
        {"blend 0 " + p + "/a.png " + p + "/a.png " + p + "/o.png --to 0,0,4,4 --filter cubic",
         "kesttool: --filter takes nearest or bilinear\n"},
        {"blend 0 " + p + "/a.png " + p + "/a.png " + p + "/o.png --scale 2", "kesttool: --scale needs --rotate\n"},
        {"blend 0 " + p + "/a.png " + p + "/a.png " + p + "/o.png --rotate 9 --scale 0",
         "kesttool: --scale takes a number above 0\n"},
        {"blend 0 " + p + "/a.png " + p + "/a.png " + p + "/o.png --rotate 9 --to 0,0,1,1",
         "kesttool: --to and --rotate exclude each other\n"},
        {"blur " + p + "/a.png " + p + "/o.png 1 x 1 1", "kesttool: the reaches must be numbers\n"},
        {"blur " + p + "/a.png " + p + "/o.png 1 1 1 1 --rect 1,2", "kesttool: --rect takes L,T,R,B\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kesttool(dir, c.args);
        EXPECT_EQ(run.status, c.status) << c.args;
        // The full error text is compared, so these messages must stay a single line, with no
        // usage text after them.
        EXPECT_EQ(run.err, c.err) << c.args;
    }
}

}  // namespace
