// The demo game through its own script checker in both layouts: every file a table names exists
// (standing pictures included), no table entry goes unused, the stage label checks, and the
// check is clean (its only findings are about the game's own words); a writer's mistakes in a
// copy of it are named where they are written. Its standing pictures read back with every cloth
// and face, the enlarged forms too.
#include <filesystem>
#include <sstream>
#include <string>

#include "game_fixture.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

namespace fs = std::filesystem;
using game_test::GameDir;

// The file sections (every file a table names exists, no table entry unused) are clean, and
// the stage label's script has no finding of its own. The script section lists the game's own
// commands, which the checker does not know: the closing line counts them apart, and the check
// ends with status 0.
TEST(DemoCheck, FileSectionsAndTheStageLabelAreCleanInBothLayouts) {
    for (const std::string layout : {"folders", "archives"}) {
        kest_test::TempDir dir;
        game_test::MakeLayoutFolder(dir, layout);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario check '" + GameDir(dir).string() + "'");
        EXPECT_EQ(run.status, 0) << layout << "\n" << run.out << run.err;
        ASSERT_NE(run.out.find("§ファイル存在チェック"), std::string::npos) << layout << "\n" << run.out << run.err;
        const std::string fileChecks = run.out.substr(run.out.find("§ファイル存在チェック"));
        const std::string clean = "§ファイル存在チェック\n\n\n§ファイル未使用チェック\n\n\n\n";
        ASSERT_EQ(fileChecks.substr(0, clean.size()), clean) << layout;
        // "<n> findings (<n> about words the game runs itself, 0 others)", with n > 0.
        const std::string closing = fileChecks.substr(clean.size());
        const size_t space = closing.find(' ');
        ASSERT_NE(space, std::string::npos) << closing;
        const std::string n = closing.substr(0, space);
        EXPECT_NE(n, "0");
        EXPECT_EQ(closing, n + " findings (" + n + " about words the game runs itself, 0 others)\n") << layout;
        // The stage label's only findings are the game's stand zoom commands, unknown to the checker.
        std::istringstream report(run.out);
        int zooms = 0;
        for (std::string line; std::getline(report, line);) {
            if (line.rfind("[q46(", 0) != 0) continue;
            ++zooms;
            EXPECT_NE(line.find("未定義のシーケンスコマンドかも知れません:$st_L_"), std::string::npos) << layout << ": " << line;
        }
        EXPECT_EQ(zooms, 2) << run.out;
        // Every section line of the summary's file checks ends in "OK!".
        const size_t files = run.err.find("ファイル存在チェック\n");
        ASSERT_NE(files, std::string::npos) << run.err;
        std::istringstream summary(run.err.substr(files));
        int sections = 0;
        for (std::string line; std::getline(summary, line);) {
            const size_t dots = line.find("・・・・");
            if (dots == std::string::npos) continue;
            ++sections;
            EXPECT_EQ(line.substr(dots), "・・・・OK!") << layout << ": " << line;
        }
        EXPECT_EQ(sections, 7) << run.err;
    }
}

