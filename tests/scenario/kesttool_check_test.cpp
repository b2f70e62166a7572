// kesttool scenario check and scenario pack, end to end on a small game folder: the report
// printed in UTF-8 and written as "debug.txt", the summary on standard error, the status by
// section, a report that cannot be opened; the archive's members listed, extracted and dumped
// by the other kesttool commands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"
#include "kesttool_check_fixture.h"

namespace {

TEST_F(KesttoolCheck, ReportSummaryAndStatus) {
    struct Case {
        const char* name;
        std::string cg;      // the cg table
        std::string script;  // main.csv
        int status;
        std::string report;  // printed, "\r\n" as "\n"
        std::string summaryHead;
    } cases[] = {
        {"findings in the script and existence sections",
         "%no%,%filename%,%thumbnail%\n1,cg1.pgx,th1.pgx\n",
         // Each file ends with a line end, which the table reader counts as one more (empty) row.
         "%line%,%seq%,%bg%,%cg%,%music%,%text%\n1,@start,,,,\n2,,1,1,\"4,80\",よし\n3,,9,,,背景\n",
         1,
         "§スクリプトエラーチェック\n"
         "■[エラー発生:       3行目(3)]\n"
         "[main(3):3] 未定義のＢＧが使用されている:9\n"
         "\n\n§ファイル存在チェック\n"
         "[ファイルが存在しない]:Thumbnail 1:th1.pgx:\n"
         "[ファイルが存在しない]:MUSIC 4:none.wav:\n"
         "\n\n§ファイル未使用チェック\n\n\n\n"
         "3 findings (0 about words the game runs itself, 3 others)\n"
         // The other findings again, each with its place and word.
         "other: [main(3):3] 未定義のＢＧが使用されている:9\n"
         "other: [ファイルが存在しない]:Thumbnail 1:th1.pgx:\n"
         "other: [ファイルが存在しない]:MUSIC 4:none.wav:\n",
         "スクリプトエラーチェック・・・・エラー件数 1/7\n"},
        {"unused entries alone",
         "%no%,%filename%,%thumbnail%\n1,cg1.pgx,cg1.pgx\n",
         "%line%,%seq%,%bg%,%cg%,%text%\n1,@start,,,\n2,,1,,よし\n",
         0,
         "§スクリプトエラーチェック\n"
         "\n\n§ファイル存在チェック\n"
         "[ファイルが存在しない]:MUSIC 4:none.wav:\n"
         "\n\n§ファイル未使用チェック\n"
         "[ファイル未使用]:CG 1\n\n\n[ファイル未使用]:BGM 4\n\n"
         "0 findings (0 about words the game runs itself, 0 others)\n",
         "スクリプトエラーチェック・・・・OK!\n"},
    };
    for (Case& c : cases) {
        Write("scenario/_cg.csv", c.cg);
        Write("scenario/main.csv", c.script);
        if (c.status == 0) kest_test::WriteFile(At("music/none.wav"), "RIFF");
        const kest_test::ToolRun run = Run("scenario check");
        std::filesystem::remove(At("music/none.wav"));
        if (c.status == 0) {
            // The music file existed in this case: its line is not expected.
            const std::string line = "[ファイルが存在しない]:MUSIC 4:none.wav:\n";
            c.report.erase(c.report.find(line), line.size());
        }
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
        EXPECT_EQ(run.out, c.report) << c.name;
        // The game's set-up may show its own boxes first (this folder has no logo picture).
        EXPECT_NE(run.err.find(c.summaryHead), std::string::npos) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find("終了\n"), std::string::npos) << c.name;
        // debug.txt holds the same text (without the closing lines) in code page 932 with "\r\n"
        // where the game writes it.
        std::string written;
        const size_t closing = c.report.rfind('\n', c.report.find(" findings (")) + 1;
        ASSERT_TRUE(kp::Utf8ToSjis(c.report.substr(0, closing), written));
        std::string file = kest_test::ReadFile(Game() / "debug.txt");
        for (size_t at = file.find("\r\n"); at != std::string::npos; at = file.find("\r\n", at)) file.erase(at, 1);
        EXPECT_EQ(file, written) << c.name;
    }
}

