// The demo's routes end to end: the real program headless, in both layouts, through the shared
// checker of every run (exit status, no box, every not-found line explained).
//
// Which run takes which part of the demo:
//   route 1..5   (q49.csv, "&q49_r1".."&q49_r5"): a first game takes the true ending, which opens
//                the second chapter; a second game takes it, picks the route menu's entry r (only
//                that character's points become 3, so "$lg_DetermineRoute max" decides route r
//                and "$on_route_gosub" runs its label), then the lullaby and the default ending.
//   plain exit   (q47.csv "*home"): a new game, the first menu entry, "$exit" without "true",
//                back to the title, quit.
// Elsewhere:
//   true ending  (q47.csv "*fountain"): every run above that opens the second chapter, and game 1
//                of the tour (tour_run_test.cpp).
//   route 1      also the tour's game 2, which goes on to the snowball game.
//   game won     (q48.csv "*q48_cleared", then "*q48_roll": the staff roll and the fin): the tour
//                and the story minigame's run (tests/minigame/story_run_test.cpp).
//   game lost    (q48.csv "*q48_failed", then "*q48_end"): the story minigame's run.
//   staff roll   (q48.csv "*q48_roll" from the last menu): the ending run (ending_run_test.cpp).
//   memory       (q47.csv "@q47_event", "mem_only"/"mem_no", the gallery detour): the gallery run.
//
// Which route ran is read from the read marks of the global save data ("labels/q49_r<r>"), so
// the check does not depend on when a page shows.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "game_fixture.h"
#include "run_checks.h"

using namespace game_test;
namespace fs = std::filesystem;

namespace {

// Times (ms from the new game's start) in the second game, found from its frames: the first
// menu answers by about 16 s and the name entry follows; the route menu shows from about 37 s;
// the last menu (three entries) from about 54 s, the end page at about 58 s. The route entry's
// clicks start in the tutorial pages (where any click turns a page) and end in the lullaby
// scene, clear of both other menus.
constexpr int32_t kRouteClicksFrom = 20000;
constexpr int32_t kRouteClicksUntil = 46000;
constexpr int32_t kSecondGameEnd = 62000;
constexpr int32_t kFirstGameEnd = 24000;

// (400, 310) takes the first menu's fourth entry of five (the second chapter); (400, 300) the
// last menu's third of three ("q48_end") and, in a first game, the true ending ("fountain").
constexpr int32_t kChapterY = 310, kLastMenuY = 300;

// The route menu's entries (five, 48 high, 60 apart, centred on y = 240): the middle of entry r.
constexpr int32_t RouteEntryY(int32_t route) { return 240 + 60 * (route - 1) - 150 + 24; }

GameRun RunWithScript(const kest_test::TempDir& dir, const std::string& name, const std::string& script) {
    kest_test::WriteFile(dir / name, script);
    return RunGame(dir, "KEST_DEBUG=1 KEST_SCRIPT='" + (dir / name).string() + "'");
}

// A layout and a route of the route menu.
struct RouteCase {
    std::string layout;
    int32_t route;
};
void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.layout << " route " << c.route; }

class RouteRun : public testing::TestWithParam<RouteCase> {};

// Per layout and route: a first game, then the route's second game on the folder it left.
TEST_P(RouteRun, EachRouteEntryLeadsToItsRouteAndTheEnding) {
    const std::string layout = GetParam().layout;
    const int32_t route = GetParam().route;
    kest_test::TempDir dir;
    MakeLayoutFolder(dir, layout);
    // The first game: the true ending opens the second chapter.
    ExpectCleanRun(RunWithScript(dir, "first.txt",
                                 FromNewGame(NudgedClicks(400, kLastMenuY, 3200, kFirstGameEnd)) + QuitAtTitle(kFirstGameEnd + 2000)),
                   layout);
    ASSERT_NE(GlobalSaveLine(dir, "q48_open").find("=1"), std::string::npos);
    // The second game: the chapter, the route's entry, then the default ending.
    const std::string body = NudgedClicks(400, kChapterY, 3200, kRouteClicksFrom) +
                             NudgedClicks(400, RouteEntryY(route), kRouteClicksFrom, kRouteClicksUntil) +
                             NudgedClicks(400, kLastMenuY, kRouteClicksUntil, kSecondGameEnd);
    ExpectCleanRun(RunWithScript(dir, "second.txt", FromNewGame(body) + QuitAtTitle(kSecondGameEnd + 2000)), layout);
    // The route's label, and no other, was read; the game ended twice with the true ending.
    for (int32_t r = 1; r <= 5; ++r) {
        const std::string mark = GlobalSaveLine(dir, "q49_r" + std::to_string(r) + "=");
        EXPECT_EQ(!mark.empty(), r == route) << "route " << r << ": " << mark;
    }
    EXPECT_NE(GlobalSaveLine(dir, "q48_start.q48_end=").find("=32"), std::string::npos);
    EXPECT_NE(GlobalSaveLine(dir, "exitcount").find("exitcount=2"), std::string::npos);
    EXPECT_NE(GlobalSaveLine(dir, "true=").find("true=2"), std::string::npos);
}

std::vector<RouteCase> EveryRouteInBothLayouts() {
    std::vector<RouteCase> cases;
    for (const char* layout : {"folders", "archives"}) {
        for (int32_t route = 1; route <= 5; ++route) cases.push_back({layout, route});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(BothLayouts, RouteRun, testing::ValuesIn(EveryRouteInBothLayouts()),
                         [](const testing::TestParamInfo<RouteCase>& info) {
                             return info.param.layout + "_route" + std::to_string(info.param.route);
                         });

// The plain "$exit": the first menu's first entry (y 150..198 of three) ends the game without
// the true ending's counters; the game is back at the title and quits.
TEST(PlainExitRun, TheFirstEntryEndsTheGameUncountedInBothLayouts) {
    for (const char* layout : {"folders", "archives"}) {
        SCOPED_TRACE(layout);
        kest_test::TempDir dir;
        MakeLayoutFolder(dir, layout);
        ExpectCleanRun(RunWithScript(dir, "script.txt",
                                     FromNewGame(NudgedClicks(400, 170, 3200, kFirstGameEnd)) + QuitAtTitle(kFirstGameEnd + 2000)),
                       layout);
        EXPECT_NE(GlobalSaveLine(dir, "q47_start.home=").find("=20"), std::string::npos);
        EXPECT_EQ(GlobalSaveLine(dir, "exitcount"), "");
        // The title reads the true endings' count, which creates it as 0.
        EXPECT_NE(GlobalSaveLine(dir, "true=").find("true=0"), std::string::npos);
        EXPECT_EQ(GlobalSaveLine(dir, "q48_open").find("=1"), std::string::npos);
    }
}

}  // namespace
