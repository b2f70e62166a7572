// Choice menus and jump tables: the menu node the director gets, the items left out or
// disabled, the jump to the chosen label, the replay modes "mem_only" and "mem_no", the
// debug menu of a jump table, the rows on another script line, the failure reports, and the
// checker's scans.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/report.h"
#include "scenario/sc_word_list.h"
#include "support/support.h"
#include "words_fixture.h"

using namespace kest_scenario_test;

namespace {

using MenuWords = WordsTest;
using Lines = std::vector<std::string>;

// The game's reports of a row on another script line, the same as they always were.
const char kMenuOffLine[] = "$menu_begin:同一の行番号である必要があります";

// Whether the system log holds "<place>: <line>" (UTF-8 in, code page 932 in the file).
bool SystemLogHas(const kest_test::TempDir& dir, const std::string& place, const std::string& line) {
    KestSystemLog().Close();
    return kest_test::ReadFile(dir / "log_system.txt").find(Sjis(place + ": " + line)) != std::string::npos;
}

// Targets after the menus: each shows one page and ends the run.
const char* const kTargets = "20,*x,\n21,,X\n22,$exit,\n23,*y,\n24,,Y\n25,$exit,\n";

TEST_F(MenuWords, ChoiceMenusInPlay) {
    KestSystemLog().Close();  // opened anew in this test's game folder
    const std::string stage = "page : [] []";  // the stage shown before the first menu of a run
    struct Case {
        const char* what;
        const char* rows;  // followed by the targets
        std::vector<int32_t> answers;
        Lines lines;  // between "init" and "term"
        Lines messages;
    } cases[] = {
        {"the first selectable item",
         "1,@t,\n2,$menu_begin 問い,\n↓,\"$menu_item 1,はい,x\"\n↓,\"$menu_item 2,いいえ,y\"\n↓,$menu_end,\n3,,after\n",
         {},
         {"label t", stage, "menu [1:1:はい] [2:1:いいえ] -> 1", "label t.x", "page t.x:21 [] [X]"},
         {}},
        {"the answer; other rows are ignored",
         "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,x\"\n↓,\"$MENU_ITEM 3,c,x\"\n↓,\"$menu_item 2,b,y\"\n"
         "↓,,ignored page\n↓,$cmd,\n↓,$menu_end,\n",
         {2},
         {"label t", stage, "menu [1:1:a] [2:1:b] -> 2", "label t.y", "page t.y:24 [] [Y]"},
         {}},
        {"conditions and disabled items",
         "1,@t,\n2,$menu_begin,\n↓,$menu_disable 1,\n↓,\"$menu_item 1,a,x\"\n↓,\"$menu_item 2,b,y,one\"\n"
         "↓,\"$menu_item 3,c,y\"\n↓,$menu_disable 3,\n↓,\"$menu_disable 2,9\"\n↓,\"$menu_item 4,d,y,0\"\n"
         "↓,$menu_end,\n",
         {},
         {"label t", stage, "menu [1:1:a] [2:1:b] [3:2:c] [4:0:d] -> 1", "label t.x", "page t.x:21 [] [X]"},
         {}},
        {"an item of the wrong size is left out",
         "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a\"\n↓,\"$menu_item 2,b,y\"\n↓,$menu_end,\n",
         {},
         {"label t", stage, "menu [2:1:b] -> 2", "label t.y", "page t.y:24 [] [Y]"},
         {"$menu_item:パラメータが異常です"}},
        {"a menu on a continuation row still works",
         "1,@t,\n2,,before\n↓,$MENU_BEGIN,\n↓,\"$menu_item 1,a,y\"\n↓,$menu_end,\n",
         {},
         {"label t", "page t:2 [] [before]", "menu [1:1:a] -> 1", "label t.y", "page t.y:24 [] [Y]"},
         {"$menu_begin:このコマンドはライントップである必要があります"}},
        {"a menu row on the next line: the cause first, and the rows it takes in",
         "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,x\"\n↓,$cmd skipped,\n3,$cmd runs,\n4,,after\n",
         {},
         {"label t", "command $cmd [runs]", "page t:4 [] [after]", "label t.x", "page t.x:21 [] [X]"},
         {kMenuOffLine}},
        {"no label for the answer", "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,x\"\n↓,$menu_end,\n3,,after\n",
         {5},
         {"label t", stage, "menu [1:1:a] -> 5", "page t:3 [] [after]", "label t.x", "page t.x:21 [] [X]"},
         {"$menu_end:メニューからの戻り値が異常です(0)"}},
    };
    player->DefineVariable("one", true, 1, true);
    for (const Case& c : cases) {
        for (int32_t id : c.answers) director->QueueMenuChoice(id);
        const Outcome out = RunScript(std::string(c.rows) + kTargets);
        Lines expected = {"init"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("term");
        EXPECT_EQ(out.lines, expected) << c.what;
        EXPECT_EQ(out.messages, c.messages) << c.what;
    }
    // The cause of the menu row on the next line comes first, in the log, at the menu's row.
    EXPECT_TRUE(SystemLogHas(dir, "t(2)",
                             "$menu_begin: $menu_end is missing: the menu's rows t(2) to t(4) end at t(5), a row of "
                             "script line \"3\", so the game shows no menu here and goes on at t(5); write ↓,$menu_end "
                             "after its last row"));
}

TEST_F(MenuWords, EmptyMenusAndMenusOffTheEnd) {
    KestSystemLog().Close();  // opened anew in this test's game folder
    // A menu without items ends the run with the empty code.
    settings->GetString("exit/code")->Set("before");
    Outcome out = RunScript("1,@t,\n2,$menu_begin,\n↓,$menu_end,\n3,,after\n");
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "term"}));
    EXPECT_EQ(TextAt(settings.get(), "exit/code"), "");
    EXPECT_EQ(player->GetMenuStopReport(), "");
    // A menu whose entries a false condition hides or $menu_disable disables could never be
    // answered: it is not shown, the run ends the same way, the log says why at the menu's row
    // and the tools read it as a stop of the play.
    player->DefineVariable("zero", true, 0, true);
    for (const char* rows : {"1,@t,\n2,,before\n3,$menu_begin,\n↓,\"$menu_item 1,a,t,0\"\n↓,\"$menu_item 2,b,t,zero\"\n"
                             "↓,$menu_end,\n4,,after\n",
                             "1,@t,\n2,,before\n3,$menu_begin,\n↓,\"$menu_item 1,a,t,0\"\n↓,\"$menu_item 2,b,t\"\n"
                             "↓,$menu_disable 2,\n↓,$menu_end,\n4,,after\n"}) {
        settings->GetString("exit/code")->Set("before");
        out = RunScript(rows);
        EXPECT_EQ(out.lines, (Lines{"init", "label t", "page t:2 [] [before]", "term"})) << rows;
        EXPECT_TRUE(out.messages.empty()) << rows;
        EXPECT_EQ(TextAt(settings.get(), "exit/code"), "") << rows;
        EXPECT_EQ(player->GetMenuStopReport(), "t(3): the choice menu offers no entry to choose") << rows;
    }
    EXPECT_TRUE(SystemLogHas(dir, "t(3)",
                             "$menu_begin: no entry can be chosen (each one's condition is false, or $menu_disable "
                             "disables it), so the menu offers nothing to choose: the run ends as at a menu with no "
                             "entries"));
    // Rows that run off the end of the file end the run, and the missing end word is named.
    const std::pair<const char*, const char*> offTheEnd[] = {
        {"1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,t\"\n",
         "$menu_begin: $menu_end is missing: the menu's rows t(2) to t(3) end where the script's rows end (an empty "
         "%line% cell or the end of the file, which ends the label), so the game shows no menu here; write ↓,$menu_end "
         "after its last row"},
        {"1,@t,\n2,$jump_begin,\n",
         "$jump_begin: $jump_end is missing: the jump table's row t(2) ends where the script's rows end (an empty "
         "%line% cell or the end of the file, which ends the label), so the game makes no jump here; write ↓,$jump_end "
         "after its last row"},
    };
    for (const auto& [rows, message] : offTheEnd) {
        out = RunScript(rows);
        EXPECT_EQ(out.lines, (Lines{"init", "label t", "term"})) << rows;
        EXPECT_TRUE(out.messages.empty()) << rows;
        EXPECT_TRUE(SystemLogHas(dir, "t(2)", message)) << rows;
        EXPECT_EQ(out.checkMessages, Lines{message}) << rows;
    }
}