// A writer's mistakes tried as written in a copy of the demo's folder (config.cfg's aliases:
// data/scenario, data/pic, ...), each named at the cell or table row the writer must change, and
// the count line counting the "other:" lines it lists.
TEST(DemoCheck, AWritersMistakesAreNamedAtTheirCellInTheDemosLayout) {
    kest_test::TempDir dir;
    game_test::MakeToolDemoFolder(dir);
    const fs::path scenario = GameDir(dir) / "data/scenario";
    const std::string stands = kest_test::ReadFile(scenario / "_stand.csv");
    ASSERT_TRUE(game_test::AddTestChapter(dir, "%line%,%seq%,%text%\n1,@zz_start,\n"));
    const std::string head = "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%st1_name%,%bg%,%name%,%text%\n"
                             "1,@zz_start,,,,,,,\n";
    const struct Case {
        const char* name;
        std::string zz;       // the chapter zz, listed in _project
        std::string zz2;      // data/scenario/zz2.csv, not listed ("" for none)
        std::string minato;   // how _stand.csv writes 湊's id
        std::string named;    // an "other:" line the check gives
        std::string absent;   // a text no "other:" line holds ("" for none)
    } cases[] = {
        {"a chapter _project does not list", head + "2,,,灯里,0,,1,,はじめ\n3,$go zz2_start,,,,,,,\n",
         "%line%,%seq%,%text%\n1,@zz2_start,\n2,,つぎ\n3,$exit,\n", "湊",
         "other: [zz(3):3] \"zz2_start\" is defined in scenario/zz2.csv(1), a script file that _project does not "
         "list, so the game does not load it: add zz2 to scenario/_project", ""},
        {"parameters cut into the page cells of a shorter row",
         head + "2,$menu_begin,,,,,,,\n↓,$menu_item 1,公園へ行く,park\n↓,$menu_end,,,,,,,\n3,*park,,,,,,,\n"
                "4,,,灯里,0,,1,,公園\n",
         "", "湊",
         "other: [zz(3):2] an unquoted comma in the %seq% cell's text ends the cell there, so the %seq% cell reads "
         "\"$menu_item 1\" and each cell after it is read 2 columns further right; write that cell in double quotes: "
         "\"$menu_item 1,公園へ行く,park\"",
         "of a command row are not read"},
        {"a blank after a _stand id", head + "2,,,湊,0,,1,,はじめ\n", "", "湊 ",
         "other: [scenario/_stand.csv(6)] the character \"湊 \" (a blank at its end) is kept as written, blanks "
         "included, and a name is compared as written: a page or an effect line that names \"湊\" does not find it; "
         "write \"湊\"",
         ""},
        {"a quote left open", head + "2,,\"<st_move char=灯里 pos='-200,0|-150,0 time=600> <st_move char=湊 "
                                     "pos='0,0|-50,0' time=600>\",灯里,0,湊,1,,二\n",
         "", "湊",
         "other: [zz(2):2] the %effect% cell's <st_move>: the ' that opens the value of pos is not closed before the "
         "tag ends, so the value runs on to the next ' and swallows the line <st_move char=湊 pos=...>, which does "
         "not run, and what follows is read as this line's parameters; close the quote: pos='-200,0|-150,0'",
         "is no whole number"},
        {"a blank in place of |", head + "2,,\"<st_move char=灯里 pos='-200,0 -150,0' time=600>\",灯里,0,,1,,三\n", "",
         "湊",
         "other: [zz(2):2] effect line st_move: the move path \"-200,0 -150,0\" is read as one point (x -200, y 0): "
         "points are joined by |, so write \"-200,0|-150,0\"",
         "is no whole number"},
        {"a hold one pixel off", head + "2,,\"<st_move char=灯里 pos='-100,0|-100,1' time=3600000>\",灯里,0,,1,,四\n"
                                        "3,,<wait_st_move>,灯里,0,,1,,五\n",
         "", "湊",
         "other: [zz(3):3] <wait_st_move> waits on \"灯里\"'s move of 3600000 ms (60 minutes) from zz(2) "
         "(pos=\"-100,0|-100,1\"): the page waits that long and no click or key ends it; to keep her in place, a hold "
         "has all its points at one place (pos='-100,0|-100,0'), and nothing waits on a hold",
         ""},
        // A page's lines run before it puts its characters on: 湊 enters beside 灯里 with a walk.
        {"a wait after the walk of a character who enters",
         head + "2,,,灯里,0,,1,,一\n3,,\"<st_move char=湊 pos='300,0|200,0' time=4000> <wait_st_move>\",灯里,0,湊,1,,二\n",
         "", "湊",
         "other: [zz(3):3] <wait_st_move> does not wait for \"湊\"'s walk (pos=\"300,0|200,0\", 4000 ms): the page "
         "brings the character on, and a page's lines run before the page puts its characters on the stage, so the walk "
         "starts after the wait has passed; to wait for it, give the walk on the next page, or name the character on "
         "the page before so that it stands when the lines run",
         "灯里\"'s walk"},
        {"a hold of a character the page leaves out",
         head + "2,,,灯里,0,湊,1,,一\n3,,\"<st_move char=湊 pos='100,0|100,0' time=3600000>\",灯里,0,,1,,二\n", "", "湊",
         "other: [zz(3):3] effect line st_move: the hold of \"湊\" does nothing: the page does not name the character, "
         "and after its lines the page lays out only the characters it names (one it leaves out leaves the stage, a "
         "hold of hers with her); to keep the character in place, name it on this page",
         ""},
        {"a tag without its >",
         head + "2,,\"<st_move char=湊 pos='200,0|100,0' time=600 <st_move char=灯里 pos='0,0|50,0' time=600>\",灯里,0,"
                "湊,1,,一\n",
         "", "湊",
         "other: [zz(2):2] the %effect% cell's <st_move>: the tag has no closing > before the next line begins, so it "
         "swallows the line <st_move char=灯里 pos='0,0|50,0' time=600>, which does not run, and that line's word and "
         "parameters are read as this line's parameters; close the tag: <st_move char=湊 pos='200,0|100,0' time=600>",
         "more than once"},
        {"a menu without entries", head + "2,,,灯里,0,,1,,一\n3,$menu_begin,,,,,,,\n↓,$menu_end,,,,,,,\n4,,,灯里,0,,1,,二\n",
         "", "湊",
         "other: [zz(3):3] $menu_begin: the menu has no $menu_item row, so it offers nothing to choose: the game shows "
         "no menu and the story ends here, as at $exit; give the menu its entries (↓,$menu_item <id>,<text>,<label>)",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(kest_test::WriteTable(scenario / "zz.csv", c.zz));
        fs::remove(scenario / "zz2.csv");
        if (!c.zz2.empty()) ASSERT_TRUE(kest_test::WriteTable(scenario / "zz2.csv", c.zz2));
        std::string written = stands;
        const std::string id = kp::Lit(",湊,");
        written.replace(written.find(id), id.size(), kp::Lit(("," + c.minato + ",").c_str()));
        kest_test::WriteFile(scenario / "_stand.csv", written);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario check '" + GameDir(dir).string() + "'");
        EXPECT_EQ(run.status, 1) << run.out << run.err;
        EXPECT_NE(run.out.find(c.named + "\n"), std::string::npos) << c.named << "\n" << run.out;
        std::istringstream out(run.out);
        size_t others = 0;
        for (std::string line; std::getline(out, line);) {
            if (line.rfind("other: ", 0) != 0) continue;
            ++others;
            if (!c.absent.empty()) EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        }
        EXPECT_NE(run.out.find(" about words the game runs itself, " + std::to_string(others) + " others)\n"),
                  std::string::npos)
            << run.out;
    }
}

TEST(DemoCheck, StandingPicturesComposeEveryClothAndFace) {
    kest_test::TempDir dir;
    game_test::MakeLayoutFolder(dir, "folders");
    for (const char* name : {"akari", "l_akari", "minato", "l_minato"}) {
        const std::string stx = (GameDir(dir) / "data/pic/stand" / (std::string(name) + ".stx")).string();
        for (const char* cloth : {"uniform", "casual"}) {
            for (const char* face : {"0", "1", "2"}) {
                const kest_test::ToolRun run =
                    kest_test::Kesttool(dir, "stx png '" + stx + "' '" + (dir / "stand.png").string() + "' --cloth " +
                                                 cloth + " --face " + face,
                                        "KEST_GAME_DIR=" + GameDir(dir).string());
                EXPECT_EQ(run.status, 0) << name << " " << cloth << " " << face << "\n" << run.err;
            }
        }
    }
    // The enlarged form is half as large again, higher on the stage.
    const kest_test::ToolRun info = kest_test::Kesttool(
        dir, "stx info '" + (GameDir(dir) / "data/pic/stand/l_akari.stx").string() + "'",
        "KEST_GAME_DIR=" + GameDir(dir).string());
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("layer body_uniform member body_uniform.png rect 250,60,550,735 size 300x675\n"), std::string::npos) << info.out;
}

}  // namespace
