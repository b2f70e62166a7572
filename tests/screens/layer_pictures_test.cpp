// The game's other layered pictures remade from their PNG without their description: the check
// and the screen that reads them name each layer the screen reads, as they name the title's.
#include <filesystem>

#include "tests/game/game_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Each picture is shown by the kesttool command that builds its screen, which logs as the game
// does; the log's prefix is the reading screen's.
TEST(LayerPictures, APictureMadeWithoutItsDescriptionIsNamedByTheCheckAndTheLog) {
    struct Case {
        const char* picture;  // under data/
        const char* show;     // the command, in the game folder
        const char* screen;
        std::vector<const char*> layers;
    };
    const Case cases[] = {
        {"pic/parts/frame/textframe.pgx", "game textwin . out.png \"a\"", "AvgTextWindow",
         {"%name 0", "%namewin_pos 0", "%text 0", "%textwin_pos 0"}},
        {"pic/parts/toolbar/toolbar.pgx", "game toolbar . out.png", "AvgToolBar",
         {"%bar 0, 1", "%f_btn 0-12", "%volume 0", "%auto_win 0", "%his_btn 0-3"}},
        {"pic/parts/common/cmn_window_yesno.pgx", "game dialog . out.png --yesno \"a\"", "AvgCommonDialog",
         {"%text 0", "%yes 0", "%no 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        kest_test::TempDir dir;
        MakeToolDemoFolder(dir);
        const fs::path game = GameDir(dir);
        const std::string inGame = "cd '" + game.string() + "' &&";
        const std::string file = std::string("data/") + c.picture;
        ASSERT_TRUE(RemakeWithoutDescription(dir, file));

        const kest_test::ToolRun check = kest_test::Kesttool(dir, "scenario check .", inGame);
        EXPECT_EQ(check.status, 1) << check.out;
        fs::remove(game / "log_system.txt");
        // Its status is not asked: the text window without "%text" also shows the text sprite's
        // error box (no width), which makes the command fail.
        kest_test::Kesttool(dir, c.show, inGame);
        const std::string log = kest_test::ReadFile(game / "log_system.txt");
        for (const char* layer : c.layers) {
            const std::string line = std::string("picture \"") + c.picture + "\": the description lacks layer " + layer + " (";
            EXPECT_EQ(Occurrences(check.out, "\nother: " + line), 1u) << check.out;
            EXPECT_EQ(Occurrences(log, std::string(c.screen) + ": " + line), 1u) << log;
        }
    }
}

}  // namespace
