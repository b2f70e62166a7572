// kesttool scenario trace, end to end on a small game folder: the director's lines, the flags,
// the notes on the game's own words it passes over, the page limit, the bounds that stop a run
// (a loop without a page, a full call stack), the page text cut, and the projects, scripts and
// labels that do not load.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "scenario_fixture.h"
#include "support/support.h"

using namespace kest_scenario_test;

namespace {

class KesttoolTrace : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& utf8) { kest_test::WriteFile(dir / "game" / name, Script(utf8)); }
    void WriteGame() {
        Write("config.cfg", "[archive]\nscenario=data/scn\n");
        Write("data/scn/_project.csv", "%filename%\nmain\nsub\n");
        Write("data/scn/_variable.csv", "%name%,%type%,%default%\nf_a,,3\n$g,g,7\n");
        Write("data/scn/_music.csv", "%no%,%filename%\n5,bgm/a\n");
        Write("data/scn/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n%face_no%,,,,1,2\n"
                                     "%def_begin%,ken,ken.stx,制服,@,@\n%def_end%,,,,,\n");
        Write("data/scn/main.csv",
              "%line%,%seq%,%st0_name%,%st0_face%,%music%,%effect%,%name%,%text%\n"
              "1,#はじめ,,,,,,\n"
              "2,@start,,,,,,\n"
              "3,,ken,1,5,<shake x=1>,ケン,こんにちは\n"
              "↓,,ken,↓,,,,続き\n"
              "4,$menu はい,,,,,,\n"
              "5,*small,,,,,,\n"
              "6,,,,,,,小\n"
              "7,&sub1,,,,,,\n"
              "8,,,,,,,サブ\n"
              "9,@second,,,,,,\n"
              "10,,,,,,,二\n");
        Write("data/scn/sub.csv", "%line%,%seq%,%text%\n1,@later,\n2,,後\n");
    }
    kest_test::TempDir dir;
};

TEST_F(KesttoolTrace, RunsTheProject) {
    WriteGame();
    const std::string flags = "flag local %cmp_flag% 0\nflag local %jump% 0\nflag local f_a 3\n"
                              "flag global $g 7\nflag global %memory% 0\n";
    struct Case {
        const char* options;
        const char* out;
    } cases[] = {
        {"", "init\nlabel start\npage start:3 [ケン] [こんにちは]\npage start:3 [] [続き]\ncommand $menu [はい]\n"
             "label start.small\npage start.small:6 [] [小]\nterm\n"
             "ended after 3 pages at main(8): the next label begins, which ends the label\n"},
        // The next label ends a sub label, as the next sub label ends a big one.
        {" --label sub1 --answers 2,1", "init\nlabel sub1\npage sub1:8 [] [サブ]\nterm\n"
                                       "ended after 1 pages at main(10): the next label begins, which ends the label\n"},
        // The end of a file ends its last label.
        {" --label second", "init\nlabel second\npage second:10 [] [二]\nterm\n"
                            "ended after 1 pages at main(11): the file ends after this row\n"},
        {" --label later", "init\nlabel later\npage later:2 [] [後]\nterm\nended after 1 pages at sub(2): the file ends after this row\n"},
    };
    for (const Case& c : cases) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + c.options);
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(run.out, std::string(c.out) + flags) << c.options;
        EXPECT_EQ(run.err, "") << c.options;
    }
    // No save data was written into the game folder.
    EXPECT_FALSE(std::filesystem::exists(dir / "game" / "save"));
    EXPECT_FALSE(std::filesystem::exists(dir / "game" / "savestream"));
}

