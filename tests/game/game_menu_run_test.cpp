// The demo's choice menu end to end: the real program headless through the game's director
// and its menu window, the branch chosen by a click, the exit counters in the global save
// data afterwards (read back with kesttool unseal and cdb dump), and `kesttool scenario play
// --game` with its page lines and frames, played by --auto and --answers without an input
// script, the screen and row it stops waiting at, and its events in time order.
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>

#include "game_fixture.h"
#include "run_checks.h"
#include "platform/present.h"
#include "platform/text.h"
#include "tools/common/demo_game.h"
#include "tools/common/demo_toolbar.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

void Generate(const kest_test::TempDir& dir, const std::string& layout) {
    MakeLayoutFolder(dir, layout);
}

std::string Clicks(int32_t x, int32_t y) { return NudgedClicks(x, y, 3200, 24000); }

std::string Counter(const kest_test::TempDir& dir, const std::string& key) { return GlobalSaveLine(dir, key); }

TEST(GameMenuRun, TheChosenBranchEndsTheGameAndIsCounted) {
    const struct {
        const char* layout;
        int32_t y;             // the entry clicked: the third (true ending) or the first
        bool counted;
    } cases[] = {{"folders", 300, true}, {"archives", 300, true}, {"folders", 170, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.y));
        kest_test::TempDir dir;
        Generate(dir, c.layout);
        // The game ends on the title: its end button ends the run.
        kest_test::WriteFile(dir / "script.txt", FromNewGame(Clicks(400, c.y)) + QuitAtTitle(24000));
        const GameRun run = RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
        ExpectCleanRun(run, c.layout);
        const std::string flag = Counter(dir, "true");
        const std::string count = Counter(dir, "exitcount");
        if (c.counted) {
            EXPECT_NE(flag.find("1"), std::string::npos) << flag;
            EXPECT_NE(count.find("1"), std::string::npos) << count;
        } else {
            EXPECT_EQ(count, "");
        }
    }
}

// The frame shows the demo's first menu: its three entries over background 2 at their rows
// (150, 210, 270), the background between them (a 12 px gap).
bool ShowsTheFirstMenu(const fs::path& png) {
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    if (!kp::ReadPng(png.string(), frame, w, h) || w != 800 || h != 600) return false;
    const std::vector<uint32_t> bg2 = KestDemoBackground(2);
    bool all = true;
    for (const int32_t y : {174, 234, 294}) {
        const size_t at = static_cast<size_t>(y) * 800 + 600;
        all = all && (frame[at] & 0xFFFFFFu) != (bg2[at] & 0xFFFFFFu);
    }
    const size_t gap = static_cast<size_t>(204) * 800 + 600;
    return all && (frame[gap] & 0xFFFFFFu) == (bg2[gap] & 0xFFFFFFu);
}

