// What the game drops of a page without the script's log saying so is logged with its row, and
// the page shows what it showed before: a mark left open in the text or the name, a music number
// no table has, an effect word or parameter name the engine lacks, a define mark the table lacks,
// a parameter past those a word reads; a choice entry with a tag left open keeps its part before the tag, with one box
// that names the entry's row. Run through `kesttool scenario play --game` on the demo game.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace game_test;

namespace {

TEST(DroppedTextLogRun, TheGameLogsWhatItDropsWithTheRow) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    ASSERT_TRUE(AddTestChapter(dir,
                               "%line%,%seq%,%music%,%effect%,%name%,%text%\n"
                               "1,@zz_start,,,,\n"
                               "2,,\"99,80\",<flash time=300> <shake tme=400> <wait time=10 skip=TRUE>,≪灯里,"
                               "（朝の駅前。＜潮＝しお の香りがする。）\n"
                               "3,,,,,続き（広場の<!lantern>が風に揺れている。）\n"
                               "4,$menu_begin,,,,\n"
                               "↓,\"$menu_item 1,手を＜引＝ひいて…,zz_end\",,,,\n"
                               "↓,$menu_end,,,,\n"
                               "5,*zz_end,,,,\n"
                               "6,,,,,おわり\n"
                               "7,\"$set_title Chapter 2, The Festival\",,,,\n"));
    const kest_test::ToolRun run = PlayGame(dir, "--auto --answers 1 --label zz_start");
    // The page shows what its marks read before the one left open, and its line says so.
    EXPECT_NE(run.out.find("page 1 zz_start:2 "), std::string::npos) << run.out << run.err;
    EXPECT_NE(run.out.find("[（朝の駅前]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("おわり"), std::string::npos) << run.out << run.err;
    // The page shows the error mark in place of the define mark, as before.
    EXPECT_NE(run.out.find("続き（広場の[置き換えエラー]が風に揺れている。）"), std::string::npos) << run.out;
    // The entry's box names its row; the run counts it as the box it was.
    EXPECT_EQ(Occurrences(run.err, "messagebox: エラー: [zz(5):4] タグの閉じ忘れです\n"), 1u) << run.err;
    EXPECT_EQ(Occurrences(run.err, "messagebox: エラー: タグの閉じ忘れです\n"), 0u) << run.err;
    EXPECT_EQ(run.status, 1);

    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    for (const std::string line : {
             "zz(2): AVG_TextWindow: the name has a mark left open (＜ or ≪) or ends in a backslash: the game shows "
             "nothing of it\n",
             "zz(2): AVG_TextWindow: the text has a mark left open (＜ or ≪) or ends in a backslash: the game shows "
             "\"（朝の駅前\" and drops the rest\n",
             "zz(2): KestScDirector: the music table (_music) has no piece 99; the music stops\n",
             "zz(5): タグの閉じ忘れです\n",
             // The effect word and the parameter name the engine does not have, the define mark
             // the table lacks, the parameter past those the word reads.
             "zz(2): effect line: unknown word \"flash\" ignored\n",
             "zz(2): effect line shake: unknown parameter \"tme\" ignored (shake takes id, target, time, x, y, edge)\n",
             "zz(2): effect line wait: skip \"TRUE\" is none of true, false: the game reads false: only skipping to "
             "the menu cuts the wait short\n",
             "zz(3): the define mark \"lantern\" is not in the _define table: the game shows [置き換えエラー] in its "
             "place\n",
             "zz(9): AvgDirector: $set_title reads 1 parameter and the row gives 2: \"The Festival\" is dropped (a "
             "comma meant as text is written inside double quotes)\n"}) {
        EXPECT_EQ(Occurrences(log, line), 1u) << line << log;
    }
}

}  // namespace
