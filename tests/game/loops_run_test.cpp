// Plays that cannot go on, in the game's own session: a script that keeps raising errors without
// showing a page stops after ten error boxes, and a loop of rows without a page stops at the
// loop guard; either way the play ends with one report naming the row and the session returns
// to the title, as after `$exit`. A row of megabytes shows a box of a readable length.
#include <filesystem>
#include <string>
#include <vector>

#include "core/report.h"
#include "game/app_class.h"
#include "platform/headless.h"
#include "scenario/sc_scenario.h"
#include "tests/game/window_fixture.h"

using namespace game_test;

namespace {

std::string Repeat(const std::string& piece, size_t n) {
    std::string out;
    out.reserve(piece.size() * n);
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

// The lines of the system log that contain `part`.
std::vector<std::string> LogLinesWith(const std::filesystem::path& log, const std::string& part) {
    std::vector<std::string> found;
    const std::string text = std::filesystem::exists(log) ? kest_test::ReadFile(log) : std::string();
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.find(part) != std::string::npos) found.push_back(line);
        start = end + 1;
    }
    return found;
}

TEST(LoopsRun, APlayThatCannotGoOnEndsWithOneReportAndTheTitleReturns) {
    // A character of two bytes after an odd number of bytes: the box's cut at 512 bytes falls
    // inside one of them and must keep it whole.
    const std::string wide = Repeat(Sjis("あ"), 1 << 20);
    const std::string badRow = "$fset x" + wide + "\\";  // a parameter ending in an escape
    const std::string badBox = "[q47(2):2] " + Sjis("書式エラー [") + badRow + "]";
    const struct Case {
        const char* name;
        std::string rows;  // after "1,@q47_start"
        size_t boxes;
        std::string box;     // the first box's text (CP932; "": not compared)
        std::string logged;  // the system log's report ("" for none)
    } cases[] = {
        {"an undefined variable in a loop", "2,*spin\r\n3,\"$fset nothere,1\"\r\n4,$go spin\r\n", 10,
         Sjis("定義されていない変数が参照されました(nothere)"), "[q47(3):3] 10 errors without a page: the play ends"},
        {"a missing label in a loop", "2,*spin\r\n3,$go nowhere\r\n4,$go spin\r\n", 10,
         "[q47(3):3] " + Sjis("go:指定ラベルが見つからない:(nowhere);"), "[q47(3):3] 10 errors without a page: the play ends"},
        // Each call reports the return label twice (the go, the gosub) and still goes deeper.
        {"a recursion whose return label is missing", "2,\"$gosub rec,gone\"\r\n3,&rec\r\n4,\"$gosub rec,gone\"\r\n", 10, "",
         "[q47(4):4] 10 errors without a page: the play ends"},
        // Rounds of three rows after the start label's: the millionth row is the go.
        // Its box is in the log too, as every box is.
        {"a loop without a page", "2,*spin\r\n3,\"$cmp 1,==,1\"\r\n4,$go spin\r\n", 1,
         "[q47(4):4] a loop of commands without a page",
         "messagebox: " + Sjis("エラー") + ": [q47(4):4] a loop of commands without a page"},
        // The row's parameters are then missing: a second box.
        {"a row of two megabytes that does not parse", "2," + badRow + "\r\n3,$exit\r\n", 2,
         badBox.substr(0, 11 + 511) + Sjis("…") + "(" + std::to_string(badBox.size() - 11) + " bytes)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        MakeGameFolder(dir);
        kest_test::WriteFile(GameDir(dir) / "data/scenario/q47.csv",
                             Sjis("%line%,%seq%,%music%,%voice%,%bg%,%truename%,%name%,%text%\r\n1,@q47_start,,,,,,\r\n") +
                                 c.rows);
        KestGameSetup game(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game.Start(error)) << error;
        KestSkipFade();
        kp::headless::ClearMessageBoxes();
        KestSystemLog().Close();  // the next line opens the log of this game folder
        // Back from the play is back at the title: the title's loop called it.
        EXPECT_EQ(game.App()->PlayScenario(nullptr), 0);
        KestSystemLog().Close();
        const auto& boxes = kp::headless::MessageBoxes();
        EXPECT_EQ(boxes.size(), c.boxes);
        if (!boxes.empty() && !c.box.empty()) {
            EXPECT_EQ(boxes[0].text, c.box);
        }
        for (size_t i = 0; i < boxes.size() && i < c.boxes; ++i) EXPECT_LE(boxes[i].text.size(), 600u) << i;
        const std::vector<std::string> reports = LogLinesWith(GameDir(dir) / "log_system.txt", "without a page");
        EXPECT_EQ(reports, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
        EXPECT_TRUE(AvgGetScPlayer()->IsCallStackEmpty());
    }
}

}  // namespace