TEST(GameMenuRun, ScenarioPlayGameShowsTheMenuAndTakesTheBranch) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    kest_test::WriteFile(dir / "script.txt", PlayFromNewGame(Clicks(400, 300)));
    fs::create_directories(dir / "out");
    const kest_test::ToolRun run =
        kest_test::Kesttool(dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() +
                                     "' --game --frames-every 10 --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    // Twenty story pages, then the chosen branch's page, then the end.
    EXPECT_NE(run.out.find("page 1 q47_start:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[灯里] [「……やっぱり、ここにいたんだね」]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended at $exit true after 21 pages"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
    // The branch's page shows its background (2, the evening square with its fountain) and its
    // text window.
    std::vector<uint32_t> frame;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(kp::ReadPng((dir / "out/page-0021.png").string(), frame, w, h));
    const std::vector<uint32_t> bg = KestDemoBackground(2);
    EXPECT_EQ(frame[100 * 800 + 400] & 0xFFFFFFu, bg[100 * 800 + 400] & 0xFFFFFFu);
    EXPECT_NE(frame[500 * 800 + 400] & 0xFFFFFFu, bg[500 * 800 + 400] & 0xFFFFFFu);
    // Some frame shows the three entries.
    bool menuShown = false;
    for (const auto& entry : fs::directory_iterator(dir / "out")) {
        if (entry.path().filename().string().rfind("frame-", 0) != 0) continue;
        menuShown = menuShown || ShowsTheFirstMenu(entry.path());
    }
    EXPECT_TRUE(menuShown);
}

TEST(GameMenuRun, ScenarioPlayGamePlaysByAutoAndAnswersWithoutAScript) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    // The name kept at the query, the pages turned by auto play, the third entry pressed.
    const kest_test::ToolRun run = PlayGame(dir, " --auto --answers 3");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("page 1 q47_start:"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("page 21 q47_start.fountain:26 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("[灯里] [「……やっぱり、ここにいたんだね」]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ended at $exit true after 21 pages\n"), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find("messagebox: "), std::string::npos) << run.err;
    // The menu's own frame, written once it stood open and before the answer pressed an entry.
    EXPECT_TRUE(ShowsTheFirstMenu(dir / "out/menu-0001.png"));
    EXPECT_FALSE(fs::exists(dir / "out/menu-0002.png"));
}

TEST(GameMenuRun, ScenarioPlayGameNamesWhereItWaitsAndWhatItNeeds) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    kest_test::WriteFile(dir / "idle.txt", "0 move 400 300\n");
    const struct {
        std::string options;
        int status;
        std::string last;  // the last line of standard output, else of standard error
    } cases[] = {
        // Neither a script nor --auto: refused before anything starts.
        {"", 2, "kesttool: scenario play --game needs an input script (--script) or --auto"},
        // A script that never answers the name query.
        {" --script '" + (dir / "idle.txt").string() + "'", 0, "stopped waiting at name query in q47(3)"},
        // Auto play up to the menu, with no answer for it: the story did not reach its end.
        {" --auto", 1, "stopped waiting at choice menu in q47(24)"},
        // An answer the menu does not offer (its second entry is shown disabled).
        {" --auto --answers 2", 1, "stopped waiting at choice menu in q47(24)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        fs::remove_all(dir / "out");
        const kest_test::ToolRun run = PlayGame(dir, c.options);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string& text = run.out.empty() ? run.err : run.out;
        ASSERT_FALSE(text.empty());
        const size_t start = text.rfind('\n', text.size() - 2);
        EXPECT_EQ(text.substr(start == std::string::npos ? 0 : start + 1), c.last + "\n") << run.out << run.err;
        if (c.status == 2) {
            EXPECT_FALSE(fs::exists(dir / "out"));
        } else if (c.options.find("--answers") != std::string::npos) {
            EXPECT_NE(run.err.find("kesttool: the choice menu in q47(24) offers no entry 2\n"), std::string::npos) << run.err;
        }
        if (c.status == 1) {
            EXPECT_NE(run.err.find("kesttool: the run stopped waiting at choice menu in q47(24)\n"), std::string::npos) << run.err;
        }
    }
}

// A menu whose every entry a false condition hides offers nothing to choose: the game does not
// show it but ends the story there, as at a menu with no entries, back at the title, whose end
// button ends the run; "log_system.txt" says why once, at the menu's row. Before, the game
// waited at the menu for ever (here until the input script ran out).
TEST(GameMenuRun, AMenuThatOffersNoEntryEndsTheStory) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data" / "scenario" / "q47.csv",
                                      "%line%,%seq%,%bg%,%text%\n1,@q47_start,,\n2,$menu_begin,,\n"
                                      "↓,\"$menu_item 1,a,done,0\",,\n↓,\"$menu_item 2,b,done,%pt_mirado\",,\n↓,$menu_end,,\n"
                                      "3,*done,,\n4,,1,b\n5,$exit normal,,\n"));
    // The new game, then the title's end button clicked from the time the title can be back.
    kest_test::WriteFile(dir / "script.txt",
                         TitleNewGameLines() + NudgedClicks(kTitleEndX, kTitleEndY, kNewGameMs + 1000, kNewGameMs + 20000));
    const GameRun run = RunGame(dir, "KEST_SCRIPT='" + (dir / "script.txt").string() + "'");
    ExpectCleanRun(run, "folders");
    EXPECT_EQ(run.err.find("the input script ran out"), std::string::npos) << run.err;
    const std::string log = kp::SjisToUtf8Lossy(kest_test::ReadFile(GameDir(dir) / "log_system.txt"));
    EXPECT_EQ(Occurrences(log, "q47(2): $menu_begin: no entry can be chosen (each one's condition is false, or "
                               "$menu_disable disables it), so the menu offers nothing to choose: the run ends as at a "
                               "menu with no entries\n"),
              1u)
        << log;
    // The story went no further than the menu.
    EXPECT_EQ(Counter(dir, "exitcount"), "");
}

