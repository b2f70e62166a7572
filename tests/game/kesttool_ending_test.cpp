// kesttool game namecheck, nameq and fin end to end: the boxes and outcome of the name dialog's
// OK, the open query drawn with its buttons, and the fin sequence's frames with its flakes.
#include <filesystem>
#include <sstream>

#include "game_fixture.h"
#include "platform/present.h"
#include "tools/common/demo_common.h"
#include "tools/common/demo_ending.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Fills the test's demo folder and returns its path, ready to be quoted into a command line.
std::string GameFolder(const kest_test::TempDir& dir) {
    const std::string game = GameDir(dir).string();
    MakeToolDemoFolder(dir);
    return game;
}

// The name check needs no game folder: each case is just a family and a given name. A family name
// of four characters is cut to three (山田太郎 to 山田太) and the dialog stays open, while a half-width
// or barred name is refused and leaves both fields empty.
TEST(KesttoolEnding, NameCheckPrintsTheBoxesAndTheOutcome) {
    kest_test::TempDir dir;
    const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"山田 太郎", "accepted\nfamily 山田\ngiven 太郎\n"},
        {"山田太郎 一郎", "box 制限文字数を超えています: 姓は3文字以内で入力してください\nopen\nfamily 山田太\ngiven 一郎\n"},
        {"山田 ab", "box 半角文字が含まれています: 名前は全角文字で入力してください\nrefused\nfamily \ngiven \n"},
        {"山田 ヌエリ", "box 使用できない名前です: この名前は使用できません\nrefused\nfamily \ngiven \n"},
    };
    for (const auto& c : cases) {
        // The arguments go in unquoted, so the space splits them into two names.
        const kest_test::ToolRun run = kest_test::Kesttool(dir, std::string("game namecheck ") + c.args);
        // A refused name still exits with 0; the outcome is told only by the printed text.
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, c.out) << c.args;
    }
}

TEST(KesttoolEnding, NameQueryAndFinFrames) {
    kest_test::TempDir dir;
    const std::string game = GameFolder(dir);
    const fs::path png = dir / "q.png";
    kest_test::ToolRun run = kest_test::Kesttool(dir, "game nameq '" + game + "' '" + png.string() + "' 'Keep?'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    int32_t w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(run.out.c_str(), "window %dx%d at %d,%d", &w, &h, &x, &y), 4) << run.out;
    EXPECT_EQ(w, kDemoCmnYesNoW);
    EXPECT_EQ(x, (800 - w) / 2);
    // Button places are printed in screen coordinates, the window's left plus the button's own
    // offset. The comma ends the number, so that 21 cannot match 210.
    EXPECT_NE(run.out.find("button 1 parts 8 at " + std::to_string(x + kDemoCmnYesNoYes.left) + ","), std::string::npos)
        << run.out;
    std::vector<uint32_t> frame;
    int32_t fw = 0, fh = 0;
    ASSERT_TRUE(kp::ReadPng(png.string(), frame, fw, fh));
    // Five pixels in from the window's top left corner; the mask drops the alpha byte.
    EXPECT_NE(frame[(y + 5) * 800 + x + 5] & 0xFFFFFF, 0u) << "the window is drawn";

    const fs::path out = dir / "fin";
    run = kest_test::Kesttool(dir, "game fin '" + game + "' '" + out.string() + "' --seed 7 --at 0,8000");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 10);
    EXPECT_NE(run.out.find("flake 4 x "), std::string::npos);
    ASSERT_TRUE(kp::ReadPng((out / "fin-8000.png").string(), frame, fw, fh));
    // The sky's colour depends on the row alone, here row 20.
    EXPECT_EQ(frame[20 * 800 + 20] & 0xFFFFFF, KestDemoFinSkyAt(20) & 0xFFFFFF) << "the closing picture's sky";
    // The same seed draws the same frames.
    const kest_test::ToolRun again = kest_test::Kesttool(dir, "game fin '" + game + "' '" + (dir / "fin2").string() +
                                                                  "' --seed 7 --at 0,8000");
    // Compares the printed lines, not the pictures; the two runs write to different folders, so
    // the output must not name them.
    EXPECT_EQ(again.out, run.out);
}

}  // namespace
