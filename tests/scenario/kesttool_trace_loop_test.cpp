// The loop rules of the scenario tools' runs: a story that counts its rounds and then ends is
// stopped by the row rule with a line that says how to give it longer, and reaches its end
// under KEST_TOOL_LOOP_LIMIT, which is held to the page bound; the state rule's states are
// compared whole, so that states whose hashes meet are still told apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "scenario_fixture.h"
#include "support/support.h"
#include "tools/kesttool/loop_states.h"

using namespace kest_scenario_test;

namespace {

// What the row rule's stop line adds below the most KEST_TOOL_LOOP_LIMIT gives.
const std::string kLonger =
    "; a story that counts its rounds may still end: give it longer with KEST_TOOL_LOOP_LIMIT=<n> (at most 10000)";

class KesttoolTraceLoop : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& utf8) { kest_test::WriteFile(dir / "game" / name, Script(utf8)); }
    kest_test::ToolRun Trace(const std::string& env) {
        return kest_test::Kesttool(dir, "scenario trace " + (dir / "game").string(), env);
    }
    kest_test::TempDir dir;
};

// 600 rounds of two pages, then a last page and `$exit done`: 1201 pages. The row rule stops it
// once 1000 pages showed no new row, and says that it may still end; a bound raised past its
// rounds lets it end there. A value that is not a whole number from 1 leaves the bound as it is.
TEST_F(KesttoolTraceLoop, ACountedStoryEndsWhenGivenLonger) {
    Write("scenario/_project.csv", "%filename%\nmain\n");
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%n,l,0\n");
    Write("scenario/main.csv",
          "%line%,%seq%,%text%\n1,@start,\n2,\"$fadd %n,1\",\n3,,a\n4,,b\n5,\"$cmp %n,<,600\",\n↓,$true,\n"
          "↓,$go start,\n↓,$false,\n6,,end\n7,$exit done,\n");
    const std::string stopped = "stopped in a loop at page start:3 after 1000 pages and menus that showed no new row" + kLonger;
    const struct {
        const char* env;
        int status;
        std::string last;  // the line before the flags
        std::string named = "";  // the line that names a value the tool cannot use
    } cases[] = {
        {"", 1, stopped},
        {"KEST_TOOL_LOOP_LIMIT=0", 1, stopped,
         "kesttool: KEST_TOOL_LOOP_LIMIT \"0\" is no whole number from 1: the bound stays 1000\n"},
        {"KEST_TOOL_LOOP_LIMIT=many", 1, stopped,
         "kesttool: KEST_TOOL_LOOP_LIMIT \"many\" is no whole number from 1: the bound stays 1000\n"},
        {"KEST_TOOL_LOOP_LIMIT=2000", 0, "ended at $exit done after 1201 pages"},
        // Its last round's second page follows 1198 pages without a new row.
        {"KEST_TOOL_LOOP_LIMIT=1198", 0, "ended at $exit done after 1201 pages"},
        {"KEST_TOOL_LOOP_LIMIT=1197", 1,
         "stopped in a loop at page start:4 after 1197 pages and menus that showed no new row" + kLonger},
        // The page bound's variable is read by the same reader.
        {"KEST_TOOL_PAGE_LIMIT=abc", 1, stopped,
         "kesttool: KEST_TOOL_PAGE_LIMIT \"abc\" is no whole number from 1: the bound stays 10000\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.env);
        const kest_test::ToolRun run = Trace(c.env);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.out.find("\n" + c.last + "\nflag "), std::string::npos)
            << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 300));
        EXPECT_EQ(run.err, c.named + (c.status == 0 ? "" : "kesttool: the run stopped in a loop at " + c.last.substr(21) + "\n"));
    }
}

// A bound asked past the page bound is held to it: a loop of a page and a menu for ever (the
// trace answers the menu with its first entry) stops after 10000 pages and menus, long before
// 10000 pages, and the line offers no longer bound.
TEST_F(KesttoolTraceLoop, TheLoopBoundIsHeldToThePageBound) {
    Write("scenario/_project.csv", "%filename%\nloop\n");
    Write("scenario/loop.csv", "%line%,%seq%,%text%\n1,@loop,\n2,,p\n3,$menu_begin,\n↓,\"$menu_item 1,戻る,loop\",\n"
                               "↓,\"$menu_item 2,出る,out\",\n↓,$menu_end,\n4,*out,\n5,,出た\n");
    const kest_test::ToolRun run = Trace("KEST_TOOL_LOOP_LIMIT=50000");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string stop = "page loop:2 after 10000 pages and menus that showed no new row";
    EXPECT_NE(run.out.find("\nstopped in a loop at " + stop + "\nflag "), std::string::npos)
        << run.out.substr(run.out.size() - std::min<size_t>(run.out.size(), 300));
    EXPECT_EQ(run.err, "kesttool: KEST_TOOL_LOOP_LIMIT 50000 lies past 10000: the bound is 10000\n"
                       "kesttool: the run stopped in a loop at " + stop + "\n");
}

// Every image hashes alike: the states are still told apart by what they hold, and a state
// seen before is found with the number it was first seen with, until they are forgotten.
TEST(LoopStates, StatesWhoseHashesMeetAreNotTheSame) {
    struct OneHash {
        size_t operator()(const std::string&) const { return 7; }
    };
    kesttool::LoopStates<OneHash> states;
    const struct {
        std::vector<std::string> parts;
        uint32_t number;
        uint32_t found;  // 0: a new state
    } cases[] = {
        {{"main(3)", "n=1", "tables"}, 1, 0},
        {{"main(3)", "n=2", "tables"}, 2, 0},
        {{"main(4)", "n=1", "tables"}, 3, 0},
        // The parts are kept apart: the same bytes split otherwise are another state.
        {{"main(3)n", "=1", "tables"}, 4, 0},
        {{"main(3)", "n=2", "tables"}, 5, 2},
        {{"main(3)", "n=1", "tables"}, 6, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(states.Find(c.parts, c.number), c.found) << c.number;
    states.Clear();
    EXPECT_EQ(states.Find({"main(3)", "n=1", "tables"}, 7), 0u);
    EXPECT_EQ(states.Find({"main(3)", "n=1", "tables"}, 8), 7u);
}

}  // namespace