// A copy of the demo whose story loops back to its first page, counting its rounds (so that no
// state repeats): on --auto the game's run ends at the page bound (lowered for the test) with a
// line naming it and status 1.
TEST(GameMenuRun, ScenarioPlayGameOnAutoEndsACountingLoopAtThePageBound) {
    kest_test::TempDir dir;
    Generate(dir, "folders");
    ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data" / "scenario" / "q47.csv",
                                      "%line%,%seq%,%bg%,%text%\n1,@q47_start,,\n2,,1,a\n3,,2,b\n4,\"$fadd %pt_mirado,1\",\n"
                                      "5,$go q47_start,\n"));
    const kest_test::ToolRun run = kest_test::Kesttool(
        dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "' --game --auto",
        "KEST_TOOL_PAGE_LIMIT=10");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.out.find("page 10 q47_start:3 "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("page 11 "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stopped after 10 pages\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("kesttool: the run stopped after 10 pages\n"), std::string::npos) << run.err;
}

// Chapters of the demo's copy that loop back to their start on --auto: one that keeps its
// round in the tables (`$fcdb_set_table`) and leaves at the third plays to its `$exit`, which the
// end line names; one whose counter only grows shows its two rows again and again and ends as a
// loop once the last pages (8 here: the bound is lowered for the test) showed no new row, with
// a line that says how to give it longer; one that counts six rounds of two pages and then
// ends reaches its `$exit` once the bound is raised past its rounds.
TEST(GameMenuRun, ScenarioPlayGameOnAutoEndsWhereTheStoryEnds) {
    const struct {
        const char* name;
        const char* rows;  // after "1,@q47_start"
        int status;
        const char* last;  // the run's last line on standard output, without a loop's time
        const char* limit;
    } cases[] = {
        {"a round in the tables",
         "2,\"$fcdb_get_table %pt_mirado,music/1/start_pos\",,\n↓,\"$fadd %pt_mirado,1\",,\n"
         "↓,\"$fcdb_set_table music/1/start_pos,%pt_mirado\",,\n3,\"$cmp %pt_mirado,>=,3\",,\n4,$true_begin,,\n"
         "↓,$exit normal,,\n↓,$true_end,,\n5,,1,a\n6,$go q47_start,,\n",
         0, "ended at $exit normal after 2 pages", "8"},
        {"a growing counter", "2,,1,a\n3,,2,b\n4,\"$fadd %pt_mirado,1\",\n5,$go q47_start,\n", 1,
         "page 11 q47_start:2 after 8 pages and menus that showed no new row; a story that counts its rounds may "
         "still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)", "8"},
        {"a counted loop given longer",
         "2,,1,a\n3,,2,b\n4,\"$fadd %pt_mirado,1\",\n5,\"$cmp %pt_mirado,<,6\",\n↓,$true,\n↓,$go q47_start,\n"
         "↓,$false,\n6,,1,end\n7,$exit done,\n",
         0, "ended at $exit done after 13 pages", "12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        Generate(dir, "folders");
        ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data" / "scenario" / "q47.csv",
                                          std::string("%line%,%seq%,%bg%,%text%\n1,@q47_start,,\n") + c.rows));
        const kest_test::ToolRun run = kest_test::Kesttool(
            dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "' --game --auto",
            std::string("KEST_TOOL_LOOP_LIMIT=") + c.limit);
        EXPECT_EQ(run.status, c.status) << run.err;
        const std::string last = std::regex_replace(run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1),
                                                    std::regex("^stopped in a loop at [0-9]+ ms: "), "");
        EXPECT_EQ(last, std::string(c.last) + "\n") << run.out;
    }
}

