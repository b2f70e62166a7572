// A script writer's mistakes in the demo game, run through `kesttool scenario play --game`: a
// chapter saved with line feeds only is named before the run (not only by its symptom, a `$go`
// "label not found" in another file), a command word nobody runs is logged with its row once
// per place, and a write to an undeclared variable is logged with its row beside the box.
#include <filesystem>
#include <string>

#include "game_fixture.h"
#include "support/support.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

TEST(WriterMistakesRun, AChapterWithLineFeedsOnlyIsNamedByPlayGame) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    const fs::path chapter = GameDir(dir) / "data/scenario/q49.csv";
    std::string bytes = kest_test::ReadFile(chapter);
    ASSERT_NE(bytes.find("\r\n"), std::string::npos);
    std::erase(bytes, '\r');
    kest_test::WriteFile(chapter, bytes);
    kest_test::WriteFile(dir / "close.txt", "500 close\n");
    const kest_test::ToolRun run = PlayGame(dir, "--script '" + (dir / "close.txt").string() + "'");
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("kesttool: scenario/q49.csv: its rows end in line feeds only; save it with CR LF line ends\n"),
              std::string::npos)
        << run.err;
}

TEST(WriterMistakesRun, TheGameLogsTheWordsItSkipsAndTheUndeclaredWritesWithTheirRow) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    // A chapter of its own: the mistyped word runs twice from one row (the loop goes round once
    // more), then a set of a mistyped variable, then a page.
    ASSERT_TRUE(AddTestChapter(dir,
                               "%line%,%seq%,%text%\n"
                               "1,@zz_start,\n"
                               "2,\"$fste %%q48_open,1\",\n"
                               "3,\"$fadd %zb_result,1\",\n"
                               "↓,\"$cmp %zb_result,<,2\",\n"
                               "↓,$true,\n"
                               "↓,$go zz_start,\n"
                               "4,\"$fset %lettr,2\",\n"
                               "5,,おわり\n"));
    const kest_test::ToolRun run = PlayGame(dir, "--auto --label zz_start", "KEST_DEBUG=1");
    EXPECT_NE(run.out.find("ended after 1 pages"), std::string::npos) << run.out << run.err;
    // The box keeps its own words; the run ends with status 1 for it.
    EXPECT_NE(run.err.find("messagebox: エラー: 定義されていない変数が参照されました(%lettr)\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.status, 1);

    const std::string unknown = "[zz(2):2] unknown command word \"$fste\": the row is passed over\n";
    const std::string write =
        "[zz(7):4] the variable %lettr, which the tables (_variable) do not declare, was written; the value is not kept\n";
    const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
    EXPECT_EQ(Occurrences(log, unknown), 1u) << log;
    EXPECT_EQ(Occurrences(log, write), 1u) << log;
    EXPECT_EQ(Occurrences(run.err, unknown), 1u) << run.err;  // the debug output
    EXPECT_EQ(Occurrences(run.err, write), 1u) << run.err;
}

}  // namespace
