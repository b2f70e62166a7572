// kesttool game number and game listframe end to end on a demo game folder: what they print
// for the digit strips and the select frame, and the pictures they write.
#include <filesystem>

#include "game_fixture.h"
#include "platform/present.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// A picture read back from a PNG, its pixels stored row by row, w to a row. Neither method checks
// bounds, so callers must keep coordinates inside the picture.
struct Capture {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    // The mask drops the top byte, so a pixel counts as lit only if one of its three low colour
    // bytes is non-zero.
    bool Lit(int32_t x, int32_t y) const { return (pixels[static_cast<size_t>(y) * w + x] & 0xFFFFFFu) != 0; }
    // Right and bottom are exclusive: LitIn(10, 10, 42, 24) covers columns 10 to 41 and rows 10 to
    // 23.
    int32_t LitIn(int32_t l, int32_t t, int32_t r, int32_t b) const {
        int32_t n = 0;
        for (int32_t y = t; y < b; ++y)
            for (int32_t x = l; x < r; ++x) n += Lit(x, y) ? 1 : 0;
        return n;
    }
};

Capture Read(const fs::path& png) {
    Capture c;
    EXPECT_TRUE(kp::ReadPng(png.string(), c.pixels, c.w, c.h)) << png;
    return c;
}

// Digit 0 is the units digit, so x falls as the index rises. With pitch 9,3 the units sit at 30,
// then 21 and 12, and the thousands at 12 - 9 - 3 = 0, giving an extent of 30 + 9 = 39. The
// centred case starts at (60 - 20) / 2 = 20, so its width is the whole 60 px box, not the extent.
TEST(KesttoolWidgets, NumberDigitsAndFrames) {
    kest_test::TempDir dir;
    MakeGameFolder(dir);
    const std::string game = GameDir(dir).string();
    const struct {
        std::string args;
        std::string printed;
        int32_t width;  // of the number's drawn area from (10, 10)
    } cases[] = {
        {"1234", "value 1234 digits 4 extent 32x12\ndigit 0 x 24\ndigit 1 x 16\ndigit 2 x 8\ndigit 3 x 0\n", 32},
        // Counted in from 5, one decimal place at a time; a gap after every three digits.
        {"5 --count-to 1235 --pitch 9,3 --size 100x12 --align left",
         "value 1235 digits 4 extent 39x12\ndigit 0 x 30\ndigit 1 x 21\ndigit 2 x 12\ndigit 3 x 0\n", 39},
        {"5000 --digits 3", "value 999 digits 3 extent 24x12\ndigit 0 x 16\ndigit 1 x 8\ndigit 2 x 0\n", 24},
        {"-9000 --min -50 --align centre --size 60x12 --picture pic/parts/memory/digit.pgx",
         "value -50 digits 2 extent 20x14\ndigit 0 x 30\ndigit 1 x 20\n", 60},
    };
    // Numbers the output files so that each case reads back its own picture.
    int n = 0;
    for (const auto& c : cases) {
        const fs::path png = dir / ("n" + std::to_string(n++) + ".png");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "game number '" + game + "' '" + png.string() + "' " + c.args);
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, c.printed) << c.args;
        const Capture shot = Read(png);
        // Row 24 is the exclusive bottom because the tallest digits here are 14 px and start at
        // row 10.
        EXPECT_GT(shot.LitIn(10, 10, 10 + c.width, 24), 10) << c.args;
        EXPECT_EQ(shot.LitIn(10 + c.width, 10, 200, 24), 0) << c.args << ": nothing beyond the number";
    }
    const kest_test::ToolRun bad = kest_test::Kesttool(dir, "game number '" + game + "' x.png 1 --picture pic/none.pgx");
    EXPECT_EQ(bad.status, 1);
    // The picture manager's own box comes first.
    EXPECT_NE(bad.err.find("kesttool: the digit picture does not open: pic/none.pgx\n"), std::string::npos) << bad.err;

    const fs::path frame = dir / "frame.png";
    const kest_test::ToolRun built =
        kest_test::Kesttool(dir, "game listframe '" + game + "' '" + frame.string() + "' pic/parts/frame/select.pgx 100x30");
    ASSERT_EQ(built.status, 0) << built.err;
    // The select border of 4 px on each side makes 100x30 into 108x38.
    EXPECT_EQ(built.out, "zoom 8,8,8,8 select 4,4,4,4 built 108x38\n");
    const Capture framePicture = Read(frame);
    EXPECT_EQ(framePicture.w, 108);
    EXPECT_EQ(framePicture.h, 38);

    const fs::path cursor = dir / "cursor.png";
    const kest_test::ToolRun border = kest_test::Kesttool(
        dir, "game listframe '" + game + "' '" + cursor.string() + "' pic/parts/frame/select.pgx 100x30 --cursor");
    ASSERT_EQ(border.status, 0) << border.err;
    EXPECT_EQ(border.out, "zoom 8,8,8,8 select 4,4,4,4 built 108x38\n");
    const Capture screen = Read(cursor);
    // The content starts at (100, 100), so the frame's first pixel is at 96 on both axes and its
    // last is at 96 + 108 - 1 = 203 and 96 + 38 - 1 = 133.
    EXPECT_TRUE(screen.Lit(96, 96)) << "the frame's outer corner, 4 px outside the content";
    EXPECT_TRUE(screen.Lit(203, 133));
    EXPECT_FALSE(screen.Lit(150, 115)) << "the centre is not drawn";
    EXPECT_FALSE(screen.Lit(95, 95));
}

}  // namespace
