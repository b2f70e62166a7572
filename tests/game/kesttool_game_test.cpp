// kesttool game textwin end to end on a folder made by kesttool demo (with its glyph files):
// the style, line count and fit it prints, and the frame it writes (plate, window, raise).
#include <filesystem>

#include "game_fixture.h"
#include "platform/present.h"
#include "tools/common/demo_textwin.h"
#include "tools/common/demo_toolbar.h"

#include <cstdio>
#include <sstream>

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(KesttoolGame, TextWindowFrames) {
    kest_test::TempDir dir;
    const std::string game = GameDir(dir).string();
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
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
    EXPECT_EQ(bad.status, 2);  // a usage mistake
    EXPECT_EQ(bad.err, "kesttool: bad value for --frametype: 2\n");
}

// kesttool game menu, dialog and toolbar: the layouts they print against the demo's pictures,
// and a frame written for each.
TEST(KesttoolGame, MenuDialogAndToolbarLayouts) {
    kest_test::TempDir dir;
    const std::string game = GameDir(dir).string();
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    const std::string png = (dir / "out.png").string();
    auto run = [&](const std::string& args) {
        const kest_test::ToolRun r = kest_test::Kesttool(dir, "game " + args.substr(0, args.find(' ')) + " '" + game + "' '" + png +
                                                               "' " + args.substr(args.find(' ') + 1));
        EXPECT_EQ(r.status, 0) << args << "\n" << r.err;
        EXPECT_TRUE(fs::exists(png)) << args;
        fs::remove(png);
        return r.out;
    };

    // The menu above the bottom bar: its bottom edge on the bar's top, items at the frame's
    // "%text" left, one below the other.
    std::istringstream menu(run("menu --at-bar 'タイトルへ戻る' 'ゲーム設定' '閉じる'"));
    std::string line;
    std::getline(menu, line);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "window cmn_window.pgx %dx%d at %d,%d", &w, &h, &x, &y), 4) << line;
    EXPECT_EQ(x, kDemoBarBottom.left);
    EXPECT_EQ(y + h, kDemoBarBottom.top);
    int items = 0, lastBottom = y + 16;
    while (std::getline(menu, line)) {
        int id = 0, ix = 0, iy = 0, iw = 0, ih = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "item %d %d,%d %dx%d", &id, &ix, &iy, &iw, &ih), 5) << line;
        EXPECT_EQ(id, items++);
        EXPECT_EQ(ix, x + 20);
        EXPECT_EQ(iy, lastBottom);
        lastBottom = iy + ih;
    }
    EXPECT_EQ(items, 3);

    // The message box centred on (400, 260); the question centred in 800 x 600.
    line = run("dialog 'クイックセーブしました'");
    ASSERT_EQ(std::sscanf(line.c_str(), "window cmn_window.pgx %dx%d at %d,%d", &w, &h, &x, &y), 4) << line;
    EXPECT_EQ(x, 400 - w / 2);
    EXPECT_EQ(y, 260 - h / 2);
    std::istringstream yesno(run("dialog --yesno 'タイトルに戻ります。よろしいですか？'"));
    std::getline(yesno, line);
    ASSERT_EQ(std::sscanf(line.c_str(), "window cmn_window_yesno.pgx %dx%d at %d,%d", &w, &h, &x, &y), 4) << line;
    EXPECT_EQ(x, (800 - w) / 2);
    EXPECT_EQ(y, (600 - h) / 2);
    std::getline(yesno, line);
    const std::string expected = "yes " + std::to_string(x + 60 + w - 320) + "," + std::to_string(y + 94 + h - 140) + " no " +
                                 std::to_string(x + 170 + w - 320) + "," + std::to_string(y + 94 + h - 140);
    EXPECT_EQ(line, expected);

    // The toolbar at the top and at the bottom: its places and the buttons on it.
    for (const char* position : {"bottom", "up"}) {
        std::istringstream bar(run(std::string("toolbar --position ") + position + " --focus 3"));
        std::getline(bar, line);
        const bool top = std::string(position) == "up";
        EXPECT_EQ(line, top ? "shown 0,0 hidden 0,-64" : "shown 0,536 hidden 0,600");
        for (int n = 0; n < 13; ++n) {
            std::getline(bar, line);
            const KestDemoRect r = KestDemoToolButton(n);
            const int by = r.top - kDemoBarBottom.top + (top ? 0 : kDemoBarBottom.top);
            EXPECT_EQ(line, "button " + std::to_string(n) + " " + std::to_string(r.left) + "," + std::to_string(by) + " 40x40");
        }
    }
}

}  // namespace
