// The execution loop: how rows are walked and handed to the director, how labels end, the end
// of a run by a command or a page, read marks, the first page of a run, the stage shown before
// a menu, Restart, and a script file removed while it runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_fixture.h"

using namespace kest_scenario_test;

namespace {

const char* const kMain =
    "%line%,%seq%,%name%,%text%\n"
    "1,@start,,\n"
    "2,,彼,一\n"
    "3,#comment,,\n"
    "4,$cmd p1,,\n"
    "↓,,,二\n"
    "5,*mid,,\n"
    "6,,,三\n"
    "7,@next,,\n"
    "8,,,四\n"
    "9,&sub,,\n"
    "10,,,サブ\n"
    "11,@after,,\n"
    ",,,\n"
    "12,,,届かない\n";

using ExecutionLoop = RunTest;

TEST_F(ExecutionLoop, RowsLabelsAndTheirEnds) {
    ASSERT_EQ(Append(kMain, "main"), S_OK);
    struct Case {
        const char* label;
        std::vector<std::string> lines;
    } cases[] = {
        // A big label runs on into the next big label and ends at a sub label; "↓" keeps the line.
        {"start",
         {"init", "label start", "page start:2 [彼] [一]", "command $cmd [p1]", "page start:4 [] [二]",
          "label start.mid", "page start.mid:6 [] [三]", "label next", "page next:8 [] [四]", "term"}},
        // A sub label ends at the next big label.
        {"sub", {"init", "label sub", "page sub:10 [] [サブ]", "term"}},
        // An empty %line% cell ends the label like the end of the file.
        {"after", {"init", "label after", "term"}},
    };
    for (const Case& c : cases) {
        settings->GetString("exit/code")->Set("kept");
        EXPECT_EQ(RunFrom(c.label), c.lines) << c.label;
        EXPECT_TRUE(player->IsCallStackEmpty());
        EXPECT_EQ(TextAt(settings.get(), "exit/code"), "kept") << c.label;  // a return is no exit
        EXPECT_EQ(player->GetDirector(), nullptr);
        EXPECT_EQ(player->GetRunDepth(), 0);
    }
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(ExecutionLoop, CommandsAndPagesThatEndTheRun) {
    ASSERT_EQ(Append(kMain, "main"), S_OK);
    settings->GetString("exit/code")->Set("title");
    settings->GetLong("avg/auto_play/state")->Set(1);
    director->QueueCommandResult(KEST_SC_SEQ_END);
    EXPECT_EQ(RunFrom("start"),
              (std::vector<std::string>{"init", "label start", "page start:2 [彼] [一]", "command $cmd [p1]", "term"}));
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "title");  // the code stays what it was
    EXPECT_EQ(LongAt(settings.get(), "avg/auto_play/state"), 0);
    EXPECT_EQ(LongAt(settings.get(), "avg/skip_to_menu/state"), 0);

    director->QueuePageResult(KEST_SC_SEQ_CONTINUE);
    director->QueuePageResult(KEST_SC_SEQ_END);
    EXPECT_EQ(RunFrom("start"), (std::vector<std::string>{"init", "label start", "page start:2 [彼] [一]",
                                                          "command $cmd [p1]", "page start:4 [] [二]", "term"}));
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "");  // a page's end stores the empty code
    EXPECT_TRUE(player->IsCallStackEmpty());
}

TEST_F(ExecutionLoop, ReadMarksAndTheFirstPage) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@r,\n10,,p10\n30,,p30\n31,$stop,\n40,,p40\n", "r"), S_OK);
    std::vector<std::string> seen;  // "<line>:<readflag>:<text of the previous page>"
    director->onPage = [&] {
        IKCDBNode* page = player->GetPageNode();
        seen.push_back(std::to_string(LongAt(page, "exec_ptr/lineno")) + ":" +
                       std::to_string(LongAt(page, "page_setting/page_skip/readflag")) + ":" +
                       TextAt(player->GetPrevPageNode(), "text/text"));
    };
    director->QueueCommandResult(KEST_SC_SEQ_END);
    RunFrom("r");
    EXPECT_EQ(seen, (std::vector<std::string>{"10:-999:<none>", "30:-999:p10"}));
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "labels/r"), 30);

    seen.clear();
    RunFrom("r");
    EXPECT_EQ(seen, (std::vector<std::string>{"10:1:<none>", "30:1:p10", "40:-999:p30"}));
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "labels/r"), 40);
}

