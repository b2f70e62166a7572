// kesttool draw stretch / draw quad on small PNG pictures written by the engine's own encoder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bg_fixture.h"
#include "platform/picture_codec.h"
#include "render/bg.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;
using kest_test::ToolRun;

// Pixels go row by row as 0xRRGGBB values, w * h of them. A failed ASSERT_TRUE leaves only this
// helper, not the calling test, which then runs on without the file.
void WritePicture(const kest_test::TempDir& dir, const std::string& name, int32_t w, int32_t h,
                  std::vector<uint32_t> pixels)
{
    kp::PictureData picture;
    picture.width = w;
    picture.height = h;
    picture.pixels = std::move(pixels);
    std::vector<uint8_t> png;
    ASSERT_TRUE(kp::EncodePng(picture, png));
    kest_test::WriteFile(dir / name, std::string(png.begin(), png.end()));
}

// Uses EXPECT_TRUE because the ASSERT macros need a function returning void. After a failed decode
// the caller still gets a picture, so tests that index its pixels check the count first.
kp::PictureData ReadPicture(const kest_test::TempDir& dir, const std::string& name)
{
    const std::string bytes = kest_test::ReadFile(dir / name);
    kp::PictureData picture;
    EXPECT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture));
    return picture;
}

TEST(KesttoolDraw, StretchWritesTheBilinearPixels)
{
    kest_test::TempDir dir;
    // One black and one white pixel. At width 4 the row is 126, 255, 255, 255. The added opacity
    // of 128 roughly halves it to 62, 126, 126, 126, each one below the product shifted down by 8
    // (63 and 127).
    WritePicture(dir, "in.png", 2, 1, {0x00000000, 0x00FFFFFF});
    const std::string p = dir.str();
    ASSERT_EQ(Kesttool(dir, "draw stretch " + p + "/in.png " + p + "/out.png 4 1").status, 0);
    const kp::PictureData out = ReadPicture(dir, "out.png");
    EXPECT_FALSE(out.alpha);
    EXPECT_EQ(out.pixels, (std::vector<uint32_t>{0x007E7E7E, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}));
    ASSERT_EQ(Kesttool(dir, "draw stretch " + p + "/in.png " + p + "/half.png 4 1 128").status, 0);
    EXPECT_EQ(ReadPicture(dir, "half.png").pixels,
              (std::vector<uint32_t>{0x003E3E3E, 0x007E7E7E, 0x007E7E7E, 0x007E7E7E}));
}

TEST(KesttoolDraw, QuadMatchesTheEngine)
{
    kest_test::TempDir dir;
    const std::vector<uint32_t> pixels = {0x00102030, 0x00405060, 0x00708090, 0x00A0B0C0, 0x00D0E0F0, 0x00123456};
    WritePicture(dir, "in.png", 3, 2, pixels);
    const std::string p = dir.str();
    // The numbers are the canvas size, 9 by 8, then four corners in the order top left, top right,
    // bottom left, bottom right. They must stay equal to the size given to MakeBg and to the
    // points in d below.
    ASSERT_EQ(Kesttool(dir, "draw quad " + p + "/in.png " + p + "/out.png 9 8 1 0 8 2 0 6 7 7").status, 0);
    const kp::PictureData out = ReadPicture(dir, "out.png");

    auto src = kest_bg_test::MakeBg(3, 2, false);
    for (size_t i = 0; i < pixels.size(); ++i) src->GetBits()[i] = pixels[i];
    auto canvas = kest_bg_test::MakeBg(9, 8, false);
    // Source corners in the same order as d. They lie on the outer edges, so the right one is 3
    // and the lower one 2 for a 3x2 picture.
    const POINT s[4] = {{0, 0}, {3, 0}, {0, 2}, {3, 2}};
    const POINT d[4] = {{1, 0}, {8, 2}, {0, 6}, {7, 7}};
    canvas->BltQuad(src.get(), s, d, 255, nullptr, 0, 0);
    ASSERT_EQ(out.pixels.size(), 72u);
    for (int32_t i = 0; i < 72; ++i) EXPECT_EQ(out.pixels[size_t(i)], canvas->GetBits()[i] & 0xFFFFFF) << i;
    // Without this the comparison above would also pass if tool and engine both drew nothing.
    EXPECT_NE(out.pixels, std::vector<uint32_t>(72, 0));
}

TEST(KesttoolDraw, Failures)
{
    kest_test::TempDir dir;
    WritePicture(dir, "in.png", 2, 2, {1, 2, 3, 4});
    kest_test::WriteFile(dir / "bad.png", "not a picture");
    // Both strings end in a space, so the numbers can follow directly. The cases that build
    // another path from dir.str() add their own.
    const std::string in = dir.str() + "/in.png ", out = dir.str() + "/out.png ";
    // Usage mistakes answer 2, pictures that cannot be read 1.
    const std::pair<std::string, int> failures[] = {
        {"draw stretch " + in + out + "0 4", 2},
        {"draw stretch " + in + out + "4 99999", 2},
        {"draw stretch " + in + out + "4 4 256", 2},
        {"draw stretch " + in + out + "4 x", 2},
        {"draw stretch " + dir.str() + "/missing.png " + out + "4 4", 1},
        {"draw stretch " + dir.str() + "/bad.png " + out + "4 4", 1},
        {"draw quad " + in + out + "4 4 0 0 4 0 0 4 4 y", 2},
        {"draw quad " + in + out + "4 4 0 0 4 0 0 4 4", 2},
        {"draw spin " + in + out + "4 4", 2},
    };
    for (const auto& [args, status] : failures) {
        const ToolRun r = Kesttool(dir, args);
        EXPECT_EQ(r.status, status) << args;
        ASSERT_FALSE(r.err.empty()) << args;
        // One error line; a usage mistake's usage follows it.
        EXPECT_EQ(r.err.rfind("kesttool: ", 0), 0u) << args << ": " << r.err;
        // If the message has no newline, find gives npos and adding 1 wraps to 0. The whole
        // message is then taken as the rest, and as it starts with "kesttool: " the next check
        // fails.
        const std::string after = r.err.substr(r.err.find('\n') + 1);
        EXPECT_TRUE(after.empty() || after.rfind("usage:\n  kesttool ", 0) == 0) << args << ": " << r.err;
    }
}

}  // namespace