TEST_F(KesttoolTrace, RunsCommandRowsThroughTheInterpreter) {
    WriteGame();
    Write("data/scn/main.csv",
          "%line%,%seq%,%text%\n"
          "1,@start,\n"
          "2,\"$fadd f_a,1\"\n"
          "3,\"$cmp f_a,==,4\"\n↓,$true,\n↓,,yes\n↓,$false,\n↓,,no\n"
          "4,$shake 3,\n"
          "5,$menu_begin,\n↓,\"$menu_item 1,左,left\"\n↓,\"$menu_item 2,右,right\"\n↓,$menu_end,\n"
          "6,*left,\n7,\"$fset %jump%,1\"\n8,$go table,\n"
          "9,*right,\n10,\"$fset %jump%,2\"\n"
          "11,*table,\n12,$jump_begin,\n↓,\"$jump_item 1,a,ja\"\n↓,\"$jump_item 2,b,jb\"\n↓,$jump_end,\n"
          "13,*ja,\n14,,A\n15,$exit,\n"
          "16,*jb,\n17,,B\n");
    struct Case {
        const char* options;
        const char* out;
    } cases[] = {
        {"", "init\nlabel start\npage start:3 [] [yes]\ncommand $shake [3]\nmenu [1:1:左] [2:1:右] -> 1\n"
             "label start.left\nlabel start.table\nlabel start.ja\npage start.ja:14 [] [A]\nterm\nended at $exit after 2 pages\n"
             "flag local %cmp_flag% 1\nflag local %jump% 1\nflag local f_a 4\n"
             "flag global $g 7\nflag global %memory% 0\n"},
        {" --answers 2", "init\nlabel start\npage start:3 [] [yes]\ncommand $shake [3]\nmenu [1:1:左] [2:1:右] -> 2\n"
                         "label start.right\nlabel start.table\nlabel start.jb\npage start.jb:17 [] [B]\nterm\n"
                         "ended after 2 pages at main(27): the file ends after this row\n"
                         "flag local %cmp_flag% 1\nflag local %jump% 2\nflag local f_a 4\n"
                         "flag global $g 7\nflag global %memory% 0\n"},
    };
    for (const Case& c : cases) {
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + c.options);
        EXPECT_EQ(run.status, 0) << c.options << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.options;
        EXPECT_EQ(run.err, "") << c.options;
    }
}

// The game's own words are passed over: the first row of each in a run is followed by a note
// that says so and names the run that has them (what a route word decides is not the game's
// past it); a second row of the same word, and a word that is not the game's, get none.
TEST_F(KesttoolTrace, SaysWhichOfTheGamesWordsItDoesNotRun) {
    Write("scenario/_project.csv", "%filename%\nmain\n");
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%route,,0\n");
    Write("scenario/main.csv",
          "%line%,%seq%,%text%\n1,@start,\n2,$lg_DetermineRoute max,\n3,,p\n4,$lg_DetermineRoute max,\n"
          "5,$shake 1,\n6,$staffroll,\n7,\"$on_route_gosub r1,r2,r3,r4,r5,done\",\n8,*done,\n9,,end\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string route = " is the game's own word; the trace does not run it, so a route it decides is not the "
                              "game's (scenario play --game runs it)\n";
    EXPECT_EQ(run.out.substr(0, run.out.find("term\n")),
              "init\nlabel start\ncommand $lg_DetermineRoute [max]\nnote: $lg_DetermineRoute" + route +
                  "page start:3 [] [p]\ncommand $lg_DetermineRoute [max]\ncommand $shake [1]\ncommand $staffroll\n"
                  "note: $staffroll is the game's own word; the trace does not run it (scenario play --game runs it)\n"
                  "command $on_route_gosub [r1] [r2] [r3] [r4] [r5] [done]\nnote: $on_route_gosub" + route +
                  "label start.done\npage start.done:9 [] [end]\n");
}

// A story that loops back by itself shows its rows again and again, whether its state stays
// (a `$go` back) or changes every round (a counter); a menu that leads back to itself is
// answered with its first entry once --answers is used up. Once 1000 pages and menus in a row
// showed no row the run had not shown, the next ends the run as a loop, long before the page
// bound: status 1, its line after the director's end.
TEST_F(KesttoolTrace, StopsALoopThatShowsNoNewRow) {
    Write("scenario/_project.csv", "%filename%\nloop\n");
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%route,l,0\n");
    const struct {
        const char* rows;  // after "1,@loop,"
        const char* options;
        const char* stop;  // what the run stopped at
        const char* before;  // the director's lines before the end
    } cases[] = {
        {"2,,p\n3,$go loop,\n", "", "page loop:2", "label loop\npage loop:2 [] [p]\nlabel loop\nterm\n"},
        {"2,\"$fadd %route,1\",\n3,,p\n4,$go loop,\n", "", "page loop:3", "label loop\npage loop:3 [] [p]\nlabel loop\nterm\n"},
        {"2,$menu_begin,\n↓,\"$menu_item 1,戻る,loop\",\n↓,\"$menu_item 2,出る,out\",\n↓,$menu_end,\n3,*out,\n4,,出た\n",
         " --answers 1,1", "the choice menu in loop(2)", "menu [1:1:戻る] [2:1:出る] -> 1\nlabel loop\nterm\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rows);
        Write("scenario/loop.csv", std::string("%line%,%seq%,%text%\n1,@loop,\n") + c.rows);
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + c.options);
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string stop = std::string(c.stop) +
                                 " after 1000 pages and menus that showed no new row; a story that counts its rounds may "
                                 "still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)";
        EXPECT_NE(run.out.find(std::string(c.before) + "stopped in a loop at " + stop + "\nflag "), std::string::npos)
            << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 300));
        EXPECT_LT(run.out.size(), 100000u);
        EXPECT_EQ(run.err, "kesttool: the run stopped in a loop at " + stop + "\n");
    }
}

