// The recording director of the tests and tools: one UTF-8 line per call, answers from queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario_fixture.h"
#include "tools/common/recording_director.h"

using namespace kest_scenario_test;

namespace {

using RecordingDirector = PlayerTest;

// Makes the calls first and compares the whole record at the end, so a new call in the body also
// needs its line, in the right place, in the expected list.
TEST_F(RecordingDirector, LinesAndAnswers) {
    ref_ptr<KestRecordingDirector> director(new KestRecordingDirector());
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    director->Init(player.get());
    EXPECT_EQ(director->GetPlayer(), player.get());
    // Despite its name this call records the label it is given, as "label start.a". ReservedB
    // further down records "config-applied".
    director->ReservedA("start.a");

    IKCDBNode* page = player->GetPageNode();
    page->GetString("exec_ptr/label")->Set("start");
    page->GetLong("exec_ptr/lineno")->Set(12);
    // Page strings are stored in Shift-JIS, while the recorded lines are compared as UTF-8, so the
    // director has to convert them.
    page->GetString("text/name")->Set(Sjis("彼女").c_str());
    page->GetString("text/text")->Set(Sjis("こんにちは").c_str());
    director->QueuePageResult(KEST_SC_SEQ_END);
    // With a limit of 2 the first two pages are answered normally and the third ends the run. That
    // page is still recorded and counted, hence the page count of 3.
    director->SetPageLimit(2);
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_END);       // from the queue
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);  // empty queue
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_END);       // past the limit

    page->DeleteNode("sequence");
    page->GetString("sequence/command")->Set("$shake");
    page->GetStringArray("sequence/param")->SetAt("1", 0);
    // An empty parameter is not dropped: the line shows it as a pair of empty brackets.
    page->GetStringArray("sequence/param")->SetAt("", 1);
    director->QueueCommandResult(KEST_SC_SEQ_END);
    EXPECT_EQ(director->ExecCommand(page), KEST_SC_SEQ_END);
    // The page limit was passed above, but it does not affect commands: with no answer queued they
    // continue.
    EXPECT_EQ(director->ExecCommand(page), KEST_SC_SEQ_CONTINUE);

    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    IKCDBDataLongArray* order = menu->GetLongArray("menu_info/order");
    // The order lists item ids, not positions: item 3 comes first with show 2, then items 1 and 2
    // with show 1. Without a queued choice the first item with show 1 is taken, so item 3 is
    // passed over and the result is 1.
    const int32_t ids[] = {3, 1, 2};
    const int32_t shows[] = {2, 1, 1};
    for (int i = 0; i < 3; ++i) {
        order->SetAt(ids[i], i);
        const std::string item = "menu_item/" + std::to_string(ids[i]);
        menu->GetLong((item + "/show").c_str())->Set(shows[i]);
        menu->GetString((item + "/text").c_str())->Set(Sjis("選択" + std::to_string(ids[i])).c_str());
    }
    EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_CONTINUE);  // the first offered item
    EXPECT_EQ(menu->GetLong("result/id")->Get(), 1);
    // A queued choice is an item id too, and it takes precedence over the first offered item.
    director->QueueMenuChoice(2);
    EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(menu->GetLong("result/id")->Get(), 2);
    ref_ptr<IKCDBNode> closed = KestCreateCDBNode();
    closed->GetLongArray("menu_info/order")->SetAt(5, 0);
    closed->GetLong("menu_item/5/show")->Set(0);
    // The only item has show 0, so nothing can be chosen. The menu answers END and the line ends
    // in "none".
    EXPECT_EQ(director->RunChoiceMenu(closed.get()), KEST_SC_SEQ_END);

    director->CheckPage(player.get(), page, 0);
    // The null arguments show that this call and the next only record a line and do not look at
    // what they are given.
    director->FillSaveInfo(nullptr);
    director->ShowHistory(nullptr, 0);
    director->ReservedB();
    director->Term();
    // Term drops the player, but the recorded lines and the page count stay readable afterwards.
    EXPECT_EQ(director->GetPlayer(), nullptr);
    EXPECT_EQ(director->GetPageCount(), 3);
    EXPECT_EQ(director->Lines(), (std::vector<std::string>{
                                     "init",
                                     "label start.a",
                                     "page start:12 [彼女] [こんにちは]",
                                     "page start:12 [彼女] [こんにちは]",
                                     "page start:12 [彼女] [こんにちは]",
                                     "command $shake [1] []",
                                     "command $shake [1] []",
                                     "menu [3:2:選択3] [1:1:選択1] [2:1:選択2] -> 1",
                                     "menu [3:2:選択3] [1:1:選択1] [2:1:選択2] -> 2",
                                     "menu [5:0:] -> none",
                                     "check",
                                     "saveinfo",
                                     "history",
                                     "config-applied",
                                     "term",
                                 }));
    EXPECT_EQ(director->Text().substr(0, 5), "init\n");
}

}  // namespace
