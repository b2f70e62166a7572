// What the game reads past in a page's cells and in the project tables is written in
// "log_system.txt" with its file and row, and the play goes on as it did: a number cell read the
// way atoi reads it, a volume held to the device's range, an alpha shown as its low byte, one character in two slots, a face kept of
// somebody who was not there, a background, event picture or character the tables lack, a page
// flag that is no flow word, an overlay that does not open (its box names no row), a table row
// skipped or replaced, a game word's direction or mode the word does not know, an interpreter
// word's random limit that is no number, a database path that holds no number, a request
// nobody handles, a cloth the character lacks, a command row's text.
// Run through `kesttool scenario play --game` on the demo game.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// The row a line appended to a table gets: the header is row 0, each "\r\n" ends one row.
int RowAfter(const std::string& table) { return static_cast<int>(Occurrences(table, "\r\n")); }

TEST(PageCellLogRun, TheGameLogsCellsAndRowsItReadsPastWithTheirRow) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    ASSERT_TRUE(AddTestChapter(dir,
                               "%line%,%seq%,%bg%,%cg%,%st0_name%,%st0_face%,%st0_pos%,%st1_name%,%pageflag%,"
                               "%ov%,%music%,%text%\n"
                               "1,@zz_start,,,,,,,,,,\n"
                               "2,,1a,,,,,,,,\"1,80\",一\n"
                               "3,,77,,灯里,0,\"0,0,300\",灯里,,,,二\n"
                               "4,,,,ヌエリ,↓,,,,,,三\n"
                               "5,,,77,,,,,pgae,ov_gone.pgx,,四\n"
                               "6,,,,誰か,0,,,,,,六\n"
                               "7,\"$ef_sentou UP,500\",,,,,,,,,,\n"
                               "8,$lg_DetermineRoute most,,,,,,,,,,\n"
                               "9,\"$frand %pt_mirado,%pt_lusane\",,,,,,,,,,メモ\n"
                               "10,\"$fcdb_get_local %route,no/such\",,,,,,,,,,\n"
                               "11,$request nmae,,,,,,,,,,\n"
                               "12,\"$stand 灯里,nosuch\",,,,,,,,,,\n"
                               "13,\"$fadd %pt_mirado,%pt_lookz\",,,,,,,,,,\n"
                               "14,,,,,,,,,,,おわり\n"));
    const std::string bg = kest_test::ReadFile(scenario / "_bg.csv");
    const std::string variable = kest_test::ReadFile(scenario / "_variable.csv");
    kest_test::WriteFile(scenario / "_bg.csv", bg + "1,bg/bg001.png,dup\r\n");
    kest_test::WriteFile(scenario / "_variable.csv", variable + "%zz_flag,x,0,\r\n");
    const kest_test::ToolRun run = PlayGame(dir, "--auto --label zz_start");
    // The play is as before: every page plays to the end.
    EXPECT_NE(run.out.find("おわり"), std::string::npos) << run.out << run.err;

    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    const std::string bgRow = "scenario/_bg.csv(" + std::to_string(RowAfter(bg)) + "): ";
    const std::string variableRow = "scenario/_variable.csv(" + std::to_string(RowAfter(variable)) + "): ";
    for (const std::string& line : {
             bgRow + "the number 1 is written again (first in row 1): this row replaces it\n",
             variableRow + "the variable %zz_flag has the type \"x\", neither l nor g: the game passes the row over "
                           "and the variable is undeclared\n",
             std::string("zz(2): the %bg% cell's number \"1a\" is no whole number: the game reads 1\n"),
             std::string("zz(2): the %music% cell's volume 80 lies outside -10000 to 0: the game holds it to 0\n"),
             std::string("zz(3): KestScDirector: the background table (_bg) has no picture 77; no background shows\n"),
             std::string("zz(3): the %st0_pos% cell's alpha 300 lies outside 0 to 255: the game shows it as 44\n"),
             std::string("zz(3): the character \"灯里\" stands in %st0_name% and %st1_name%: the game shows one standing "
                         "picture per character, in the later slot\n"),
             std::string("zz(4): the %st0_face% cell \"↓\" keeps the face of \"ヌエリ\", who did not stand in slot 0 on the "
                         "page before: the slot shows nobody\n"),
             std::string("zz(5): KestScDirector: the event picture table (_cg) has no picture 77; no event picture "
                         "shows\n"),
             std::string("zz(6): KestScDirector: the standing picture table (_stand) has no character \"誰か\"; the slot "
                         "shows nobody\n"),
             std::string("zz(5): the %pageflag% cell \"pgae\" starts with none of page, s, stop, p, pause, w, wait, a, "
                         "auto: the page flows as a plain page\n"),
             std::string("zz(5): KestScDirector: picture not loaded: \"ov_gone.pgx\" (pic/ov_gone.pgx)\n"),
             std::string("zz(7): $ef_sentou: the direction \"UP\" is neither LR nor RL: the word does nothing\n"),
             std::string("zz(8): $lg_DetermineRoute: the mode \"most\" is neither max nor route: %route is set to "
                         "0\n"),
             std::string("zz(9): $frand: the limit \"%pt_lusane\" is no whole number (the word reads no variable "
                         "there): the game reads 0, so the variable becomes 0\n"),
             std::string("zz(9): the page cells %text% of a command row are not read: a command row shows no page; "
                         "put the page on a row of its own\n"),
             std::string("zz(10): $fcdb_get_local: the play's data holds no number at \"no/such\": the variable "
                         "keeps its value\n"),
             std::string("zz(11): $request: no handler takes the request \"nmae\": nothing happens\n"),
             std::string("zz(12): $stand: the character \"灯里\" has no costume \"nosuch\" in the _stand table: its standing "
                         "picture shows nobody until another $stand\n"),
             // An operand mistyped counts as 0: the check names it as an undeclared read.
             std::string("zz(13): $fadd: the operand \"%pt_lookz\" is neither a whole number nor a declared variable: "
                         "the game reads 0\n")}) {
        EXPECT_GE(Occurrences(log, line), 1u) << line << log;
    }
}

}  // namespace