// Stories of the demo's copy that loop back by themselves end on --auto within a few rounds of
// the virtual clock: two pages shown again with the same state end at the first repeated page;
// a loop through the name query, which the run answers itself, meets the player's loop bound
// after a hundred queries (a loop of commands without a page, as the plain play and the trace
// say at once).
TEST(GameMenuRun, ScenarioPlayGameOnAutoEndsALoopOfItsOwn) {
    const struct {
        const char* name;
        const char* rows;    // after "1,@q47_start"
        const char* out;     // the run's last line on standard output
        const char* err;     // its last line on standard error
        uint32_t budgetMs;   // the virtual time by which it has ended
    } cases[] = {
        {"two pages", "2,,1,a\n3,,2,b\n4,$go q47_start,\n", "stopped in a loop at ", "kesttool: the run stopped in a loop: page 4 q47_start:3 repeats page 2 with the same state and no input between\n", 20000},
        {"the name query", "2,$name_entry,\n3,$go q47_start,\n", "stopped at q47(3): a loop of commands without a page\n", "kesttool: the run stopped at q47(3): a loop of commands without a page\n", 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kest_test::TempDir dir;
        Generate(dir, "folders");
        ASSERT_TRUE(kest_test::WriteTable(GameDir(dir) / "data" / "scenario" / "q47.csv",
                                          std::string("%line%,%seq%,%bg%,%text%\n1,@q47_start,,\n") + c.rows));
        const kest_test::ToolRun run = kest_test::Kesttool(
            dir, "scenario play '" + GameDir(dir).string() + "' '" + (dir / "out").string() + "' --game --auto --events",
            "timeout -s KILL 300");
        EXPECT_EQ(run.status, 1) << run.err;
        const std::string last = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
        EXPECT_EQ(last.rfind(c.out, 0), 0u) << run.out;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        // The run ended within the budget of the virtual clock: the loop line's time, or the
        // last event's (a row or the name query).
        std::string events = kest_test::ReadFile(dir / "out" / "events.txt");
        const size_t lastLine = events.empty() ? std::string::npos : events.rfind('\n', events.size() - 2);
        const std::string endedAt = last.rfind("stopped in a loop at ", 0) == 0 ? last.substr(21)
                                    : lastLine == std::string::npos       ? events
                                                                          : events.substr(lastLine + 1);
        ASSERT_FALSE(endedAt.empty()) << run.out;
        EXPECT_LT(std::stoul(endedAt), c.budgetMs) << run.out << events;
    }
}

TEST(GameMenuRun, ScenarioPlayGameEventsComeInTimeOrder) {
    kest_test::TempDir dir;
    MakeToolDemoFolder(dir);
    if (HasFatalFailure()) return;
    // The toolbar slid in and its quick-save button (6) pressed on the first page; then pages
    // turned by clicks above the menu's entries, which leave the menu to --answers.
    const std::string q = std::to_string(KestDemoToolButton(6).left + 20);
    kest_test::WriteFile(dir / "script.txt",
                         PlayFromNewGame("2000 move 400 595\n2020 move 401 595\n2600 move " + q + " 568\n2620 move " + q +
                                         " 569\n2650 button left down\n2700 button left up\n" + NudgedClicks(400, 100, 7000, 40000)));
    const kest_test::ToolRun run =
        PlayGame(dir, " --events --answers 3 --script '" + (dir / "script.txt").string() + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("ended at $exit true after 21 pages\n"), std::string::npos) << run.out;
    const std::string events = kest_test::ReadFile(dir / "out" / "events.txt");
    // The name entry's row before the query it ran, then the bar, the post and the menu with
    // the entry pressed.
    size_t at = 0;
    for (const std::string& line : {std::string(" command $name_entry -> "), std::string(" name keep\n"),
                                    std::string(" toolbar sliding_in\n"), std::string(" post qsave\n"),
                                    std::string(" menu [1:1:まっすぐ家に帰る] [2:2:<#686870>店に寄っていく] [3:1:噴水の前で待つ]")}) {
        const size_t found = events.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << events;
        at = found + line.size();
    }
    EXPECT_EQ(events.substr(events.find('\n', at) - 5, 6), " -> 3\n") << events;
    // Every line's time is at or after the one before.
    std::istringstream in(events);
    uint64_t last = 0;
    for (std::string line; std::getline(in, line);) {
        const uint64_t ms = std::stoull(line.substr(0, line.find(' ')));
        EXPECT_GE(ms, last) << line << "\n" << events;
        last = ms;
    }
}

}  // namespace