TEST_F(MenuWords, TheMenuNode) {
    std::vector<std::string> seen;
    director->onMenu = [&](IKCDBNode* menu) {
        seen = {TextAt(menu, "menu_info/title"),  TextAt(menu, "menu_info/param"),
                TextAt(menu, "menu_item/1/jump"), std::to_string(LongAt(menu, "menu_item/1/jumpflag")),
                TextAt(menu, "menu_item/2/jump"), std::to_string(LongAt(menu, "menu_item/2/jumpflag"))};
        EXPECT_EQ(LongsAt(menu, "menu_info/order"), (std::vector<int32_t>{2, 1}));
    };
    // The label "x" was read before (its small-label key), "y" was not.
    player->GetGlobalNode()->GetLong("labels/t.x")->Set(21);
    RunScript(std::string("1,@t,\n2,\"$menu_begin 題,mode\"\n↓,\"$menu_item 2,b,y\"\n↓,\"$menu_item 1,a,x\"\n"
                          "↓,$menu_end,\n") +
              kTargets);
    EXPECT_EQ(seen, (Lines{"題", "mode", "x", "1", "y", "0"}));

    RunScript(std::string("1,@t,\n2,$menu_begin 題,\n↓,\"$menu_item 2,b,y\"\n↓,\"$menu_item 1,a,x\"\n↓,$menu_end,\n") +
              kTargets);
    EXPECT_EQ(seen[0], "題");
    EXPECT_EQ(seen[1], "<none>");

    // A menu answered without its result.
    director->onMenu = [](IKCDBNode* menu) { menu->DeleteNode("result"); };
    const Outcome out = RunScript("1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,x\"\n↓,$menu_end,\n3,,after\n");
    EXPECT_EQ(out.messages, Lines{"$menu_end:メニューからの戻り値が異常です(1)"});
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "page : [] []", "menu [1:1:a] -> 1", "page t:3 [] [after]", "term"}));
}