// A chapter-sized script: a menu of 5,000 choices, 5,000 condition blocks nested in one
// another and 5,000 page rows, over 20,000 rows in one file. The check ends, reports nothing
// and gives the same report as a small game's.
TEST_F(KesttoolCheck, ALongScriptWithAHugeMenuEnds) {
    constexpr int32_t kCount = 5000;
    std::string script = "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n";
    for (int32_t i = 1; i <= kCount; ++i) {
        script += "↓,\"$menu_item " + std::to_string(i) + ",選択" + std::to_string(i) + ",start\",\n";
    }
    script += "↓,$menu_end,\n3,$true_begin,\n";
    for (int32_t i = 1; i < kCount; ++i) script += "↓,$true_begin,\n";
    for (int32_t i = 0; i < kCount; ++i) script += "↓,$true_end,\n";
    for (int32_t i = 0; i < kCount; ++i) script += std::to_string(4 + i) + ",,頁" + std::to_string(i) + "\n";
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", script);
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "§スクリプトエラーチェック\n\n\n§ファイル存在チェック\n\n\n§ファイル未使用チェック\n\n[ファイル未使用]:BG 1\n\n"
              "[ファイル未使用]:BGM 4\n\n0 findings (0 about words the game runs itself, 0 others)\n")
        << run.out.substr(0, 2000);
    EXPECT_NE(run.err.find("スクリプトエラーチェック・・・・OK!\n"), std::string::npos) << run.err.substr(0, 2000);
    EXPECT_NE(run.err.find("終了\n"), std::string::npos);
}

// The checker does not run the game's own words: it reports them as unknown, and a word the
// menu reads ($menu_disable) as not allowed in the menu and unknown on its row. The closing
// line counts those findings apart and only the others make status 1.
TEST_F(KesttoolCheck, TheGamesOwnWordsAreCountedApart) {
    // A chapter with the game's words and a menu; `menu` adds rows to the menu, `tail` rows after.
    const auto script = [](const std::string& title, const std::string& menu, const std::string& tail) {
        return "%line%,%seq%,%text%\n1,@start,\n↓," + title + " 第一話,\n↓,$name_entry,\n2,$menu_begin,\n" +
               "↓,\"$menu_item 1,はい,start\",\n↓,\"$menu_item 2,いいえ,start\",\n" + menu + "↓,$menu_end,\n3,,よし\n" +
               tail;
    };
    const std::string disable = "↓,$menu_disable 2,\n";
    struct Case {
        const char* name;
        std::string script;
        int status;
        const char* closing;
    } cases[] = {
        {"the game's words and a disabled entry", script("$set_title", disable, ""), 0,
         "4 findings (4 about words the game runs itself, 0 others)\n"},
        {"a go to a mistyped label", script("$set_title", disable, "4,$go strat,\n"), 1,
         "5 findings (4 about words the game runs itself, 1 others)\n"},
        {"a word nobody runs", script("$set_titel", disable, ""), 1,
         "4 findings (3 about words the game runs itself, 1 others)\n"},
        {"a game word in other capitals (the game compares exactly)", script("$Set_Title", disable, ""), 1,
         "4 findings (3 about words the game runs itself, 1 others)\n"},
        {"an entry disabled outside a menu", script("$set_title", disable, "4,$menu_disable 1,\n"), 1,
         "5 findings (4 about words the game runs itself, 1 others)\n"},
        {"a game word inside a menu is never run", script("$set_title", "↓,$staffroll,\n", ""), 1,
         "4 findings (3 about words the game runs itself, 1 others)\n"},
    };
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    for (const Case& c : cases) {
        Write("scenario/main.csv", c.script);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        // The count line (the other findings are listed after it).
        const size_t count = run.out.find(" findings (");
        ASSERT_NE(count, std::string::npos) << c.name << "\n" << run.out;
        const size_t start = run.out.rfind('\n', count) + 1;
        EXPECT_EQ(run.out.substr(start, run.out.find('\n', count) + 1 - start), c.closing) << c.name << "\n" << run.out;
    }
}

TEST_F(KesttoolCheck, AMacroBlockLeftOpenEndsWithItsFile) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,#macro_begin,\n3,$bogus_a,\n");
    Write("scenario/sub.csv", "%line%,%seq%,%text%\n1,@other,\n2,$bogus_b,\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("[sub(2):2] 未定義のシーケンスコマンドかも知れません:$bogus_b\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("$bogus_a"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("スクリプトエラーチェック・・・・OK!"), std::string::npos) << run.err;
}

