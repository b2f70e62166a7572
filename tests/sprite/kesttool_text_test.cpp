// kesttool text render: a line with a ruby group drawn onto a grey frame, and its refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/picture_codec.h"
#include "support/support.h"

namespace {

using kest_test::Kesttool;

TEST(KesttoolText, DrawsInsideTheTextBoxOnly) {
    kest_test::TempDir dir;
    const std::string out = (dir / "text.png").string();
    const auto run = Kesttool(dir, "text render " + out + " --style s1 --width 300 '<漢字=かんじ>の読み'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, out + ": 8 characters, 1 lines\n");
    const std::string bytes = kest_test::ReadFile(out);
    kp::PictureData picture;
    ASSERT_TRUE(kp::DecodePng(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture));
    ASSERT_EQ(picture.width, 800);
    ASSERT_EQ(picture.height, 600);
    // The box: x 20 to 320; the ruby sits above the line's top edge and the style's edge
    // and blur reach a few pixels around the glyphs.
    const uint32_t grey = picture.pixels.back();
    EXPECT_EQ(grey & 0xFFFFFF, 0x808080u);
    int changedInside = 0, changedOutside = 0;
    for (int32_t y = 0; y < 600; ++y) {
        for (int32_t x = 0; x < 800; ++x) {
            const bool changed = picture.pixels[size_t(y) * 800 + size_t(x)] != grey;
            const bool inside = x >= 14 && x < 326 && y >= 4 && y < 60;
            (inside ? changedInside : changedOutside) += changed ? 1 : 0;
        }
    }
    EXPECT_GT(changedInside, 100);
    EXPECT_EQ(changedOutside, 0);
}

TEST(KesttoolText, RefusesBadInput) {
    kest_test::TempDir dir;
    const std::string out = (dir / "x.png").string();
    // Text the markup refuses fails the run (1); the rest are usage mistakes (2).
    const std::pair<std::string, int> refusals[] = {{"render " + out + " 'a<b'", 1},
                                                    {"render " + out + " --style s9 a", 2},
                                                    {"render " + out + " --width 0 a", 2},
                                                    {"render " + out, 2},
                                                    {"draw x a", 2}};
    for (const auto& [args, status] : refusals) {
        const auto run = Kesttool(dir, "text " + args);
        EXPECT_EQ(run.status, status) << args;
        EXPECT_NE(run.err.find("kesttool: "), std::string::npos) << args << ": " << run.err;
    }
}

}  // namespace
