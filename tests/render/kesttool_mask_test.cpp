// kesttool mask and effect, run as a developer would, on small generated pictures.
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

// Marks the picture as having alpha, so the top byte of each pixel is stored and the tests can
// follow it through the kernels. Needs w * h pixels in row order.
void WritePng(const kest_test::TempDir& dir, const char* name, int32_t w, int32_t h, std::vector<uint32_t> pixels)
{
    kp::PictureData p;
    p.width = w, p.height = h, p.alpha = true, p.pixels = std::move(pixels);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(p, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
}

// Returns the whole picture and not just its pixels, because the effect test also looks at the
// alpha flag. A failed decode is recorded and the test goes on.
kp::PictureData ReadPng(const kest_test::TempDir& dir, const char* name)
{
    const std::string bytes = kest_test::ReadFile(dir / name);
    kp::PictureData p;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p));
    return p;
}

// Coverage pixels: white is full coverage and black none.
constexpr uint32_t kWhite = 0xFFFFFFFFu, kBlack = 0xFF000000u;

TEST(KesttoolMask, PaintAndRuleMixSayWhichKernelsRan)
{
    kest_test::TempDir dir;
    const std::string p = dir.path().string();
    // The two pixels have different alpha, 0x80 and 0xC0. With the coverage below, the first is
    // painted and the second must come through untouched, alpha included.
    WritePng(dir, "dst.png", 2, 1, {0x80336699u, 0xC0102030u});
    WritePng(dir, "cov.png", 2, 1, {kWhite, kBlack});
    WritePng(dir, "first.png", 2, 1, {0xFF112233u, 0xFF112233u});
    WritePng(dir, "second.png", 2, 1, {0x80445566u, 0x80445566u});
    // The paints and the mixes have fast kernels: the best this processor has.
    const std::string fast = KestSimdBest() == KestSimdLevel::Scalar ? "reference"
                                                                    : KestSimdLevelName(KestSimdKernelLevel(KestSimdBest()));
    struct Case {
        const char* features;
        std::string args;
        // The whole standard output expected: one line for each kernel used, so two for rulemix,
        // which first builds a weight table.
        std::string lines;
        std::vector<uint32_t> out;  // empty: not checked
    };
    // The feature word is hexadecimal: 0 gives the plain role, 20000 MMX and C20000 MMX
    // extensions. The options pick the kernel: --levels 65 gives maskPaint6 where leaving it out
    // gives maskPaint8, and --dest keep gives the Keep form. There the white coverage pixel turns
    // from 80336699 into 80F0E0D0, taking the colour and keeping its alpha. In the rule mix with
    // checked pixels, white coverage shows the first picture and black the second.
    const Case cases[] = {
        {"0", "paint " + p + "/dst.png " + p + "/cov.png " + p + "/out.png --colour F0E0D0 --levels 65 --dest keep",
         "maskPaint6Keep: plain, " + fast + "\n", {0x80F0E0D0u, 0xC0102030u}},
        {"C20000", "paint " + p + "/dst.png " + p + "/cov.png " + p + "/out.png --colour F0E0D0 --levels 65",
         "maskPaint6Xrgb: MMX extensions, " + fast + "\n", {}},
        {"0", "paint " + p + "/dst.png " + p + "/cov.png " + p + "/out.png --colour F0E0D0 --opacity 0 --dest argb",
         "maskPaint8OpaArgb: plain, " + fast + "\n", {0x80336699u, 0xC0102030u}},
        {"0",
         "rulemix " + p + "/first.png " + p + "/second.png " + p + "/cov.png " + p +
             "/out.png --end 100 --width 10 --four --clip 200,50",
         "ruleWeightTableSecondA: plain, reference\nruleMixRows4Clip: plain, " + fast + "\n",
         {0xFF112233u, 0x80445566u}},
        {"20000",
         "rulemix " + p + "/first.png " + p + "/second.png " + p + "/cov.png " + p + "/out.png --end 100 --width 10",
         "ruleWeightTable: MMX, reference\nruleMixRows: MMX, " + fast + "\n", {}},
    };
    for (const Case& c : cases) {
        // Asks for avx2 although the expected name is that of the processor's best kernels, so on
        // a lesser processor the request has to settle for what is there.
        const ToolRun run = KesttoolWith(dir, c.features, "mask " + c.args, "avx2");
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.lines);
        if (!c.out.empty()) {
            EXPECT_EQ(ReadPng(dir, "out.png").pixels, c.out) << c.lines;
        }
    }
    // Runs above succeed without --levels and without --dest, so the option missed here is
    // --colour.
    const ToolRun missing = Kesttool(dir, "mask paint " + p + "/dst.png " + p + "/cov.png " + p + "/out.png");
    EXPECT_EQ(missing.status, 2);  // a required option missing: a usage mistake
    EXPECT_NE(missing.err.find("kesttool: "), std::string::npos);
}

TEST(KesttoolEffect, PrintsSizeAndSourcePosition)
{
    kest_test::TempDir dir;
    const std::string p = dir.path().string();
    // A single opaque pixel in the middle of a clear 3x3 picture.
    WritePng(dir, "in.png", 3, 3, {0, 0, 0, 0, 0xFFFFFFFFu, 0, 0, 0, 0});
    struct Case {
        std::string options;
        const char* line;
    };
    // The sizes can be followed by hand. In the second case the edge adds 2 on every side, making
    // 7x7, and the shadow moved 3 right and 2 up makes 10x9, with the source at (2, 2 + 2). In the
    // third, a shadow 1 left and 1 down makes 4x4 and moves the source 1 to the right.
    const Case cases[] = {
        {"", "size 3x3, source at (0,0)\n"},
        {" --edge 1,2,000000FF --shadow 1,3,-2,00000080", "size 10x9, source at (2,4)\n"},
        {" --body 2,FF0000FF,0000FFFF --shadow 2,-1,1,00000080,00000040", "size 4x4, source at (1,0)\n"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Kesttool(dir, "effect " + p + "/in.png " + p + "/out.png" + c.options);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.line);
        const kp::PictureData out = ReadPng(dir, "out.png");
        EXPECT_TRUE(out.alpha);
    }
    // The same option with 1,2 is accepted above, so it is the value 3 that is refused here and
    // not the form.
    const ToolRun bad = Kesttool(dir, "effect " + p + "/in.png " + p + "/out.png --edge 3,2,000000FF");
    EXPECT_EQ(bad.status, 2);  // a usage mistake
}

}  // namespace