TEST_F(KesttoolCheck, FilesThatDoNotLoadWholeAreNamedWithTheirCause) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    const std::string fine = "%line%,%seq%,%text%\r\n1,@start,\r\n2,,x\r\n";
    std::string bcs("BCS\0", 4);
    bcs += std::string(40, '\x7f');
    struct Case {
        const char* name;
        std::string file;   // written as raw bytes
        std::string bytes;
        std::string fault;  // the failure line
    } cases[] = {
        {"a script saved as UTF-8", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"あ\"\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 2, line 3); the text looks like UTF-8 (first at row 2), where code page 932 is read; convert it "
         "with iconv -f UTF-8 -t CP932 <file> -o <new file>\n"},
        // The mark is named before the encoding, with a cure that gets past it.
        {"a script saved as UTF-8 with a byte-order mark", "scenario/main.csv",
         "\xEF\xBB\xBF%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"あ\"\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 2, line 3); the file starts with a UTF-8 byte-order mark, which is read as text of its first "
         "cell, and its text is UTF-8 (the first such character in row 2), where code page 932 is read; remove the "
         "mark and convert the rest: tail -c +4 <file> | iconv -f UTF-8 -t CP932 -o <new file> (iconv alone stops at "
         "the mark)\n"},
        {"a quote that is not closed", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"open\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 2, line 3)\n"},
        // A cell of two lines before it: the row and the line an editor shows part further.
        {"a quote not closed after a cell of two lines", "scenario/main.csv",
         "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"a\r\nb\"\r\n3,,\"open\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 3, line 5)\n"},
        {"a damaged binary table", "scenario/main.bcs", bcs, "kesttool: scenario/main.bcs: the binary table is damaged\n"},
        {"a zero byte in a script", "scenario/main.csv", fine + std::string("3,,y\0z\r\n4,,w\r\n", 14),
         "kesttool: scenario/main.csv(3): a zero byte ends the text (line 4); the rest of the file is not read\n"},
        {"a zero byte in a table", "scenario/_music.csv", std::string("%no%,%filename%\r\n4,no\0ne.wav\r\n", 29),
         "kesttool: scenario/_music.csv(1): a zero byte ends the text (line 2); the rest of the file is not read\n"},
        {"a listed script that is missing", "scenario/_project.csv", "%filename%\r\nmain\r\ngone\r\nsub\r\n",
         "kesttool: scenario/gone: the listed script file is missing (neither .csv nor .bcs opens)\n"},
        {"a project that lists no script", "scenario/_project.csv", "%filename%\r\n",
         "kesttool: scenario/_project: the project lists no script file\n"},
    };
    for (const Case& c : cases) {
        const std::string project = kest_test::ReadFile(At("scenario/_project.csv"));
        const std::string music = kest_test::ReadFile(At("scenario/_music.csv"));
        kest_test::WriteFile(At("scenario/main.csv"), fine);
        if (c.file == "scenario/main.bcs") std::filesystem::remove(At("scenario/main.csv"));
        kest_test::WriteFile(At(c.file), c.bytes);
        std::filesystem::remove(Game() / "log_system.txt");
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << c.name << "\n" << run.err;
        // The game's own log names the file beside its message.
        const std::string line = c.fault.substr(std::string("kesttool: ").size());
        EXPECT_NE(kest_test::ReadFile(Game() / "log_system.txt").find(line), std::string::npos) << c.name;
        std::filesystem::remove(At("scenario/main.bcs"));
        kest_test::WriteFile(At("scenario/_project.csv"), project);
        kest_test::WriteFile(At("scenario/_music.csv"), music);
    }
    // The same game whole passes.
    kest_test::WriteFile(At("scenario/main.csv"), fine);
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("kesttool: "), std::string::npos) << run.err;
}

// A text whose rows end in line feeds only still reads as one row; the game's log, the check
// and csv2bcs name the file. A file that holds carriage returns is not named so, even with a line
// feed of its own inside a cell; one whose row ends in a line feed alone fails the check by
// that row (see FilesAnEditorShowsAsIntendedAreNamedWithTheirRow).
TEST_F(KesttoolCheck, FilesWhoseRowsEndInLineFeedsOnlyAreNamed) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const std::string fine = "%line%,%seq%,%text%\r\n1,@start,\r\n2,,x\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        bool named;
        bool fails;  // the mixed file is named by its first row ending in a line feed alone
    } cases[] = {
        {"a script", "scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,x\n", true, true},
        {"a table", "scenario/_music.csv", "%no%,%filename%\n4,none.wav\n", true, true},
        {"a script with one row end", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\n2,,x\n", false, true},
        {"a line feed in a cell", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"a\nb\"\r\n", false, false},
    };
    for (const Case& c : cases) {
        const std::string music = kest_test::ReadFile(At("scenario/_music.csv"));
        kest_test::WriteFile(At("scenario/main.csv"), fine);
        kest_test::WriteFile(At(c.file), c.bytes);
        std::filesystem::remove(Game() / "log_system.txt");
        const std::string line = c.file + ": its rows end in line feeds only; save it with CR LF line ends\n";

        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.fails ? 1 : 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err.find("kesttool: " + line) != std::string::npos, c.named) << c.name << "\n" << run.err;
        EXPECT_EQ(kest_test::ReadFile(Game() / "log_system.txt").find(line) != std::string::npos, c.named) << c.name;
        // The header that swallowed the rows is not read for column names: the fault explains it.
        EXPECT_EQ(run.out.find("no column has this name"), std::string::npos) << c.name << "\n" << run.out;

        // csv2bcs refuses what the check fails, with the same cause: its binary form would hide
        // the fault from the game and the check.
        const std::string in = (At(c.file)).string();
        std::filesystem::remove(dir / "out.bcs");
        const kest_test::ToolRun converted = kest_test::Kesttool(dir, "table csv2bcs " + in + " " + (dir / "out.bcs").string());
        EXPECT_EQ(converted.status, c.fails ? 1 : 0) << c.name << "\n" << converted.err;
        EXPECT_EQ(std::filesystem::exists(dir / "out.bcs"), !c.fails) << c.name;
        if (c.named) {
            EXPECT_EQ(converted.err, "kesttool: " + in + ": its rows end in line feeds only; save it with CR LF line ends; "
                                     "the table is not converted\n") << c.name;
        } else if (c.fails) {
            EXPECT_EQ(converted.err.rfind("kesttool: " + in + "(1): this row ends in a line feed without", 0), 0u) << converted.err;
        } else {
            EXPECT_EQ(converted.err, "") << c.name;
        }
        kest_test::WriteFile(At("scenario/_music.csv"), music);
    }
}

