// kesttool scenario check and scenario pack, end to end on a small game folder: the report
// printed in UTF-8 and written as "debug.txt", the summary on standard error, the status by
// section, a report that cannot be opened; the archive's members listed, extracted and dumped
// by the other kesttool commands.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/present.h"
#include "platform/text.h"
#include "support/support.h"

namespace {

class KesttoolCheck : public ::testing::Test {
protected:
    void SetUp() override {
        kest_test::CopyBuiltModules(Game());
        Picture("pic/bg1.pgx");
        Picture("pic/cg1.pgx");
        Write("scenario/_project.csv", "%filename%\nmain\nsub\n");
        Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n");
        Write("scenario/_music.csv", "%no%,%filename%\n4,none.wav\n");
        Write("scenario/sub.csv", "%line%,%seq%,%text%\n1,@other,\n2,,また\n");
    }

    std::filesystem::path Game() const { return dir / "game"; }

    void Write(const std::string& name, const std::string& utf8) {
        ASSERT_TRUE(kest_test::WriteTable(Game() / name, utf8)) << utf8;
    }

    void Picture(const std::string& name) {
        std::vector<uint32_t> pixels(16 * 16, 0x336699);
        const std::string png = (dir / "picture.png").string();
        ASSERT_TRUE(kp::WritePng(png, pixels.data(), 16, 16));
        std::filesystem::create_directories((Game() / name).parent_path());
        ASSERT_EQ(kest_test::Kesttool(dir, "pgx make " + png + " " + (Game() / name).string()).status, 0);
    }

    kest_test::ToolRun Run(const std::string& args) { return kest_test::Kesttool(dir, args + " " + Game().string()); }

    kest_test::TempDir dir;
};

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
         "3 findings (0 about words the game runs itself, 3 others)\n",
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
        if (c.status == 0) kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
        const kest_test::ToolRun run = Run("scenario check");
        std::filesystem::remove(Game() / "music" / "none.wav");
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
        // debug.txt holds the same text (without the closing line) in code page 932 with "\r\n"
        // where the game writes it.
        std::string written;
        ASSERT_TRUE(kp::Utf8ToSjis(c.report.substr(0, c.report.rfind('\n', c.report.size() - 2) + 1), written));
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
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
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
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    for (const Case& c : cases) {
        Write("scenario/main.csv", c.script);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.out << run.err;
        ASSERT_GE(run.out.size(), 2u) << c.name;
        const size_t last = run.out.rfind('\n', run.out.size() - 2);
        EXPECT_EQ(run.out.substr(last + 1), c.closing) << c.name << "\n" << run.out;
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
         "formed (row 2, line 3); the text looks like UTF-8, where code page 932 is read\n"},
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
        const std::string project = kest_test::ReadFile(Game() / "scenario/_project.csv");
        const std::string music = kest_test::ReadFile(Game() / "scenario/_music.csv");
        kest_test::WriteFile(Game() / "scenario/main.csv", fine);
        if (c.file == "scenario/main.bcs") std::filesystem::remove(Game() / "scenario/main.csv");
        kest_test::WriteFile(Game() / c.file, c.bytes);
        std::filesystem::remove(Game() / "log_system.txt");
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        EXPECT_NE(run.err.find(c.fault), std::string::npos) << c.name << "\n" << run.err;
        // The game's own log names the file beside its message.
        const std::string line = c.fault.substr(std::string("kesttool: ").size());
        EXPECT_NE(kest_test::ReadFile(Game() / "log_system.txt").find(line), std::string::npos) << c.name;
        std::filesystem::remove(Game() / "scenario/main.bcs");
        kest_test::WriteFile(Game() / "scenario/_project.csv", project);
        kest_test::WriteFile(Game() / "scenario/_music.csv", music);
    }
    // The same game whole passes.
    kest_test::WriteFile(Game() / "scenario/main.csv", fine);
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.find("kesttool: "), std::string::npos) << run.err;
}

