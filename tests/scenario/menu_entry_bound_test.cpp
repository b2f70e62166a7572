// The choice and jump table entries past the label bound in the checker's scan: the first of a
// menu is named, as a play names it when it cuts the entry; an entry of the bound is not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/page_text.h"
#include "words_fixture.h"

using namespace kest_scenario_test;

namespace {

using MenuEntryBound = WordsTest;
using Lines = std::vector<std::string>;

TEST_F(MenuEntryBound, TheCheckNamesTheFirstEntryAPlayWouldCut) {
    std::string whole, past = "x";
    for (size_t i = 0; i < KEST_LABEL_TEXT_LIMIT / 2; ++i) whole += "選";
    for (size_t i = 0; i < KEST_LABEL_TEXT_LIMIT / 2; ++i) past += "選";
    const std::string cut = "選択肢が長すぎるため256バイトで切りました";
    const struct Case {
        const char* what;
        std::string rows;
        Lines check;  // the check pass's messages
        Lines play;   // the play's messages
    } cases[] = {
        {"entries of the bound", "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1," + whole + ",x\"\n↓,$menu_end,\n3,*x,\n4,$exit,\n",
         {}, {}},
        {"two entries past it", "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1," + past + ",x\"\n↓,\"$menu_item 2," + past +
         ",x\"\n↓,$menu_end,\n3,*x,\n4,$exit,\n", {cut}, {cut}},
        {"a jump table entry past it", "1,@t,\n2,$jump_begin,\n↓,\"$jump_item 1," + past + ",x\"\n↓,$jump_end,\n3,*x,\n4,$exit,\n",
         {cut}, {cut}},
    };
    for (const Case& c : cases) {
        const Outcome out = RunScript(c.rows);
        EXPECT_EQ(out.checkMessages, c.check) << c.what;
        EXPECT_EQ(out.messages, c.play) << c.what;
    }
}

}  // namespace