// A check that could not read a file says so before its report, and its count line counts the
// faults and says that the project did not load whole: a report of the rest is never "0
// findings" with status 1. A whole project keeps the count line as it was.
TEST_F(KesttoolCheck, LoadFaultsComeFirstAndAreCounted) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const struct Case {
        const char* name;
        std::string main;   // scenario/main.csv, raw bytes
        std::string fault;  // the first line of standard error; "" none
        std::string count;  // the count line of standard output
        int status;
    } cases[] = {
        {"a quote left open in a text cell", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"open\r\n3,,x\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 2, line 3)",
         // Besides the fault: the loader's box and the start label the chapter would have held;
         // the file after it that the stop leaves out, and a project with no script loaded.
         "5 findings (0 about words the game runs itself, 2 others, 3 load faults); the project did not load whole", 1},
        {"a zero byte and an unknown word", std::string("%line%,%seq%,%text%\r\n1,@start,\r\n2,$bogus,\r\n3,,y\0z\r\n", 51),
         "kesttool: scenario/main.csv(3): a zero byte ends the text (line 4); the rest of the file is not read",
         "2 findings (0 about words the game runs itself, 1 others, 1 load faults); the project did not load whole", 1},
        {"a whole project", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,x\r\n", "",
         "0 findings (0 about words the game runs itself, 0 others)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::WriteFile(At("scenario/main.csv"), c.main);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.status) << run.err;
        // The first line of the tool's own (the game's set-up boxes may come before it), and
        // before the check's summary.
        const size_t at = run.err.find("kesttool: ");
        if (c.fault.empty()) {
            EXPECT_EQ(at, std::string::npos) << run.err;
        } else {
            ASSERT_NE(at, std::string::npos) << run.err;
            EXPECT_EQ(run.err.substr(at, run.err.find('\n', at) - at), c.fault) << run.err;
            EXPECT_LT(at, run.err.find("スクリプトエラーチェック")) << run.err;
        }
        // The count line after the report (the other findings follow it).
        EXPECT_NE(run.out.find("\n" + c.count + "\n"), std::string::npos) << run.out;
    }
}

// A check that cannot make its copy of the saves (the temporary folder is missing) says that
// it did not run, and why.
TEST_F(KesttoolCheck, ACheckThatCannotBeSetUpSaysItDidNotRun) {
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,x\n");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario check " + Game().string(), "TMPDIR=" + (dir / "missing").string());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("kesttool: the check did not run: "), std::string::npos) << run.err;
}

// Files an editor shows as intended but the player reads otherwise are load faults: named with
// the file, the first such row and the cure by the check, the trace and the game's own log.
TEST_F(KesttoolCheck, FilesAnEditorShowsAsIntendedAreNamedWithTheirRow) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const std::string header = "%line%,%seq%,%text%\r\n";
    std::string page;
    ASSERT_TRUE(kp::Utf8ToSjis("2,,よし\r\n", page));
    const std::string sed = " throughout (for example: sed -i 's/\\r*$/\\r/' <file>)\n";
    struct Case {
        const char* name;
        std::string bytes;  // main.csv
        std::string fault;  // after "scenario/main.csv"
    } cases[] = {
        // "」" ends in 0x8D, which code page 932 takes with the carriage return after it: the
        // row ends are not named beside the encoding.
        {"a chapter saved as UTF-8 with CR LF", header + "1,@start,\r\n2,,「よし」\r\n3,,x\r\n",
         "(2): the text is UTF-8 (its first such character is in this row), where code page 932 is read; convert it "
         "with iconv -f UTF-8 -t CP932 <file> -o <new file>, which stops at a character code page 932 lacks\n"},
        {"a byte-order mark", "\xEF\xBB\xBF" + header + "1,@start,\r\n" + page,
         ": the file starts with a UTF-8 byte-order mark, which is read as text of its first cell; remove its three "
         "bytes: tail -c +4 <file> > <new file>\n"},
        {"CR LF and bare LF rows mixed", header + "1,@start,\r\n2,,x\n3,,y\r\n",
         "(2): this row ends in a line feed without a carriage return, so the next row joins it; save the file with "
         "CR LF line ends" + sed},
        {"rows ending in CR CR LF", header + "1,@start,\r\r\n" + page,
         "(1): this row ends in CR CR LF, which reads as one more empty row; save the file with CR LF line ends" + sed},
    };
    for (const Case& c : cases) {
        kest_test::WriteFile(At("scenario/main.csv"), c.bytes);
        std::filesystem::remove(Game() / "log_system.txt");
        const std::string line = "scenario/main.csv" + c.fault;
        const kest_test::ToolRun check = Run("scenario check");
        EXPECT_EQ(check.status, 1) << c.name << "\n" << check.err;
        EXPECT_NE(check.err.find("kesttool: " + line), std::string::npos) << c.name << "\n" << check.err;
        if (c.fault.find("line feed without") == std::string::npos) {
            EXPECT_EQ(check.err.find("line feed without"), std::string::npos) << c.name << "\n" << check.err;
        }
        EXPECT_NE(kest_test::ReadFile(Game() / "log_system.txt").find(line), std::string::npos) << c.name;
        const kest_test::ToolRun trace = Run("scenario trace");
        EXPECT_EQ(trace.status, 1) << c.name << "\n" << trace.err;
        EXPECT_NE(trace.err.find("kesttool: " + line), std::string::npos) << c.name << "\n" << trace.err;
    }
}