TEST_F(MenuWords, ReplayModes) {
    const std::string script = std::string("1,@t,\n2,\"$menu_begin ,mem_only\"\n↓,\"$menu_item 1,a,x\"\n"
                                           "↓,\"$menu_item 2,b,y\"\n↓,$menu_end,\n3,*mem,\n4,\"$menu_begin ,MEM_NO\"\n"
                                           "↓,\"$menu_item 1,a,x\"\n↓,\"$menu_item 2,b,y\"\n↓,$menu_end,\n5,,after\n") +
                               kTargets;
    // In a play the "mem_only" menu is passed over and the "mem_no" menu is an ordinary one.
    const Outcome out = RunScript(script);
    EXPECT_EQ(out.lines, (Lines{"init", "label t", "label t.mem", "page : [] []", "menu [1:1:a] [2:1:b] -> 1",
                                "label t.x", "page t.x:21 [] [X]", "term"}));
    EXPECT_TRUE(out.messages.empty());

    ASSERT_EQ(Append("%line%,%seq%,%text%\n" + script, "t"), S_OK);
    // In a replay the "mem_only" menu remembers the choice without a jump and the "mem_no"
    // menu follows it at once.
    director->ClearLines();
    director->QueueMenuChoice(2);
    EXPECT_EQ(player->RunMemory(director.get(), "t", true), S_OK);
    // The stage before the menu is the page left by the run before, without its text.
    EXPECT_EQ(director->Lines(), (Lines{"init", "label t", "page t.x:21 [] []", "menu [1:1:a] [2:1:b] -> 2", "label t.mem",
                                       "label t.y", "page t.y:24 [] [Y]", "term"}));
    EXPECT_EQ(LongAt(player->GetLocalNode(), "system/menu/memory/pre_select"), 2);

    // Nothing remembered: the "mem_no" menu has no label for the id 0.
    player->GetLocalNode()->DeleteNode("system");
    director->ClearLines();
    EXPECT_EQ(player->RunMemory(director.get(), "t.mem", false), S_OK);
    EXPECT_EQ(director->Lines(), (Lines{"init", "label t.mem", "page t.mem:5 [] [after]", "label t.x",
                                       "page t.x:21 [] [X]", "term"}));
    EXPECT_EQ(Messages(), Lines{"$menu_end(MEM_NO):選択IDに対応するラベルが異常です(ID=0)"});
}

TEST_F(MenuWords, ASecondReplayOffersOnlyWhatWasRead) {
    ASSERT_EQ(Append(std::string("%line%,%seq%,%text%\n1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,x\"\n"
                                 "↓,\"$menu_item 2,b,y\"\n↓,$menu_end,\n") +
                         kTargets,
                     "t"),
              S_OK);
    player->GetGlobalNode()->GetLong("labels/t.y")->Set(24);
    EXPECT_EQ(player->RunMemory(director.get(), "t", false), S_OK);
    EXPECT_EQ(director->Lines(), (Lines{"init", "label t", "page : [] []", "menu [2:1:b] -> 2", "label t.y",
                                       "page t.y:24 [] [Y]", "term"}));
    // A first replay offers everything.
    director->ClearLines();
    EXPECT_EQ(player->RunMemory(director.get(), "t", true), S_OK);
    ASSERT_GE(director->Lines().size(), 4u);
    EXPECT_EQ(director->Lines()[3], "menu [1:1:a] [2:1:b] -> 1");
}