TEST_F(KesttoolTrace, StopsALoopWithoutAPage) {
    Write("scenario/_project.csv", "%filename%\nspin\n");
    Write("scenario/spin.csv", "%line%,%seq%,%text%\n1,@start,\n2,,p\n3,*spin,\n4,\"$cmp 1,==,1\",\n5,$go spin,\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    EXPECT_EQ(run.status, 1) << run.err;
    // After the page come rounds of three rows: the millionth row is the small label's.
    EXPECT_NE(run.out.find("page start:2 [] [p]\nlabel start.spin\n"), std::string::npos) << run.out.substr(0, 200);
    EXPECT_NE(run.out.find("label start.spin\nterm\nstopped at spin(3): a loop of commands without a page\n"
                           "flag local %cmp_flag% 1\n"),
              std::string::npos);
    EXPECT_EQ(run.err,
              "messagebox: エラー: [spin(3):3] a loop of commands without a page\n"
              "kesttool: the run stopped at spin(3): a loop of commands without a page\n"
              "kesttool: the run showed 1 error box\n");
}

// A loop whose every round raises an error box stops at the tenth box, named by its row.
TEST_F(KesttoolTrace, StopsAfterTenErrorsWithoutAPage) {
    Write("scenario/_project.csv", "%filename%\nerrs\n");
    Write("scenario/errs.csv", "%line%,%seq%,%text%\n1,@start,\n2,*spin,\n3,$go nowhere,\n4,$go spin,\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    EXPECT_NE(run.out.find("\nstopped at errs(3): 10 errors without a page\n"), std::string::npos) << run.out;
    std::string boxes;
    for (int i = 0; i < 10; ++i) boxes += "messagebox: エラー: [errs(3):3] go:指定ラベルが見つからない:(nowhere);\n";
    EXPECT_EQ(run.err, boxes + "kesttool: the run stopped at errs(3): 10 errors without a page\n"
                               "kesttool: the run showed 10 error boxes\n");
    EXPECT_EQ(run.status, 1);
}

// A sub label or a macro that calls itself before any page fills the call stack: the run
// stops at the row of the refused call with status 1.
TEST_F(KesttoolTrace, StopsWhenTheCallStackIsFull) {
    Write("scenario/_project.csv", "%filename%\ndeep\n");
    for (const char* call : {"$gosub", "$macro"}) {
        SCOPED_TRACE(call);
        Write("scenario/deep.csv", std::string("%line%,%seq%,%text%\n1,@start,\n2,,p\n3,\"") + call +
                                       " s,back\"\n4,*back,\n5,,never\n6,&s,\n7,\"" + call + " s,again\"\n8,*again,\n9,$return,\n");
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("page start:2 [] [p]\n"), std::string::npos) << run.out.substr(0, 300);
        EXPECT_EQ(run.out.find("never"), std::string::npos);
        EXPECT_NE(run.out.find("\nstopped at deep(7): the call stack is full (10000 frames)\n"), std::string::npos)
            << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 400));
        EXPECT_NE(run.err.find("kesttool: the run stopped at deep(7): the call stack is full (10000 frames)\n"),
                  std::string::npos)
            << run.err;
    }
}