// The writer's mistakes that the report passes over or hides among the game's own words: after
// the count line, every other finding again with its place and word, and what the report does
// not hold (a write to an undeclared variable, a header cell with one '%' only, a variable the
// game's own code needs); each makes status 1.
TEST_F(KesttoolCheck, TheWritersMistakesAreListedAfterTheCountLine) {
    const std::string chapter = "%line%,%seq%,%text%\n1,@start,\n↓,$set_title 第一話,\n";
    const std::string flags = "%%battle1_clear,g,0\n%%battle2_clear,g,0\n%%battle3_clear,g,0\n%%battle4_clear,g,0\n"
                              "%%battle5_clear,g,0\n";
    struct Case {
        const char* name;
        std::string script;     // main.csv
        std::string variables;  // the rows of _variable.csv
        std::string closing;    // from the count line on
    } cases[] = {
        {"a set", chapter + "2,\"$fset %letter,2\",\n3,,よし\n", flags + "%letter,l,0\n",
         "1 findings (1 about words the game runs itself, 0 others)\n"},
        {"a mistyped command word", chapter + "2,\"$fste %%q48_open,1\",\n3,,よし\n", flags + "%%q48_open,g,0\n",
         "2 findings (1 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] 未定義のシーケンスコマンドかも知れません:$fste\n"},
        {"a set of a mistyped variable", chapter + "2,\"$fset %lettr,2\",\n3,,よし\n", flags + "%letter,l,0\n",
         "2 findings (1 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] $fset writes the variable \"%lettr\", which the tables (_variable) do not declare\n"},
        {"a header cell without its closing %", "%line%,%seq%,%text\n1,@start,\n2,,よし\n", flags,
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(0)] \"%text\": no column has this name; did you mean \"%text%\"?\n"
         "other: [main(0)] the header has no %text% column, so every page of the file shows no text\n"},
        {"a route variable missing", chapter + "2,$lg_DetermineRoute max,\n3,,よし\n",
         flags + "%pt_dravin,l,0\n%pt_lusane,l,0\n%pt_mirado,l,0\n%pt_pelice,l,0\n%route,l,0\n",
         "3 findings (2 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] $lg_DetermineRoute uses the variable \"%pt_tovane\", which the tables (_variable) do not "
         "declare\n"},
        {"a route word going to a missing label", chapter + "2,\"$on_route_gosub ,start,,,,gone\",\n3,,よし\n",
         flags + "%route,l,0\n",
         "3 findings (2 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] $on_route_gosub goes to the label \"gone\", which no script file has\n"},
        {"a missing file among the game's words",
         "%line%,%seq%,%bg%,%text%\n1,@start,,\n↓,$set_title 第一話,,\n2,,9,よし\n", flags,
         "2 findings (1 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] 未定義のＢＧが使用されている:9\n"},
    };
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    for (const Case& c : cases) {
        Write("scenario/main.csv", c.script);
        Write("scenario/_variable.csv", "%name%,%type%,%default%\n" + c.variables);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.closing.find("\nother: ") == std::string::npos ? 0 : 1) << c.name << "\n" << run.err;
        const size_t count = run.out.find(" findings (");
        ASSERT_NE(count, std::string::npos) << c.name << "\n" << run.out;
        const size_t start = run.out.rfind('\n', count);
        EXPECT_EQ(run.out.substr(start == std::string::npos ? 0 : start + 1), c.closing) << c.name << "\n" << run.out;
    }

    // The minigame flags deleted from the tables: the game sets them at every new game.
    Write("scenario/main.csv", chapter + "2,,よし\n");
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%%battle2_clear,g,0\n%%battle3_clear,g,0\n"
                                    "%%battle4_clear,g,0\n%%battle5_clear,g,0\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("\nother: [game] every new game uses the variable \"%%battle1_clear\", which the tables "
                           "(_variable) do not declare\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("%%battle2_clear"), std::string::npos) << run.out;
    // Its error box, shown by the game's own start, is a finding too.
    EXPECT_NE(run.out.find("\nother: [error box] "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("findings (1 about words the game runs itself, 0 others)"), std::string::npos) << run.out;
}

