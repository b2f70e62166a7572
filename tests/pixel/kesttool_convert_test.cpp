// kesttool convert and kesttool rowcodec on pictures written by the platform's PNG encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"
#include "tools/common/scene_picture.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// The size is repeated as text in the rowcodec output pattern below, so both must change together.
constexpr int32_t kW = 45, kH = 23;

// Returns the path of the written file. Without alpha the top byte is cleared as well, so that
// pixels compared later as opaque cannot owe their 255 to the input.
std::string WritePicture(const kest_test::TempDir& dir, const std::string& name, bool alpha)
{
    kp::PictureData p;
    p.width = kW;
    p.height = kH;
    p.alpha = alpha;
    p.pixels = kest_tools::MakeScenePicture(kW, kH);
    if (!alpha)
        for (uint32_t& px : p.pixels) px &= 0x00FFFFFF;
    std::vector<uint8_t> png;
    EXPECT_TRUE(kp::EncodePng(p, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
    return (dir / name).string();
}

kp::PictureData ReadPicture(const std::string& path)
{
    const std::string bytes = kest_test::ReadFile(path);
    kp::PictureData p;
    // A failed decode is recorded but does not stop the caller, which gets whatever the picture
    // then holds; callers check the size before they index pixels.
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), p)) << path;
    return p;
}