// A page of 200,000 characters is cut at the page bound as the game's director cuts it, with
// the game's report (the position of the page), and the run goes on.
TEST_F(KesttoolTrace, CutsAnOverlongPageAsTheGameDoes) {
    Write("scenario/_project.csv", "%filename%\nlong\n");
    Write("scenario/long.csv", "%line%,%seq%,%text%\n1,@start,\n2,,x" + std::string(200000, 'a') + "\n3,,next\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    // The report's box is the run's fault: the status says so.
    EXPECT_EQ(run.status, 1) << run.err.substr(0, 400);
    EXPECT_NE(run.out.find("page start:2 [] [x" + std::string(65535, 'a') + "]\npage start:3 [] [next]\n"), std::string::npos)
        << run.out.size();
    EXPECT_EQ(run.err,
              "messagebox: エラー: [long(2):2] テキストが長すぎるため65536バイトで切りました\n"
              "kesttool: the run showed 1 error box\n");
}

// The face marks' picture codes (0x9880 to 0x9887, without a character of their own) print as
// their marks, and the text after them stays in step: the closing bracket, then the next page.
TEST_F(KesttoolTrace, PrintsFaceCodesAsTheirMarks) {
    Write("scenario/_project.csv", "%filename%\nmain\n");
    std::string faces;
    for (int code = 0x80; code <= 0x87; ++code) faces += std::string{'\x98', static_cast<char>(code)};
    kest_test::WriteFile(dir / "game/scenario/main.csv",
                         Script("%line%,%seq%,%name%,%text%\n1,@start,,\n2,,トバネ,「見て▼　") + faces +
                             Script("」\n3,,,表\n"));
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("page start:2 [トバネ] [「見て▼　（驚）（怒）（汗）（泣）（照）（笑）（俯）――」]\n"
                           "page start:3 [] [表]\n"),
              std::string::npos)
        << run.out;
}

// --answers decides the menus in order; an entry the menu does not offer (no such id, or one
// shown but not selectable) is refused as `scenario play --game` refuses it: the run ends at
// the menu with a line naming its row and status 1, and shows no error box.
TEST_F(KesttoolTrace, AnAnswerTheMenuDoesNotOfferIsRefused) {
    Write("scenario/_project.csv", "%filename%\nmenu\n");
    Write("scenario/menu.csv",
          "%line%,%seq%,%text%\n1,@start,\n2,,q\n3,$menu_begin,\n↓,\"$menu_item 1,one,a\",\n↓,\"$menu_item 2,two,b\",\n"
          "↓,$menu_disable 2,\n↓,$menu_end,\n4,*a,\n5,,A\n6,$exit,\n7,*b,\n8,,B\n");
    const struct Case {
        const char* answers;
        int status;
        const char* tail;  // the run's lines after the first page, up to "term"
        const char* err;
    } cases[] = {
        {"1", 0, "menu [1:1:one] [2:2:two] -> 1\nlabel start.a\npage start.a:5 [] [A]\n", ""},
        {"9", 1, "menu [1:1:one] [2:2:two] -> none\n", "kesttool: the choice menu in menu(3) offers no entry 9\n"},
        {"2", 1, "menu [1:1:one] [2:2:two] -> none\n", "kesttool: the choice menu in menu(3) offers no entry 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers);
        const kest_test::ToolRun run =
            kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + " --answers " + c.answers);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find(std::string("page start:2 [] [q]\n") + c.tail + "term\n"), std::string::npos) << run.out;
        EXPECT_EQ(run.err, c.err);
    }
}