// Header cells as the player reads them, and encodings on evidence: a cell without '%' signs is
// the writer's own column and no finding; one meant as a name that names no column is a finding
// with the nearest name; a byte-order mark is named once; a table that reads as code page 932
// and as UTF-8 alike is a warning that neither counts nor fails the check, while UTF-8 that code
// page 932 cannot read is still a load fault.
TEST_F(KesttoolCheck, HeaderAndEncodingShapes) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const std::string pages = "1,@start,,\n2,,よし,\n";
    std::string markBom;
    ASSERT_TRUE(kp::Utf8ToSjis("%line%,%seq%,%text%\r\n1,@start,\r\n2,,よし\r\n", markBom));
    markBom = "\xEF\xBB\xBF" + markBom;
    const std::string bom = "the file starts with a UTF-8 byte-order mark";
    const std::string clean = "0 findings (0 about words the game runs itself, 0 others)\n";
    struct Case {
        const char* name;
        std::string main;     // main.csv, UTF-8 converted; raw bytes when `raw`
        bool raw;
        std::string define;   // _define.csv, raw bytes; "" none
        std::string closing;  // standard output from the count line on
    } cases[] = {
        {"a memo column", "%line%,%seq%,%text%,memo\n" + pages, false, "", clean},
        // Near no column name: read as the writer's own column, a warning only.
        {"a memo column between % signs", "%line%,%seq%,%text%,%memo%\n" + pages, false, "",
         clean + "warning: [main(0)] \"%memo%\": no column has this name and none is near it; the game does not read "
                 "this column\n"},
        {"a name mistyped", "%line%,%seq%,%text%,%nmae%\n" + pages, false, "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(0)] \"%nmae%\": no column has this name; did you mean \"%name%\"?\n"},
        {"a slot name mistyped, in capitals", "%line%,%seq%,%text%,%ST3_FCAE%\n" + pages, false, "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(0)] \"%ST3_FCAE%\": no column has this name; did you mean \"%st3_face%\"?\n"},
        // The mark hides "%line%": the file stops at its first row, and the file after it
        // (which holds the game's start label) is not read, so no script loaded whole.
        {"a byte-order mark", markBom, true, "",
         "7 findings (0 about words the game runs itself, 3 others, 4 load faults); the project did not load whole\n"
         "load fault: scenario/main.csv: " + bom + ", which is read as text of its first cell; remove its three "
         "bytes: tail -c +4 <file> > <new file>\n"
         "load fault: scenario/main.csv(1): a row with content but no line number (line 2)\n"
         "load fault: scenario/_project: 1 listed script file after \"main\" is not loaded, since the loading ends at "
         "the first file that fails: sub\n"
         "load fault: scenario/_project: no listed script file loaded whole (2 listed): there is no script to start\n"
         "other: [game] every new game starts at the label \"q47_start\", which no script file has\n"
         "other: [error box] 行番号行以外でのラベルは不正です [1]\n"
         "other: [error box] 行番号が指定されていません At #0 (1)\n"},
        // Level-2 kanji each before a katakana or a punctuation mark: a chapter in code page 932
        // whose UTF-8 reading is three kanji each alone between letters.
        {"a chapter of level-2 kanji before katakana", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\xE5\x8C\x81\x76"
         "\xE6\x98\x83\x46\xE5\xA2\x83\x63\r\n", true, "",
         clean + "warning: scenario/main.csv(2): the text reads as code page 932 and as UTF-8 alike (from this row) and "
                 "is read as code page 932; if it was saved as UTF-8, convert it with iconv -f UTF-8 -t CP932 <file> -o "
                 "<new file>\n"},
        // 燿ア in code page 932 is E0 A0 83 41, also well-formed UTF-8.
        {"a define that reads as UTF-8 too", "%line%,%seq%,%text%\n1,@start,\n2,,よし\n", false,
         "%name%,%replace%\r\nmark,\xE0\xA0\x83\x41\r\n",
         clean + "warning: scenario/_define.csv(1): the text reads as code page 932 and as UTF-8 alike (from this "
                 "row) and is read as code page 932; if it was saved as UTF-8, convert it with iconv -f UTF-8 -t "
                 "CP932 <file> -o <new file>\n"},
        {"a define saved as UTF-8", "%line%,%seq%,%text%\n1,@start,\n2,,よし\n", false,
         "%name%,%replace%\r\nmark,\xE6\xBC\xA2\xE5\xAD\x97,x\r\n",
         "1 findings (0 about words the game runs itself, 0 others, 1 load faults); the project did not load whole\n"
         "load fault: scenario/_define.csv(1): the text is UTF-8 (its first such character is in this row), where "
         "code page 932 is read; convert it with iconv -f UTF-8 -t CP932 <file> -o <new file>, which stops at a "
         "character code page 932 lacks\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.raw) {
            kest_test::WriteFile(At("scenario/main.csv"), c.main);
        } else {
            Write("scenario/main.csv", c.main);
        }
        kest_test::WriteFile(At("scenario/_define.csv"), c.define.empty() ? "%name%,%replace%\r\n" : c.define);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.closing.compare(0, clean.size(), clean) == 0 ? 0 : 1) << run.err;
        const size_t count = run.out.find(" findings (");
        ASSERT_NE(count, std::string::npos) << run.out;
        const size_t start = run.out.rfind('\n', count);
        EXPECT_EQ(run.out.substr(start == std::string::npos ? 0 : start + 1), c.closing) << run.out;
        // The mark once on each stream: as a load fault, never again as a header cell.
        const auto occurrences = [](const std::string& text, const std::string& part) {
            size_t n = 0;
            for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(occurrences(run.err, bom), c.main.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 1u : 0u) << run.err;
    }
}