TEST_F(MenuWords, JumpTables) {
    const std::string table = "3,$jump_begin,\n↓,\"$jump_item 1,one,x\"\n↓,,ignored\n↓,\"$jump_item 2,two,y\"\n"
                              "↓,\"$jump_item 3,three\"\n↓,$jump_end,\n4,,after\n5,$exit,\n";
    struct Case {
        int32_t jump;
        bool debug;
        std::vector<int32_t> answers;
        Lines lines;
    } cases[] = {
        {2, false, {}, {"label t", "label t.y", "page t.y:24 [] [Y]"}},
        {7, false, {}, {"label t", "page t:4 [] [after]"}},
        {1, true, {}, {"label t", "menu [99999:1:フラグの状態に従う(1)] [1:1:one] [2:1:two] -> 99999", "label t.x",
                        "page t.x:21 [] [X]"}},
        {1, true, {2}, {"label t", "menu [99999:1:フラグの状態に従う(1)] [1:1:one] [2:1:two] -> 2", "label t.y",
                         "page t.y:24 [] [Y]"}},
        {7, true, {}, {"label t", "menu [99999:1:フラグの状態に従う(7)] [1:1:one] [2:1:two] -> 99999",
                        "page t:4 [] [after]"}},
    };
    for (const Case& c : cases) {
        player->DefineVariable("%debug%", true, c.debug ? 1 : 0, true);
        for (int32_t id : c.answers) director->QueueMenuChoice(id);
        const Outcome out =
            RunScript("1,@t,\n2,\"$fset %jump%," + std::to_string(c.jump) + "\"\n" + table + kTargets);
        Lines expected = {"init"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        expected.push_back("term");
        EXPECT_EQ(out.lines, expected) << c.jump << " " << c.debug;
        EXPECT_EQ(out.messages, Lines{"$jump_item:パラメータが異常です"}) << c.jump << " " << c.debug;
    }
}

// A menu holds at most KEST_SC_MENU_ENTRY_LIMIT entries, a jump table as many $jump_item rows:
// the rows past them are left out with one report per menu, and the menu offers the first ones.
TEST_F(MenuWords, AMenuHoldsAtMostItsBoundOfEntries) {
    const int32_t bound = KEST_SC_MENU_ENTRY_LIMIT;
    // Rows of items 1..count, each going to x ("$menu_item" or "$jump_item" rows).
    auto items = [](const char* word, int32_t count) {
        std::string rows;
        for (int32_t id = 1; id <= count; ++id) {
            rows += "↓,\"" + std::string(word) + " " + std::to_string(id) + ",i" + std::to_string(id) + ",x\"\n";
        }
        return rows;
    };
    auto offered = [](int32_t first, int32_t last) {
        std::string line;
        for (int32_t id = first; id <= last; ++id) line += " [" + std::to_string(id) + ":1:i" + std::to_string(id) + "]";
        return line;
    };
    auto disables = [](int32_t from, int32_t count) {
        std::string rows;
        for (int32_t id = from; id < from + count; ++id) rows += "↓,$menu_disable " + std::to_string(id) + ",\n";
        return rows;
    };
    const std::string menuReport = "$menu_begin: a menu holds at most 1000 entries: the rows past them are left out";
    const std::string jumpReport =
        "$jump_begin: a jump table holds at most 1000 $jump_item rows: the rows past them are left out";
    const std::string x = "page t.x:21 [] [X]";
    struct Case {
        const char* what;
        std::string rows;
        std::vector<int32_t> answers;
        Lines lines;
        Lines messages;
    } cases[] = {
        {"the bound's entries: no report", "2,$menu_begin,\n" + items("$menu_item", bound) + "↓,$menu_end,\n",
         {bound}, {"menu" + offered(1, bound) + " -> 1000", "label t.x", x}, {}},
        {"two more: left out, reported once",
         "2,$menu_begin,\n" + items("$menu_item", bound + 2) + "↓,$menu_end,\n", {bound + 1},
         {"menu" + offered(1, bound) + " -> 1001", "page t:3 [] [after]", "label t.x", x},
         {menuReport, "$menu_end:メニューからの戻り値が異常です(0)"}},
        {"disabled rows ahead of their items count too",
         "2,$menu_begin,\n" + disables(2001, bound + 1) + items("$menu_item", 2) + "↓,$menu_end,\n", {},
         {"menu" + offered(1, 2) + " -> 1", "label t.x", x}, {menuReport}},
        // The bound counts the $jump_item rows, not the table's fixed first entry.
        {"a jump table: all of the bound's rows", "2,\"$fset %jump%,1000\"\n3,$jump_begin,\n" + items("$jump_item", bound) + "↓,$jump_end,\n",
         {}, {"label t.x", x}, {}},
        {"a jump table: one row more, left out and reported",
         "2,\"$fset %jump%,1001\"\n3,$jump_begin,\n" + items("$jump_item", bound + 1) + "↓,$jump_end,\n", {},
         {"page t:3 [] [after]", "label t.x", x}, {jumpReport}},
    };
    for (const Case& c : cases) {
        for (int32_t id : c.answers) director->QueueMenuChoice(id);
        const Outcome out = RunScript("1,@t,\n" + c.rows + "3,,after\n" + kTargets);
        ASSERT_GE(out.lines.size(), 3u) << c.what;
        // The stage shown before the first menu of a run is not what this is about.
        Lines lines(out.lines.begin() + 2, out.lines.end() - 1);
        if (!lines.empty() && lines[0].rfind("page : ", 0) == 0) lines.erase(lines.begin());
        EXPECT_EQ(lines, c.lines) << c.what;
        EXPECT_EQ(out.messages, c.messages) << c.what;
    }
}

TEST_F(MenuWords, TheCheckersScans) {
    KestSystemLog().Close();  // opened anew in this test's game folder
    // A row of another script line before the $menu_end: one line names it first; the rows after
    // it are the checker's own, since a play runs them.
    const Outcome menu = RunScript("1,@t,\n2,,page\n↓,$menu_begin,\n↓,\"$menu_item 1,a,t\"\n↓,$go y,\n3,$go x,\n↓,,text\n"
                                   "↓,$menu_disable 1,\n↓,$menu_end,\n↓,\"$menu_item 2,b,nowhere\"\n");
    EXPECT_EQ(menu.checkMessages,
              (Lines{"$menu_begin:このコマンドはライントップである必要があります",
                     "$menu_begin: t(6), a row of script line \"3\", stands before the menu's $menu_end at t(9): the "
                     "menu's rows t(3) to t(5) end there, so the game shows no menu here and goes on at t(6); write ↓ in "
                     "its %line% cell, or move it after the $menu_end",
                     "$menu_begin...$menu_end 使用できないコマンドが存在します($go)",
                     // the rows themselves
                     "go:指定ラベルが見つからない:(y);", "go:指定ラベルが見つからない:(x);",
                     "未定義のシーケンスコマンドかも知れません:$menu_disable", "go:指定ラベルが見つからない:(nowhere);"}));

    // A table without its end: one line says the end is missing, then the table's own rows.
    const Outcome jump = RunScript("1,@t,\n2,$jump_begin,\n↓,\"$jump_item 1,a,t\"\n↓,$menu_end,\n↓,$jump_item,\n");
    EXPECT_EQ(jump.checkMessages,
              (Lines{"$jump_begin: $jump_end is missing: the jump table's rows t(2) to t(5) end where the script's rows "
                     "end (an empty %line% cell or the end of the file, which ends the label), so the game makes no "
                     "jump here; write ↓,$jump_end after its last row",
                     "$jump_begin...$jump_end 使用できないコマンドが存在します($menu_end)",
                     "$jump_item:パラメータの数が不足しています"}));
    // A forgotten $menu_end before the next label: one line, however many rows follow, and the
    // end word of a later menu is not taken for this one's.
    const Outcome open =
        RunScript("1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1,a,t\"\n3,,after\n4,,more\n5,*s,\n6,$menu_begin,\n"
                  "↓,\"$menu_item 1,b,e\"\n↓,$menu_end,\n7,*e,\n8,$exit,\n");
    EXPECT_EQ(open.checkMessages,
              (Lines{"$menu_begin: $menu_end is missing: the menu's rows t(2) to t(3) end at t(4), a row of script line "
                     "\"3\", so the game shows no menu here and goes on at t(4); write ↓,$menu_end after its last row"}));
    EXPECT_EQ(open.messages, Lines{kMenuOffLine});
    EXPECT_TRUE(SystemLogHas(dir, "t(2)", open.checkMessages.at(0)));
}

}  // namespace
