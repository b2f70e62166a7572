// `kesttool scenario check` names where a label the scripts miss is after all, and an ending code
// the game does not tell apart, as a writer meets them: a chapter left out of _project, a small
// label of another chapter, an ending code with a slip.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesttool_check_fixture.h"
#include "support/support.h"

namespace {

// Every case runs in the same folder: the loop rewrites the chapters and _project, runs the check
// once, then compares the exit status and the closing lines. The label park_memory is tried with
// its chapter unlisted and listed because the advice differs: add the chapter to _project, or
// choose another target or a big label.
TEST_F(KesttoolCheck, AMissedLabelOrEndingIsNamedWithWhereItIs) {
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    struct Case {
        const char* name;
        std::string main;     // main.csv
        std::string my2;      // my2.csv, a second chapter ("" for none)
        std::string project;  // _project.csv
        // Compared in full, so one finding too many or a changed count fails the case. A jump to a
        // missed label is expected as two lines, the report of the jump and then where the label
        // is.
        std::string closing;  // from the count line on
    };
    const std::string listed = "%filename%\nmain\nsub\nmy2\n";
    const std::string unlisted = "%filename%\nmain\nsub\n";
    const std::string chapter2 = "%line%,%seq%,%text%\n1,@my2_start,\n2,,二\n3,*park_memory,\n4,,公園\n5,$exit,\n";
    const Case cases[] = {
        {"a chapter _project does not list", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$go my2_start,\n", chapter2,
         unlisted,
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):3] go:指定ラベルが見つからない:(my2_start);\n"
         "other: [main(3):3] \"my2_start\" is defined in scenario/my2.csv(1), a script file that _project does not "
         "list, so the game does not load it: add my2 to scenario/_project\n"},
        {"a menu entry to a label of that chapter",
         "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,公園へ,park_memory\",\n↓,$menu_end,\n"
         "3,$exit,\n",
         chapter2, unlisted,
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):2] go:指定ラベルが見つからない:(park_memory);\n"
         "other: [main(3):2] \"park_memory\" is a small label of \"my2_start\" in scenario/my2.csv(3), a script file "
         "that _project does not list, so the game does not load it: add my2 to scenario/_project\n"},
        {"a small label of another chapter", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$go park_memory,\n", chapter2,
         listed,
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):3] go:指定ラベルが見つからない:(park_memory);\n"
         "other: [main(3):3] \"park_memory\" is a small label of \"my2_start\" (scenario/my2.csv(3) (line 4)): a $go "
         "or a menu entry reaches only a small label of the label it runs in, or a big label, so "
         "\"my2_start.park_memory\" is refused too (go:飛び先が、他の大ラベルまたはサブラベルに属している); go to "
         "\"my2_start\", or make it a big label (@park_memory)\n"},
        {"the chapter of the new game's label left out", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$exit,\n", "",
         "%filename%\nmain\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [game] every new game starts at the label \"q47_start\", which no loaded script file has: \"q47_start\" "
         "is defined in scenario/sub.csv(1), a script file that _project does not list, so the game does not load it: "
         "add sub to scenario/_project\n"},
        {"an ending code with a slip", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$exit ture,\n", "", unlisted,
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(3):3] $exit ture: the game compares ending codes exactly, so \"ture\" is not the ending "
         "\"true\" but another one (counted in exitcount; the extras stay closed until a true ending); the codes the "
         "game tells apart: \"true\", \"_AbortSubtitle_for_Memory_\"\n"},
        {"an ending code of the writer's own", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$exit bad_end,\n", "",
         unlisted, "0 findings (0 about words the game runs itself, 0 others)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case with an empty my2 must not see the chapter an earlier case wrote. Removing a file
        // that does not exist is no error, so the first round needs no special handling.
        std::filesystem::remove(At("scenario/my2.csv"));
        if (!c.my2.empty()) Write("scenario/my2.csv", c.my2);
        Write("scenario/_project.csv", c.project);
        Write("scenario/main.csv", c.main);
        const kest_test::ToolRun run = Run("scenario check");
        // The status is derived from the expected text: a finding starts with "other: " right
        // after a newline, so "2 others)" inside the count line does not match. The last case has
        // only the count line and therefore expects 0.
        EXPECT_EQ(run.status, c.closing.find("\nother: ") == std::string::npos ? 0 : 1) << run.err;
        EXPECT_EQ(CheckClosingLines(run.out), c.closing) << run.out;
    }
}

}  // namespace