// Two mistakes that stop a page or a file without a word of their own: a page written on a
// label row (the run enters the label and shows nothing), and a label defined twice (the file
// stops loading there; what follows it, labels not found, comes after the cause, which is named
// with its file and row in the report itself).
TEST_F(KesttoolCheck, APageOnALabelRowAndALabelDefinedTwice) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const std::string header = "%line%,%seq%,%effect%,%music%,%voice%,%name%,%pageflag%,%truename%,%st0_name%,%text%\n";
    Write("scenario/main.csv", header + "1,@start,,,,,,,,\n10,&nf3_normal,,,,澪,0,澪,澪,「霧が深いですね…」\n"
                                        "11,,,,,,,,,よし\n");
    kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("\n1 findings (0 about words the game runs itself, 1 others)\n"
                           "other: [main(2):10] the page cells of a label row are not read\n"),
              std::string::npos)
        << run.out;

    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,*lamp,\n3,,よし\n4,$go lamp,\n5,*lamp,\n"
                               "6,@later,\n7,$go later,\n");
    run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    const size_t count = run.out.find(" findings (");
    ASSERT_NE(count, std::string::npos) << run.out;
    const std::string listed = run.out.substr(run.out.find('\n', count) + 1);
    const std::string fault =
        "load fault: scenario/main.csv(5): a label of this name is loaded already (line 6), first at "
        "scenario/main.csv(2) (line 3): *lamp\n";
    EXPECT_EQ(listed.substr(0, fault.size()), fault) << run.out;
    EXPECT_NE(listed.find("other: [error box] 同名のラベルが存在します[*lamp] scenario/main.csv(5) (line 6), first at "
                          "scenario/main.csv(2) (line 3)\n"),
              std::string::npos)
        << run.out;
}

// The cure a byte-order mark's cause prints works on its file, as printed: a chapter in UTF-8
// and one in code page 932, each after a mark, check clean once it has run.
TEST_F(KesttoolCheck, TheCureOfAByteOrderMarkWorksOnItsFile) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    std::string cp932;
    ASSERT_TRUE(kp::Utf8ToSjis("%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"「よし」\"\r\n", cp932));
    const struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-8", "\xEF\xBB\xBF%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"「よし」\"\r\n"},
        {"code page 932", "\xEF\xBB\xBF" + cp932},
    };
    const std::filesystem::path file = At("scenario/main.csv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kest_test::WriteFile(file, c.bytes);
        kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, 1);
        const std::string mark = "byte-order mark";
        const size_t cause = run.err.find(mark);
        ASSERT_NE(cause, std::string::npos) << run.err;
        // The mark comes first among the file's causes.
        EXPECT_EQ(run.err.find("UTF-8 (its first"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("looks like UTF-8"), std::string::npos) << run.err;
        const size_t start = run.err.find(": tail ", cause) + 2;
        std::string cure = run.err.substr(start, run.err.find_first_of("(\n", start) - start);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"<file>", file.string()},
                                       {"<new file>", (dir / "new.csv").string()}}) {
            ASSERT_NE(cure.find(from), std::string::npos) << cure;
            cure.replace(cure.find(from), from.size(), to);
        }
        ASSERT_EQ(std::system(cure.c_str()), 0) << cure;
        EXPECT_EQ(kest_test::ReadFile(dir / "new.csv"), cp932);
        std::filesystem::rename(dir / "new.csv", file);
        run = Run("scenario check");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("kesttool: "), std::string::npos) << run.err;
    }
}