// A text whose rows end in line feeds only still reads as one row; the game's log, the check
// and csv2bcs name the file. A file that holds carriage returns is not named, even with a line
// feed of its own inside a cell.
TEST_F(KesttoolCheck, FilesWhoseRowsEndInLineFeedsOnlyAreNamed) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    const std::string fine = "%line%,%seq%,%text%\r\n1,@start,\r\n2,,x\r\n";
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        bool named;
    } cases[] = {
        {"a script", "scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,x\n", true},
        {"a table", "scenario/_music.csv", "%no%,%filename%\n4,none.wav\n", true},
        {"a script with one row end", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\n2,,x\n", false},
        {"a line feed in a cell", "scenario/main.csv", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"a\nb\"\r\n", false},
    };
    for (const Case& c : cases) {
        const std::string music = kest_test::ReadFile(Game() / "scenario/_music.csv");
        kest_test::WriteFile(Game() / "scenario/main.csv", fine);
        kest_test::WriteFile(Game() / c.file, c.bytes);
        std::filesystem::remove(Game() / "log_system.txt");
        const std::string line = c.file + ": its rows end in line feeds only; save it with CR LF line ends\n";

        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.named ? 1 : 0) << c.name << "\n" << run.err;
        EXPECT_EQ(run.err.find("kesttool: " + line) != std::string::npos, c.named) << c.name << "\n" << run.err;
        EXPECT_EQ(kest_test::ReadFile(Game() / "log_system.txt").find(line) != std::string::npos, c.named) << c.name;

        // csv2bcs converts it as it reads, with one warning line.
        const std::string in = (Game() / c.file).string();
        const kest_test::ToolRun converted = kest_test::Kesttool(dir, "table csv2bcs " + in + " " + (dir / "out.bcs").string());
        EXPECT_EQ(converted.status, 0) << c.name << "\n" << converted.err;
        EXPECT_EQ(converted.err, c.named ? "kesttool: " + in + ": its rows end in line feeds only; save it with CR LF line ends\n" : "")
            << c.name;
        kest_test::WriteFile(Game() / "scenario/_music.csv", music);
    }
}

// A check that could not read a file says so before its report, and its count line counts the
// faults and says that the project did not load whole: a report of the rest is never "0
// findings" with status 1. A whole project keeps the count line as it was.
TEST_F(KesttoolCheck, LoadFaultsComeFirstAndAreCounted) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    const struct Case {
        const char* name;
        std::string main;   // scenario/main.csv, raw bytes
        std::string fault;  // the first line of standard error; "" none
        std::string count;  // the last line of standard output
        int status;
    } cases[] = {
        {"a quote left open in a text cell", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,\"open\r\n3,,x\r\n",
         "kesttool: scenario/main.csv: the text does not read as a table: a quoted cell is not closed or not well "
         "formed (row 2, line 3)",
         "1 findings (0 about words the game runs itself, 0 others, 1 load faults); the project did not load whole", 1},
        {"a zero byte and an unknown word", std::string("%line%,%seq%,%text%\r\n1,@start,\r\n2,$bogus,\r\n3,,y\0z\r\n", 51),
         "kesttool: scenario/main.csv(3): a zero byte ends the text (line 4); the rest of the file is not read",
         "2 findings (0 about words the game runs itself, 1 others, 1 load faults); the project did not load whole", 1},
        {"a whole project", "%line%,%seq%,%text%\r\n1,@start,\r\n2,,x\r\n", "",
         "0 findings (0 about words the game runs itself, 0 others)", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::WriteFile(Game() / "scenario/main.csv", c.main);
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
        ASSERT_FALSE(run.out.empty());
        const size_t start = run.out.rfind('\n', run.out.size() - 2);
        EXPECT_EQ(run.out.substr(start == std::string::npos ? 0 : start + 1), c.count + "\n") << run.out;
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

TEST_F(KesttoolCheck, FailuresEndWithStatus1) {
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n");
    std::filesystem::create_directory(Game() / "debug.txt");
    kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("debug.txtがオープンできません"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("kesttool: debug.txt cannot be opened"), std::string::npos) << run.err;
    std::filesystem::remove(Game() / "debug.txt");

    Write("scenario/_bg.csv", "%nono%\n1\n");  // a required column missing: the tables do not load
    run = Run("scenario check");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("kesttool: "), std::string::npos) << run.err;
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