TEST_F(ExecutionLoop, ContinualEffectsAgeAfterCommandsAndPages) {
    ASSERT_EQ(Append(kMain, "main"), S_OK);
    director->onCommand = [&](const std::string&) {
        // Another run's effect: never swept here.
        player->GetPageNode()->GetLong("effect/continual/e/sys/exec_count")->Set(99);
        return 0;
    };
    RunFrom("start");
    // After the command and the four pages that follow it ("↓", small label, next label).
    EXPECT_EQ(LongAt(player->GetPageNode(), "effect/continual/e/sys/lifetime"), 4);
}

TEST_F(ExecutionLoop, StageBeforeTheFirstMenu) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@m,\n2,$menu,\n3,$menu,\n4,,text\n5,$menu,\n", "m"), S_OK);
    std::vector<std::string> stages;
    director->onCommand = [&](const std::string&) {
        IKCDBNode* before = player->GetPageNode();
        player->GetPageNode()->GetString("text/text")->Set("hidden");
        player->ShowStageBeforeMenu();
        EXPECT_EQ(player->GetPageNode(), before);
        return 0;
    };
    director->onPage = [&] {
        IKCDBNode* page = player->GetPageNode();
        stages.push_back(std::to_string(LongAt(page, "page_setting/window/hide")) + ":" + TextAt(page, "text/text"));
    };
    EXPECT_EQ(RunFrom("m"), (std::vector<std::string>{"init", "label m", "command $menu", "page : [] []",
                                                      "command $menu", "page m:4 [] [text]", "command $menu",
                                                      "term"}));
    EXPECT_EQ(stages, (std::vector<std::string>{"1:<none>", "-999:text"}));
    // A new depth-1 run shows the stage again.
    stages.clear();
    RunFrom("m");
    EXPECT_EQ(stages.size(), 2u);
}

TEST_F(ExecutionLoop, Restart) {
    ASSERT_EQ(Append(kMain, "main"), S_OK);
    player->DefineVariable("v", true, 1, true);
    player->SetVariable("v", 5);
    player->GetGlobalNode()->GetLong("flags/%memory%")->Set(2);
    player->GetPageNode()->GetString("text/text")->Set("old");
    ASSERT_EQ(player->Go("start"), S_OK);

    EXPECT_EQ(player->Restart(nullptr), S_OK);
    EXPECT_TRUE(player->IsCallStackEmpty());
    EXPECT_EQ(player->GetVariable("v"), 1);
    EXPECT_EQ(player->GetVariable("%memory%"), 0);
    EXPECT_EQ(TextAt(player->GetPageNode(), "text/text"), "<none>");
    EXPECT_EQ(LongsAt(player->GetPageNode(), "plane/bg/plane_info/zoom"), (std::vector<int32_t>{4096, 4096}));

    player->SetVariable("v", 5);
    TakeLog();
    EXPECT_EQ(player->Restart("nowhere"), E_FAIL);
    EXPECT_EQ(player->GetVariable("v"), 1);  // the resets are done all the same
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[memory(-1):0] go:指定ラベルが見つからない:(nowhere);"});
    // The fresh frame that Go left has no rows: a run ends at once.
    EXPECT_EQ(player->Run(director.get()), S_OK);
    EXPECT_TRUE(player->IsCallStackEmpty());
}

TEST_F(ExecutionLoop, NoDirectorNoRun) {
    ASSERT_EQ(Append(kMain, "main"), S_OK);
    ASSERT_EQ(player->Go("start"), S_OK);
    EXPECT_EQ(player->Run(nullptr), E_FAIL);
    EXPECT_EQ(player->CallLabel(nullptr, "sub", "a", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                nullptr),
              E_FAIL);
    EXPECT_EQ(player->RunMemory(nullptr, "sub", true), E_FAIL);
    EXPECT_EQ(FrameKey(), "start");
    EXPECT_EQ(player->GetRunDepth(), 0);
    EXPECT_EQ(TextAt(player->GetLocalNode(), "define/arg1"), "<none>");
}

TEST_F(ExecutionLoop, AFileRemovedWhileItRuns) {
    ASSERT_EQ(Append("%line%,%seq%,%text%\n1,@f,\n2,$remove,\n3,,still here\n4,*gone,\n5,,and here\n", "f"), S_OK);
    director->onCommand = [&](const std::string&) {
        EXPECT_EQ(player->RemoveFile("f"), S_OK);
        return 0;
    };
    EXPECT_EQ(RunFrom("f"), (std::vector<std::string>{"init", "label f", "command $remove", "page f:3 [] [still here]",
                                                      "page f:5 [] [and here]", "term"}));
    // The label row of the removed file has no label left: reported, the frame stays.
    EXPECT_EQ(TakeLog(), std::vector<std::string>{"[f(4):4] ラベルが見つからない(f.gone)"});
}

}  // namespace