// A project table that is missing is skipped by the game without a word: the check names it
// last, as a warning that neither counts nor fails; either form of the table present is enough.
TEST_F(KesttoolCheck, AMissingTableIsAWarning) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,よし\n");
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    const std::string warning = ": the table is missing (neither .csv nor .bcs opens); the game goes on without it and "
                                "says nothing\n";
    std::filesystem::remove(At("scenario/_music.csv"));
    std::filesystem::remove(At("scenario/_event.csv"));
    kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 0) << run.err;
    const size_t count = run.out.find(" findings (");
    ASSERT_NE(count, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(run.out.rfind('\n', count) + 1),
              "0 findings (0 about words the game runs itself, 0 others)\n"
              "warning: scenario/_music" + warning + "warning: scenario/_event" + warning)
        << run.out;

    // The binary form alone.
    Write("scenario/_event.csv", "%no%,%label%\n");
    ASSERT_TRUE(kest_test::WriteTable(dir / "music.csv", "%no%,%filename%\n"));
    const std::string convert = "table csv2bcs " + (dir / "music.csv").string() + " " + (At("scenario/_music.bcs")).string();
    ASSERT_EQ(kest_test::Kesttool(dir, convert).status, 0);
    run = Run("scenario check");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("warning: "), std::string::npos) << run.out;
}

TEST_F(KesttoolCheck, FailuresEndWithStatus1) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n");
    std::filesystem::create_directory(Game() / "debug.txt");
    kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("debug.txtがオープンできません"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kesttool: \"debug.txt\" cannot be written (a folder has its name)"), std::string::npos) << run.err;
    std::filesystem::remove(Game() / "debug.txt");

    Write("scenario/_bg.csv", "%nono%\n1\n");  // a required column missing: the tables do not load
    run = Run("scenario check");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kesttool: "), std::string::npos) << run.err;
}

// The reports the check and the trace print, with standard output on a full device: the run
// fails, and its last line names the cause, however the command flushed what it printed.
TEST_F(KesttoolCheck, AReportPrintedOntoAFullDiskFailsWithTheCause) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,よし\n");
    for (const char* command : {"scenario check", "scenario trace"}) {
        SCOPED_TRACE(command);
        const kest_test::ToolRun run =
            kest_test::KesttoolThroughPipe("", std::string(command) + " " + Game().string(), "/dev/full");
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string line = "kesttool: cannot write to standard output (No space left on device)\n";
        EXPECT_TRUE(run.err.size() >= line.size() && run.err.compare(run.err.size() - line.size(), line.size(), line) == 0)
            << run.err;
    }
}

TEST_F(KesttoolCheck, PackListsMembersThatTheOtherToolsRead) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,こんにちは\n");
    const kest_test::ToolRun pack = kest_test::Kesttool(dir, "scenario pack " + Game().string() + " data.dat");
    ASSERT_EQ(pack.status, 0) << pack.err;
    ASSERT_NE(pack.out.find("tabledata "), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("\nmain "), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("\nsub "), std::string::npos) << pack.out;
    EXPECT_NE(pack.out.find("data.dat: 3 members\n"), std::string::npos) << pack.out;
    // An archive that cannot be written is refused with the reason.
    const kest_test::ToolRun nowhere = kest_test::Kesttool(dir, "scenario pack " + Game().string() + " nodir/x.dat");
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("the archive was not built: nodir/x.dat: its folder does not exist"), std::string::npos)
        << nowhere.err;

    const std::string archive = (Game() / "data.dat").string();
    const kest_test::ToolRun list = kest_test::Kesttool(dir, "archive list " + archive, "KEST_GAME_DIR=" + Game().string());
    ASSERT_EQ(list.status, 0) << list.err;
    for (const char* member : {"TABLEDATA", "MAIN", "SUB"}) {
        EXPECT_NE(list.out.find(member), std::string::npos) << list.out;
    }
    const std::string env = "KEST_GAME_DIR=" + Game().string();
    ASSERT_EQ(kest_test::Kesttool(dir, "archive extract " + archive + " main " + (dir / "main.bcs").string(), env).status, 0);
    const kest_test::ToolRun table = kest_test::Kesttool(dir, "table dump " + (dir / "main.bcs").string());
    EXPECT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("こんにちは"), std::string::npos) << table.out;
    ASSERT_EQ(kest_test::Kesttool(dir, "archive extract " + archive + " tabledata " + (dir / "t.cdb").string(), env).status, 0);
    const kest_test::ToolRun image = kest_test::Kesttool(dir, "cdb dump " + (dir / "t.cdb").string());
    EXPECT_EQ(image.status, 0) << image.err;
    EXPECT_NE(image.out.find("bg1.pgx"), std::string::npos) << image.out;

    Write("scenario/_project.csv", "%filename%\nmain\nlost\n");
    const kest_test::ToolRun failed = kest_test::Kesttool(dir, "scenario pack " + Game().string() + " other.dat");
    EXPECT_EQ(failed.status, 1);
    EXPECT_FALSE(std::filesystem::exists(Game() / "other.dat"));
}

}  // namespace
