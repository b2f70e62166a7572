// kesttool game textwin end to end on a folder made by kesttool demo (with its glyph files):
// the style, line count and fit it prints, and the frame it writes (plate, window, raise).
#include <filesystem>

#include "game_fixture.h"
#include "platform/present.h"
#include "tools/common/demo_textwin.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(KesttoolGame, TextWindowFrames) {
    kest_test::TempDir dir;
    const std::string game = GameDir(dir).string();
    ASSERT_EQ(kest_test::Kesttool(dir, "demo '" + game + "'").status, 0);
    fs::create_directories(GameDir(dir) / "module");
    for (const char* m : {"loader.dll", "secure.dll"}) {
        fs::copy_file(fs::path(KEST_GAME_BUILD_DIR) / "module" / m, GameDir(dir) / "module" / m);
    }
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "あ";
    const struct {
        std::string args;
        std::string printed;  // after "<out.png>: "
        bool plate;
        bool raised;
    } cases[] = {
        {"--name ヌエリ '「こんにちは▼」'", "style 2, 1 lines, fits yes", true, false},
        {"--name ガルデ --alpha 0 '「二行目が\\nある」'", "style 8, 2 lines, fits yes", true, false},
        {"--true-name ミラド --frametype 1 --person 4 --alpha -1 --fix '" + longText + "'", "style 5, 4 lines, fits no",
         false, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        const fs::path png = dir / ("tw" + std::to_string(n++) + ".png");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "game textwin '" + game + "' '" + png.string() + "' " + c.args);
        ASSERT_EQ(run.status, 0) << c.args << "\n" << run.err;
        EXPECT_EQ(run.out, png.string() + ": " + c.printed + "\n");
        std::vector<uint32_t> frame;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(kp::ReadPng(png.string(), frame, w, h));
        ASSERT_EQ(w, 800);
        auto lit = [&](int32_t x, int32_t y) { return (frame[y * 800 + x] & 0xFFFFFFu) != 0; };
        EXPECT_FALSE(lit(400, 100)) << "over black";
        EXPECT_EQ(lit(kDemoNameWinPos.right - 10, kDemoNameWinPos.top + 4), c.plate) << c.args;
        // The window's bottom rows move up 14 px with the fixed toolbar.
        EXPECT_EQ(lit(kDemoTextWinPos.left + 10, kDemoTextWinPos.bottom - 6), !c.raised) << c.args;
        EXPECT_TRUE(lit(kDemoTextWinPos.left + 10, kDemoTextWinPos.bottom - 20)) << c.args;
    }

    const kest_test::ToolRun bad = kest_test::Kesttool(dir, "game textwin '" + game + "' x.png --frametype 2 text");
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, "kesttool: bad value for --frametype: 2\n");
}

}  // namespace
