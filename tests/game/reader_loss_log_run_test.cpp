// What the table reader makes of a row before the game reads it is written in "log_system.txt"
// with the row, in the check's words, and the cures the check gives show the text as written on
// the real page: a text typed as a number ("007" shows 7; "\007" shows 007), a define's
// replacement typed so, cells past the header, two menu entries with one id, a comma after a
// closing quote. Run through `kesttool scenario play --game` on the demo game.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(ReaderLossLogRun, TheGameLogsWhatTheReaderLosesAndTheCuresShowTheTextAsWritten) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    ASSERT_TRUE(AddTestChapter(dir,
                               "%line%,%seq%,%name%,%text%\n"
                               "1,@zz_start,,\n"
                               "2,,,007\n"
                               "3,,,\\007\n"
                               "4,,,値段<!zz_price>円\n"
                               "5,,,値段<!zz_kept>円\n"
                               "6,,蓮,「ああ, 今日は風が強いな」\n"
                               "7,$menu_begin,,\n"
                               "↓,\"$menu_item 1,公園,zz_end\",,\n"
                               "↓,\"$menu_item 1,川辺,zz_end\",,\n"
                               "↓,\"$menu_item 3,\"\"駅, 東口\"\",zz_end\",,\n"
                               "↓,$menu_end,,\n"
                               "8,*zz_end,,\n"
                               "9,,,おわり\n"));
    const std::string define = kest_test::ReadFile(scenario / "_define.csv");
    const int defineRow = static_cast<int>(Occurrences(define, "\r\n"));
    kest_test::WriteFile(scenario / "_define.csv", define + "zz_price,1.50\r\nzz_kept,\\1.50\r\n");
    const kest_test::ToolRun run = PlayGame(dir, "--auto --answers 1 --label zz_start");
    EXPECT_NE(run.out.find("おわり"), std::string::npos) << run.out << run.err;
    // The page shows the number's text; the cure shows the text as written.
    // A page's line: "page <n> <label>:<line> <ms> ms -> <answer> [<name>] [<text>]".
    const auto shown = [&](const std::string& at) {
        const size_t start = run.out.find(" " + at + " ");
        const size_t names = run.out.find(" [", start);
        if (start == std::string::npos || names == std::string::npos) return std::string("(no page)");
        return run.out.substr(names + 1, run.out.find('\n', names) - names - 1);
    };
    EXPECT_EQ(shown("zz_start:2"), "[] [7]") << run.out;
    EXPECT_EQ(shown("zz_start:3"), "[] [007]") << run.out;
    EXPECT_EQ(shown("zz_start:4"), "[] [値段1.500000円]") << run.out;
    EXPECT_EQ(shown("zz_start:5"), "[] [値段1.50円]") << run.out;
    EXPECT_EQ(shown("zz_start:6"), "[蓮] [「ああ]") << run.out;

    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    const std::string lines[] = {
             "zz(2): the %text% cell 007 is read as the number 7: the page shows \"7\"; write \\007 to show 007 (a "
             "backslash shows the character after it as it is, and makes the cell a text)\n",
             "scenario/_define.csv(" + std::to_string(defineRow) +
                 "): the %replace% cell of <!zz_price> 1.50 is read as the number 1.500000: a text with the mark shows "
                 "\"1.500000\"; write \\1.50 to show 1.50 (a backslash shows the character after it as it is, and makes "
                 "the cell a text)\n",
             "zz(6): the row has 5 cells where the header has 4 columns: \" 今日は風が強いな」\" (a blank at its start) past "
             "the %text% cell is read by nothing (an unquoted comma in the %text% cell's text ends the cell there); write that cell in "
             "double quotes: \"「ああ, 今日は風が強いな」\"\n",
             "zz(9): $menu_item: the id 1 is given twice in one menu (rows 8 and 9): the menu shows the later entry in "
             "both places and both go to its label; give each entry an id of its own\n",
             "zz(10): $menu_item: a comma right after the closing quote of \"駅, 東口\" makes an empty parameter, so the "
             "row reads \"3\", \"駅, 東口\", \"\", \"zz_end\" and every parameter after it moves one place on; put a blank "
             "in place of that comma\n"};
    for (const std::string& line : lines) {
        EXPECT_EQ(Occurrences(log, line), 1u) << line << log;
    }
    // The cures are no loss.
    EXPECT_EQ(log.find("zz(3):"), std::string::npos) << log;
    EXPECT_EQ(log.find("<!zz_kept>"), std::string::npos) << log;
}

}  // namespace
