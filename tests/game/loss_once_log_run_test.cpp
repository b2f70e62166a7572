// A counted loop passes the same rows again and again: each line of what its rows lose (a page
// cell, an effect line's number or name, a sound that does not play, a word's parameter, a menu
// item's id) and each box the game shows is in "log_system.txt" once for the run, with its row.
// Run through `kesttool scenario play --game` on the demo game.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(LossOnceLogRun, ALoopLogsEachLossAndBoxOnceWithItsRow) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    ASSERT_TRUE(AddTestChapter(
        dir,
        "%line%,%seq%,%bg%,%ov%,%effect%,%text%\n"
        "1,@zz_start,,,,\n"
        "2,\"$fadd %zz_n,1\",,,,\n"
        "3,,1a,\"ov1.pgx,,100\",<shake tme=400> <wait time=2s> <shake time=1.5> <se file=lh_wav.wav>,一\n"
        "4,,,,<shake time=400 time=800>,二\n"
        "5,\"$fadd %route,5x\",,,,\n"
        "6,\"$cmp %zz_x,=,1\",,,,\n"
        "7,$menu_begin,,,,\n"
        "↓,\"$menu_item x,進む,zz_next\",,,,\n"
        "↓,$menu_end,,,,\n"
        "8,*zz_next,,,,\n"
        "9,\"$cmp %zz_n,<,10\",,,,\n"
        "↓,$true,,,,\n"
        "↓,$go zz_start,,,,\n"
        "↓,$false,,,,\n"
        "10,,,,,おわり\n"
        "11,$exit,,,,\n"));
    kest_test::WriteFile(scenario / "_variable.csv", kest_test::ReadFile(scenario / "_variable.csv") + "%zz_n,l,0,\r\n");
    // The item's id "x" is read as 0: each round's menu is answered with 0.
    std::string answers = "0";
    for (int round = 1; round < 10; ++round) answers += ",0";
    const kest_test::ToolRun run = PlayGame(dir, "--auto --answers " + answers + " --label zz_start");
    EXPECT_NE(run.out.find("おわり"), std::string::npos) << run.out << run.err;
    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    for (const std::string& line : {
             std::string("zz(3): the %bg% cell's number \"1a\" is no whole number: the game reads 1\n"),
             std::string("zz(3): the %ov% cell \"ov1.pgx,,100\" has an empty part, which ends its reading: the game "
                         "drops \"100\" (write 0 for a number left as it is)\n"),
             std::string("zz(3): effect line shake: unknown parameter \"tme\" ignored (shake takes id, target, time, x, "
                         "y, edge)\n"),
             std::string("zz(3): effect line wait: time \"2s\" is no whole number: the game reads 2\n"),
             std::string("zz(3): effect line shake: time \"1.5\" is read as 1,0,0: the game drops \".5\"\n"),
             std::string("zz(3): effect line se: not found: se/lh_wav.wav\n"),
             std::string("zz(4): the %effect% cell's <shake> gives time more than once: the game reads the last, "
                         "\"800\"\n"),
             std::string("zz(5): $fadd: the operand \"5x\" is no whole number: the game reads 5\n"),
             std::string("zz(8): $menu_item: the id \"x\" is no whole number: the game reads 0\n")}) {
        EXPECT_EQ(Occurrences(log, line), 1u) << line << log;
    }
    // The boxes of the faulty comparison (an undeclared variable, an operator it does not know) and
    // of the missing overlay picture: in the log too, once each, with the row where the box has it.
    for (const std::string& box : {std::string("messagebox: エラー: [zz(6):6] 定義されていない変数が参照されました(%zz_x)\n"),
                                   std::string("messagebox: エラー: [zz(6):6] $cmp:演算子が異常です\n"),
                                   std::string("messagebox: エラー: ファイルがオープンできません (pic/ov1.pgx)\n")}) {
        EXPECT_EQ(Occurrences(log, box), 1u) << box << log;
    }
}

}  // namespace
