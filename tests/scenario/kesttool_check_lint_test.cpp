// What a play would drop, cut or skip without a word is a finding of `kesttool scenario check`,
// named with its file and row: text the marks stop reading, a music number no table has, a cell
// past the game's bound, a gallery scene whose label is gone, an entry wider than the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesttool_check_fixture.h"
#include "support/support.h"

namespace {

// The lines from the count line on.
std::string Closing(const std::string& out) {
    const size_t count = out.find(" findings (");
    if (count == std::string::npos) return "(no count line)\n" + out;
    const size_t start = out.rfind('\n', count);
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

std::string Repeat(const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

TEST_F(KesttoolCheck, WhatThePlayDropsWithoutAWordIsNamedWithItsRow) {
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    const std::string header = "%line%,%seq%,%music%,%name%,%text%\n1,@start,,,\n";
    const std::string menu = "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,";
    const std::string menuEnd = ",start\",\n↓,$menu_end,\n";
    const std::string title = Repeat("章", 1000);
    const std::string marks = "the text has a mark left open (＜ or ≪) or ends in a backslash: the game shows ";
    struct Case {
        const char* name;
        std::string script;  // main.csv
        std::string event;   // _event.csv, "" an empty one
        std::string closing;
    } cases[] = {
        {"a ruby mark left open in a page", header + "2,,,,（朝の駅前。＜潮＝しお の香りがする。）\n", "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] " + marks + "\"（朝の駅前\" and drops the rest\n"},
        {"an emphasis left open in a page and a name", header + "2,,,≪灯里,ええと≪少し…\n", "",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(2):2] the name has a mark left open (＜ or ≪) or ends in a backslash: the game shows nothing "
         "of it\n"
         "other: [main(2):2] " + marks + "\"ええと\" and drops the rest\n"},
        // The marks hand on what they gathered only at a mark or the end: nothing of this page.
        {"a trailing backslash", header + "2,,,,おわり\\\n", "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] " + marks + "nothing of it\n"},
        {"a tag left open in a menu entry", menu + "手を＜引＝ひいて…" + menuEnd, "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] $menu_item: the entry has a tag left open (< or ＜) or ends in a backslash: the menu "
         "shows \"手を\" and drops the rest\n"},
        {"closed marks and tags", header + "2,,,＜湊＠名＞,≪少し≫＜潮＝しお＞\\＜\n", "",
         "0 findings (0 about words the game runs itself, 0 others)\n"},
        {"a music number no table has", header + "2,,\"99,80\",,よし\n3,,0,,止める\n", "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] 未定義のＢＧＭが使用されている:99\n"},
        {"a chapter title past the bound",
         "%line%,%seq%,%text%\n1,@start,\n↓,$set_title " + title + ",\n2,,よし\n", "",
         "2 findings (1 about words the game runs itself, 1 others)\n"
         "other: [main(2):1] $set_title gives 2000 bytes where the game keeps 256: "
         "章タイトルが長すぎるため256バイトで切りました\n"},
        {"a name past the bound", header + "2,,," + Repeat("名", 200) + ",よし\n", "",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] 名前が長すぎるため256バイトで切りました\n"},
        {"gallery scenes whose labels are gone", header + "2,,,,よし\n",
         "%no%,%label%,%cg%\n1,start,0\n2,gone,0\n3,,0\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [scenario/_event.csv(2)] the gallery's scene 2 starts at the label gone, which no script file "
         "has: choosing it plays nothing\n"
         "other: [scenario/_event.csv(3)] the gallery's scene 3 has no label: choosing it plays nothing\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", c.script);
        // An empty table where the case has none: a missing one would add its warning.
        Write("scenario/_event.csv", c.event.empty() ? "%no%,%label%\n" : c.event);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.closing.find("\nother: ") == std::string::npos ? 0 : 1) << run.err;
        EXPECT_EQ(Closing(run.out), c.closing) << run.out;
    }
}

// A music title past the bound is cut when the tables load: its box names the table's row.
TEST_F(KesttoolCheck, AMusicTitlePastTheBoundIsNamedWithItsTableRow) {
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    Write("scenario/_music.csv", "%no%,%filename%,%title%\n4,none.wav," + Repeat("曲", 200) + "\n");
    Write("scenario/main.csv", "%line%,%seq%,%music%,%text%\n1,@start,,\n2,,4,よし\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(Closing(run.out), "1 findings (0 about words the game runs itself, 1 others)\n"
                                "other: [error box] scenario/_music.csv(1): 曲名が長すぎるため256バイトで切りました\n");
}

// Entries as wide as the menu's font makes them: sixty full-width characters (120 bytes, within
// the byte bound) run off both edges of the screen, in a menu as in a jump table; a short entry
// fits.
TEST_F(KesttoolCheck, EntriesWiderThanTheMenuAreNamedWithTheirRow) {
    kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    const std::string wide = Repeat("手", 60);
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,行く,start\",\n"
                               "↓,\"$menu_item 2," + wide + ",start\",\n↓,$menu_end,\n"
                               "3,$jump_begin,\n↓,\"$jump_item 1," + wide + ",start\",\n↓,$jump_end,\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string closing = Closing(run.out);
    EXPECT_EQ(closing.substr(0, closing.find('\n') + 1), "2 findings (0 about words the game runs itself, 2 others)\n")
        << closing;
    for (const std::string place : {"[main(4):2] $menu_item", "[main(7):3] $jump_item"}) {
        const size_t at = closing.find("\nother: " + place + ": the entry is ");
        ASSERT_NE(at, std::string::npos) << place << "\n" << closing;
        const std::string line = closing.substr(at + 1, closing.find('\n', at + 1) - at - 1);
        const size_t digits = line.find(" is ") + 4;
        EXPECT_GT(std::stoi(line.substr(digits)), 800) << line;
        EXPECT_NE(line.find(" pixels wide, wider than the menu's 800: it runs off both edges of the screen"),
                  std::string::npos)
            << line;
    }
}

}  // namespace