// A page of 8,000 define marks of a 60,000-byte define (480 MB once expanded) costs its bound:
// the expansion stops there, the page gets the one report, and the whole run stays under
// 250 MB at its peak (the tool's resident size; some 30 MB for a small project).
TEST_F(KesttoolTrace, APageOfDefineMarksCostsItsBound) {
    Write("scenario/_project.csv", "%filename%\nbig\n");
    Write("scenario/_define.csv", "%name%,%replace%\nbig," + std::string(60000, 'b') + "\n");
    std::string marks;
    for (int i = 0; i < 8000; ++i) marks += "<!big>";
    Write("scenario/big.csv", "%line%,%seq%,%text%\n1,@start,\n2,," + marks + "\n3,,next\n");
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
#if !defined(__SANITIZE_ADDRESS__)
    // The address sanitizer keeps freed memory aside (its quarantine), so its peak says nothing
    // of what the run needs.
    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 250L * 1024) << "peak resident size in KB";
#endif
    EXPECT_EQ(run.status, 1) << run.err.substr(0, 400);
    EXPECT_NE(run.out.find("page start:2 [] [" + std::string(65536, 'b') + "]\npage start:3 [] [next]\n"), std::string::npos)
        << run.out.size();
    EXPECT_EQ(run.err,
              "messagebox: エラー: [big(2):2] テキストが長すぎるため65536バイトで切りました\n"
              "kesttool: the run showed 1 error box\n");
}

// A listed script that is missing or not a regular file is named, and the run does not start
// at the next one.
TEST_F(KesttoolTrace, NamesAListedScriptThatDoesNotOpen) {
    WriteGame();
    const std::filesystem::path sub = dir / "game" / "data" / "scn" / "sub.csv";
    const std::function<void()> cases[] = {
        [&] { std::filesystem::remove(sub); },
        [&] { std::filesystem::create_directory(sub); },
        [&] { ASSERT_EQ(mkfifo(sub.c_str(), 0600), 0); },
    };
    for (const auto& make : cases) {
        std::filesystem::remove_all(sub);
        make();
        const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string() + " --label later");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kesttool: scenario/sub: the listed script file is missing (neither .csv nor .bcs opens)\n"
                           "kesttool: the project did not load whole\n");
    }
}

TEST_F(KesttoolTrace, StopsAfterThePageLimit) {
    // The 10,000th page is on line 10001; the page after it is refused.
    std::string script = "%line%,%seq%,%text%\n1,@many,\n";
    for (int i = 2; i <= 10003; ++i) script += std::to_string(i) + ",,p\n";
    Write("scenario/_project.csv", "%filename%\nmany\n");
    Write("scenario/many.csv", script);
    const kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.err, "kesttool: the run stopped after 10000 pages\n");
    EXPECT_NE(run.out.find("page many:10001 [] [p]\npage many:10002 [] [p]\nterm\nstopped after 10000 pages\n"),
              std::string::npos);
    EXPECT_EQ(run.out.find("page many:10003"), std::string::npos);
}

TEST_F(KesttoolTrace, ProjectsAndLabelsThatDoNotLoad) {
    WriteGame();
    const std::string game = (dir / "game").string();
    kest_test::ToolRun run = kest_test::Kesttool(dir, "scenario trace " + game + " --label nope");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("go:指定ラベルが見つからない:(nope);"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kesttool: the label did not load: nope"), std::string::npos) << run.err;

    Write("data/scn/_cg.csv", "%no%,%filename%\n1,a\n");
    run = kest_test::Kesttool(dir, "scenario trace " + game);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("列定義が異常です（cg table)"), std::string::npos) << run.err;

    std::filesystem::remove(dir / "game" / "data" / "scn" / "_cg.csv");
    Write("data/scn/sub.csv", "%line%,%seq%\n1,bad\n");
    run = kest_test::Kesttool(dir, "scenario trace " + game);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("シーケンス行に不正な文字列があります。[bad]"), std::string::npos) << run.err;

    // A folder that is not there fails the run (1); the others are usage mistakes (2).
    const std::pair<std::string, int> refusals[] = {{"scenario trace " + (dir / "none").string(), 1},
                                                    {"scenario trace " + game + " --answers x", 2},
                                                    {"scenario trace " + game + " --label", 2}};
    for (const auto& [args, status] : refusals) {
        run = kest_test::Kesttool(dir, args);
        EXPECT_EQ(run.status, status) << args;
        EXPECT_EQ(run.err.rfind("kesttool: ", 0), 0u) << args << "\n" << run.err;
    }
}

}  // namespace
