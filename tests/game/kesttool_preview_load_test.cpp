// How `scenario play --game` goes on where the game leaves a pass of its session: a save loaded
// inside the play (a quick load, a load from the load screen) plays on from the loaded page as the game does,
// the input script going on (its later captures written, its later keys answered), and a
// return to the title answered yes ends the run with its own line, never as the story's end.
#include <filesystem>
#include <regex>
#include <string>

#include "game_fixture.h"
#include "kesttool_preview_fixture.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace preview_load_test {

using preview_fixture::Fill;
using preview_fixture::RunTool;

// `count` presses of Return, `apart` ms from each other, as input-script lines.
std::string Returns(int count, int apart) {
    std::string lines;
    for (int i = 0; i < count; ++i) lines += "+" + std::to_string(apart) + " key return down\n+50 key return up\n";
    return lines;
}

// A save on the first page, two pages on, then a load of it, by the quick keys (F7, F8, each
// answered yes) and by the save and load screens (F5, F6, slot 3, yes): the play goes on from
// the saved page (page 1's text again, the pages numbered on), the capture after the load is
// written and the Returns after it carry the story to its end. Before, the run printed "ended
// after <n> pages" with status 0 at the load and wrote nothing of what followed.
TEST(KesttoolPreviewLoad, ALoadPlaysOnFromTheLoadedPage) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv",
                                      "%line%,%seq%,%text%\n1,@q47_start,\n2,,p1\n3,,p2\n4,,p3\n5,$exit normal,\n"));
    // Slot 3 of the save and load screens (two columns of five rows from 20,110, 250 x 94):
    // the pointer moved onto it, a click; then yes (the focus to yes, Return).
    const std::string slot3 = "+1400 move 165 249\n+30 move 170 249\n+30 button left down\n+50 button left up\n"
                              "+450 key left down\n+40 key left up\n+60 key return down\n+40 key return up\n";
    const struct {
        const char* what;
        std::string save, load;
    } cases[] = {
        {"quick save and quick load", "1000 key f7 down\n+50 key f7 up\n+500 answer yes\n",
         "+2000 key f8 down\n+50 key f8 up\n+500 answer yes\n"},
        {"the save and load screens", "1000 key f5 down\n+40 key f5 up\n" + slot3 + "+1400 key escape down\n+40 key escape up\n",
         "+2000 key f6 down\n+40 key f6 up\n" + slot3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "after-load.png");
        kest_test::WriteFile(dir / "s.txt", c.save + Returns(2, 2000) + c.load + "+3000 capture " + (dir / "after-load.png").string() +
                                                "\n" + Returns(6, 2000));
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        const kest_test::ToolRun run =
            RunTool(dir, Fill("scenario play {g} {d}/out --game --script {d}/s.txt --label q47_start", dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        const size_t loaded = run.out.find("loaded a save at ");
        ASSERT_NE(loaded, std::string::npos) << run.out;
        // The loaded page is played again under the next number, and the story runs to its end.
        const std::string after = run.out.substr(loaded);
        EXPECT_TRUE(std::regex_search(after, std::regex("\npage [0-9]+ q47_start:2 [0-9]+ ms -> 1 \\[\\] \\[p1\\]\n"))) << run.out;
        EXPECT_NE(after.find("[p3]\n"), std::string::npos) << run.out;
        EXPECT_TRUE(std::regex_search(after, std::regex("\nended at \\$exit normal after [0-9]+ pages\n$"))) << run.out;
        EXPECT_TRUE(fs::exists(dir / "after-load.png")) << "the capture after the load was not written";
        EXPECT_EQ(run.err.find("kesttool:"), std::string::npos) << run.err;
        EXPECT_TRUE(fs::is_empty(dir / "tmp")) << "the copy of the saves was left behind";
    }
}

// A return to the title ends the play there: the player left the story, so the line says so
// ("returned to the title at <ms> ms after <n> pages") with status 0, as a close by the script
// does; answered no, the story plays on to its end. Before, the run said "ended after 2 pages",
// the words of a story that ran off its end.
TEST(KesttoolPreviewLoad, AReturnToTheTitleEndsTheRunWithItsOwnLine) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data/scenario/q47.csv",
                                      "%line%,%seq%,%text%\n1,@q47_start,\n2,,p1\n3,$request return,\n4,,p2\n5,$exit normal,\n"));
    // The question comes while the second page starts; answered no, the page then waits for a
    // click (the question ended auto play), which the script gives.
    const struct {
        const char* script;
        const char* last;  // a pattern of the last line
    } cases[] = {
        {"0 answer yes\n", "returned to the title at [0-9]+ ms after 2 pages"},
        {"0 answer no\n8000 key return down\n+50 key return up\n", "ended at \\$exit normal after 2 pages"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        kest_test::WriteFile(dir / "s.txt", c.script);
        fs::remove_all(dir / "out");
        fs::create_directories(dir / "out");
        const kest_test::ToolRun run = RunTool(dir, Fill("scenario play {g} {d}/out --game --auto --script {d}/s.txt --label q47_start", dir));
        EXPECT_EQ(run.status, 0) << run.out << run.err;
        EXPECT_TRUE(std::regex_search(run.out, std::regex(std::string("\n") + c.last + "\n$"))) << run.out;
        EXPECT_EQ(run.err.find("kesttool:"), std::string::npos) << run.err;
    }
}

}  // namespace preview_load_test