uint32_t Ch(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

TEST(KesttoolConvert, OperationsWriteThirtyTwoBitPictures)
{
    kest_test::TempDir dir;
    const std::string in = WritePicture(dir, "in.png", true);
    // The expected pixels come from the generator, not from reading in.png back, so the check also
    // covers the encoding of the input. This relies on the generator giving the same picture each
    // time.
    const std::vector<uint32_t> source = kest_tools::MakeScenePicture(kW, kH);
    struct Case {
        const char* op;
        // Judges one pixel from its input and output, both with straight colours and alpha in the
        // top byte.
        std::function<bool(uint32_t in, uint32_t out)> holds;
    } cases[] = {
        {"grey", [](uint32_t i, uint32_t o) { return Ch(o, 0) == Ch(o, 8) && Ch(o, 8) == Ch(o, 16) && (o >> 24) == (i >> 24); }},
        {"gamma=1", [](uint32_t i, uint32_t o) { return i == o; }},
        {"gamma=1,255,0", [](uint32_t i, uint32_t o) { return (i >> 24) == 0 || (i ^ o) == 0x00FFFFFF; }},
        {"dither565", [](uint32_t i, uint32_t o) {
             // Five and six bits widened by bit replication; each channel within one level.
             return (o >> 24) == 255 && Ch(o, 16) >> 5 == (Ch(o, 16) & 7) && Ch(o, 8) >> 6 == (Ch(o, 8) & 3) &&
                    std::abs(int(Ch(o, 8)) - int(Ch(i, 8))) <= 8;
         }},
        {"dither555", [](uint32_t, uint32_t o) { return (o >> 24) == 255 && Ch(o, 8) >> 5 == (Ch(o, 8) & 7); }},
        {"dither8", [](uint32_t i, uint32_t o) {
             // Six levels per channel, 0 to 255 in steps of 51; dithering may move a channel to a
             // neighbouring level but no further.
             return (o >> 24) == 255 && Ch(o, 0) % 51 == 0 && std::abs(int(Ch(o, 16)) - int(Ch(i, 16))) <= 51;
         }},
        {"unpremultiply", [](uint32_t i, uint32_t o) {
             const uint32_t a = i >> 24;
             // Green 64 at alpha 128 becomes 64 * 255 / 128 = 127. A channel above its alpha would
             // pass 255 and is capped (200 at 128 gives 398), and alpha 0 gives 0, which also
             // avoids the division.
             return (o >> 24) == a && Ch(o, 8) == (a ? std::min<uint32_t>(255, Ch(i, 8) * 255 / a) : 0);
         }},
        {"24to32", [](uint32_t i, uint32_t o) { return o == (i | 0xFF000000); }},
    };
    for (const Case& c : cases) {
        // Each operation overwrites the same file, so the status is asserted before it is read;
        // otherwise the previous result could be checked.
        const std::string out = (dir / "out.png").string();
        const ToolRun r = Kesttool(dir, std::string("convert ") + c.op + " " + in + " " + out);
        ASSERT_EQ(r.status, 0) << c.op << ": " << r.err;
        const kp::PictureData p = ReadPicture(out);
        ASSERT_EQ(p.width, kW);
        ASSERT_EQ(p.height, kH);
        // The output carries an alpha channel even for the operations that make every pixel
        // opaque.
        EXPECT_TRUE(p.alpha) << c.op;
        for (size_t i = 0; i < source.size(); ++i)
            ASSERT_TRUE(c.holds(source[i], p.pixels[i])) << c.op << " at " << i << std::hex << " " << source[i]
                                                         << " -> " << p.pixels[i];
    }
    // A picture without alpha is opaque: gamma changes every pixel of it.
    const std::string opaque = WritePicture(dir, "opaque.png", false);
    ASSERT_EQ(Kesttool(dir, "convert gamma=1,255,0 " + opaque + " " + (dir / "inv.png").string()).status, 0);
    const kp::PictureData inv = ReadPicture((dir / "inv.png").string());
    // Pixels whose alpha was 0 in the scene are inverted here too, unlike in the gamma case above:
    // 0x00102030 comes out as 0xFFEFDFCF.
    for (size_t i = 0; i < source.size(); ++i) ASSERT_EQ(inv.pixels[i], (~source[i] & 0x00FFFFFF) | 0xFF000000);
}

TEST(KesttoolConvert, RefusesBadArguments)
{
    kest_test::TempDir dir;
    const std::string in = WritePicture(dir, "in.png", true), out = (dir / "out.png").string();
    // Exists but does not decode, which together with the missing file below covers both ways a
    // picture can be unreadable.
    kest_test::WriteFile(dir / "not.png", "not a picture");
    // Usage mistakes answer 2, a picture that cannot be read 1.
    const std::pair<std::string, int> refusals[] = {
        {"convert sepia " + in + " " + out, 2},
        {"convert gamma=0 " + in + " " + out, 2},
        {"convert gamma=2,1 " + in + " " + out, 2},
        {"convert gamma=x " + in + " " + out, 2},
        {"convert grey " + (dir / "not.png").string() + " " + out, 1},
        {"convert grey " + in, 2},
        {"rowcodec roundtrip " + (dir / "missing.png").string(), 1},
        {"rowcodec encode " + in, 2},
    };
    for (const auto& [args, status] : refusals) {
        const ToolRun r = Kesttool(dir, args);
        EXPECT_EQ(r.status, status) << args;
        // Searching backwards from position 0 can only match at the start, so this means that the
        // message begins with the prefix.
        EXPECT_EQ(r.err.rfind("kesttool: ", 0), 0u) << args << ": " << r.err;
        // One error line; a usage mistake shows the usage after it.
        const size_t lines = std::count(r.err.begin(), r.err.end(), '\n');
        // Status 1 therefore demands exactly one line, while status 2 passes with one line or with
        // the usage text.
        EXPECT_TRUE(lines == 1 || (status == 2 && r.err.find("\nusage:\n  kesttool ") != std::string::npos)) << args << ": " << r.err;
        // Starting at 1 steps over the leading prefix: a second one would mean the error was
        // reported twice. The usage text does not match, since it has no colon after the name.
        EXPECT_EQ(r.err.find("kesttool: ", 1), std::string::npos) << args << ": " << r.err;
    }
}

TEST(KesttoolRowcodec, RoundTripWithEveryKernelSet)
{
    kest_test::TempDir dir;
    const std::string in = WritePicture(dir, "in.png", true);
    const std::string decoded = (dir / "decoded.png").string();
    for (const char* word : {"0", "30000", "4a0000"}) {
        // The tool picks the feature word up from the environment. It is removed right after the
        // run, before the assertion that may leave the test, so that it cannot reach later tests.
        setenv("KEST_CPU_FEATURES", word, 1);
        const ToolRun r = Kesttool(dir, "rowcodec roundtrip " + in + " " + decoded);
        unsetenv("KEST_CPU_FEATURES");
        ASSERT_EQ(r.status, 0) << word << ": " << r.err;
        // regex_match must cover the whole output, so any extra line fails; the two byte counts
        // are left open.
        EXPECT_TRUE(std::regex_match(r.out, std::regex(R"(45x23: residual pools \d+ bytes, window-packed \d+, decoded identical\n)")))
            << r.out;
        // The tool's own "identical" is not enough: the written picture is compared with the scene
        // again, alpha included.
        EXPECT_EQ(ReadPicture(decoded).pixels, kest_tools::MakeScenePicture(kW, kH)) << word;
    }
}

}  // namespace
