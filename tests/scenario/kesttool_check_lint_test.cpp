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
    // Takes the first match only, so whatever the tool prints above the count line stays out of
    // the comparison, while each line from the count to the end of the output is part of it.
    const size_t count = out.find(" findings (");
    // Output without a count line comes back whole behind a marker that no expected text holds, so
    // the comparison fails and the failure shows what the tool printed instead.
    if (count == std::string::npos) return "(no count line)\n" + out;
    // The search runs backwards from the match to the line's beginning, since the number stands
    // before the matched words: in "...\n2 findings (" it stops at the newline and the result
    // begins with "2".
    const size_t start = out.rfind('\n', count);
    // With no newline before it, the count line is the first line of the output and the copy
    // starts at 0; otherwise it starts just past the newline.
    return out.substr(start == std::string::npos ? 0 : start + 1);
}

// Joins whole copies of the piece, so a character of several bytes is never split; an n of 0 or
// less gives an empty text. The callers use it to pass a bound measured in bytes or pixels, so the
// length in bytes is n times that of the piece.
std::string Repeat(const std::string& piece, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += piece;
    return text;
}

// Runs the check once for each case on a small script and compares everything from the count line
// on. The clean case holds closed forms of the same marks and an opening ＜ after a backslash,
// which opens nothing; it guards against findings on text that is shown in full.
TEST_F(KesttoolCheck, WhatThePlayDropsWithoutAWordIsNamedWithItsRow) {
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    const std::string header = "%line%,%seq%,%music%,%name%,%text%\n1,@start,,,\n";
    // Ends inside an open double quote: a case adds only the entry's text, and menuEnd supplies
    // the label and the closing quote. The quotes keep the commas between the parameters within
    // one %text% cell. The item is the fourth row and ↓ carries on the line number above it, hence
    // main(3):2.
    const std::string menu = "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,";
    const std::string menuEnd = ",start\",\n↓,$menu_end,\n";
    // The finding gives 2000 bytes for these 1000 characters, two for each, against the 256 the
    // game keeps. The name case works the same way: 200 characters make 400 bytes.
    const std::string title = Repeat("章", 1000);
    // Each case adds what is still shown, in quotes, or "nothing of it". That can be less than all
    // the text before the open mark: the ruby case expects "（朝の駅前" without the "。" that stands
    // right before the ＜, while the emphasis case keeps all of "ええと".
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
         "other: [scenario/_event.csv(2)] the gallery's scene 2 starts at the label \"gone\", which no script file "
         "has: choosing it plays nothing\n"
         "other: [scenario/_event.csv(3)] the gallery's scene 3 has no label: choosing it plays nothing\n"},
    };
    // The cases share one directory, and a file stays until it is written again. Both files are
    // therefore written on every pass, or a case would be checked against the gallery of the one
    // before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", c.script);
        // An empty table where the case has none: a missing one would add its warning.
        Write("scenario/_event.csv", c.event.empty() ? "%no%,%label%\n" : c.event);
        const kest_test::ToolRun run = Run("scenario check");
        // The expected status is read from the expected text: 1 when it lists an "other" finding,
        // else 0. Words the game runs itself are only counted and get no line here, as in the
        // chapter title case with 2 findings and one line. The leading newline in the search
        // always matches, because the count line comes first.
        EXPECT_EQ(run.status, c.closing.find("\nother: ") == std::string::npos ? 0 : 1) << run.err;
        // Full equality also holds the order of the findings and their number, so an additional
        // finding fails the case as surely as a lost one.
        EXPECT_EQ(Closing(run.out), c.closing) << run.out;
    }
}

// What a play loses of the rows themselves: an empty %line% cell that ends the label where the
// rows above run on, an undeclared variable a menu condition or an operand reads, an effect word
// or name the engine does not have, a define mark "_define" lacks, parameters past those a word
// reads; and an ending code that is a known one but for its capitals (the game takes it for another
// ending). Each case that stays clean is a form the writer means as written.
TEST_F(KesttoolCheck, WhatTheRowsLoseWithoutAWordIsNamedWithItsRow) {
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    // Written once, before the loop, because no case here changes the gallery; only main.csv
    // differs from case to case.
    Write("scenario/_event.csv", "%no%,%label%\n");
    // Three rows stand here, the header as row 0, so the first row a case adds is row 3. With line
    // number 3 it is named main(3):3; with an empty %line% cell it is named main(3):0.
    const std::string head = "%line%,%seq%,%effect%,%text%\n1,@start,,\n2,,,一\n";
    // The shared beginning of two findings that differ only in their cure: a row with nothing in
    // it can be deleted, while a row that holds a # comment is worth keeping and needs a line
    // number or ↓.
    const std::string ends = "the %line% cell is empty, which ends the label: the play does not run on into the rows "
                             "below it ";
    const std::string blank = ends + "(delete the blank row)";
    // A small label (*next) below the comment row does not excuse it: the rows above would have
    // run on into that label, so the finding is still expected.
    const std::string comment = ends + "(give the comment row a line number or ↓)";
    // Also expected for empty %line% cells where no play is cut off: before the first label, after
    // $exit, $go or a closed menu, before the next @ label, and at the end of the file.
    const std::string none = "0 findings (0 about words the game runs itself, 0 others)\n";
    // Only for cases with a single finding of the "other" kind; a case with more findings, or with
    // words the game runs itself, spells out its own count line.
    const std::string one = "1 findings (0 about words the game runs itself, 1 others)\n";
    struct Case {
        const char* name;
        std::string script;  // main.csv
        std::string closing;
    } cases[] = {
        {"a blank row in a chapter", head + ",,,\n3,,,二\n", one + "other: [main(3):0] " + blank + "\n"},
        {"a comment row without a line number in a label", head + ",#メモ,,\n3,,,二\n",
         one + "other: [main(3):0] " + comment + "\n"},
        {"a comment row before a small label of the label", head + ",#メモ,,\n3,*next,,\n4,,,二\n",
         one + "other: [main(3):0] " + comment + "\n"},
        {"comment rows before the first label, after $exit, $go and a menu, before a big label, at the end",
         "%line%,%seq%,%effect%,%text%\n,#メモ,,\n1,@start,,\n2,,,一\n3,$exit,,\n,#メモ,,\n4,*a,,\n5,$go start,,\n"
         ",,,\n6,*b,,\n7,$menu_begin,,\n↓,\"$menu_item 1,行く,start\",,\n↓,$menu_end,,\n,#メモ,,\n8,*c,,\n9,,,二\n"
         ",#メモ,,\n10,@other,,\n11,,,三\n,#メモ,,\n,,,\n",
         none},
        {"a menu condition and an operand no table declares",
         "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,家に帰る,start,%%q48_open\",\n"
         "↓,\"$menu_item 3,影の道を行く,start,%%opened\",\n↓,$menu_end,\n3,\"$fadd %letter,%lettr\",\n"
         "4,\"$fadd %letter,%letter\",\n5,\"$fsub %letter,3\",\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(4):2] $menu_item reads the variable %%opened, which the tables (_variable) do not declare: "
         "each time the menu opens an error box shows and the entry is not offered\n"
         "other: [main(6):3] $fadd reads the variable %lettr, which the tables (_variable) do not declare: it counts "
         "as 0 without a word\n"},
        {"an effect word and a parameter name the engine does not have",
         head + "3,,<flash time=300> <shake tme=400>,二\n4,,<shake time=400>,三\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):3] effect line: unknown word \"flash\" ignored\n"
               "other: [main(3):3] effect line shake: unknown parameter \"tme\" ignored (shake takes id, target, "
               "time, x, y, edge)\n"},
        {"values the engine compares exactly",
         head + "3,,<wait time=10 skip=TRUE> <s_fade type=crosss>,二\n"
                "4,,<wait time=10 skip=false level=text> <s_fade wa> <shake target=st3> <st_fade type=stmove>,三\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):3] effect line wait: skip \"TRUE\" is none of true, false: the game reads false: only "
               "skipping to the menu cuts the wait short\n"
               "other: [main(3):3] effect line s_fade: type \"crosss\" is none of cross, shadeoff, rotate, panel: the "
               "page fades with a plain cross fade\n"},
        {"effect numbers and lists read otherwise than written, a parameter given twice",
         head + "3,,<wait time=2s> <shake time=1.5>,二\n4,,<shake time=400 time=800>,三\n"
                "5,,<st_move char=a pos='200|120'>,四\n6,,\"<wait time=+20> <shake time=\"\"100, 200\"\">\",五\n",
         "5 findings (0 about words the game runs itself, 5 others)\n"
         "other: [main(3):3] effect line wait: time \"2s\" is no whole number: the game reads 2\n"
         "other: [main(3):3] effect line shake: time \"1.5\" is read as 1,0,0: the game drops \".5\"\n"
         "other: [main(5):5] effect line st_move: the move path \"200|120\" has a point without x,y: the stand moves "
         "through 0,0 there\n"
         "other: [main(5):5] effect line st_move: the character \"a\" is none the _stand table defines: the line moves "
         "nobody\n"
         "other: [main(4):4] the %effect% cell's <shake> gives time more than once: the game reads the last, \"800\"\n"},
        {"a format fault after a complete tag", head + "3,,<se file=a.wav> <wait time=,二\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(3):3] コマンド書式エラー(10)\n"
         "other: [main(3):3] the %effect% cell has a format fault after <se>: the tag <wait> has no closing >: the "
         "whole cell is dropped, the complete lines before the fault too\n"},
        {"files effect lines name", head + "3,,<se file=lh_wav.wav> <se_loop file=gone.wav id=l>,二\n"
                                          "4,,<s_fade param='file=rule_gone.pgx'>,三\n",
         "3 findings (0 about words the game runs itself, 3 others)\n"
         "other: [main(3):3] effect line se: not found: se/lh_wav.wav\n"
         "other: [main(3):3] effect line se_loop: not found: se/gone.wav\n"
         "other: [main(4):4] KestScDirector: not found: pic/rule_gone.pgx\n"},
        {"a define mark the table lacks", head + "3,,,（広場の<!lantern>が風に揺れている。）\n4,,,<!arg1>\n",
         one + "other: [main(3):3] the define mark \"lantern\" is not in the _define table: the game shows "
               "[置き換えエラー] in its place\n"},
        {"parameters past those a word reads",
         "%line%,%seq%,%text%\n1,@start,\n↓,\"$set_title Chapter 2, The Festival\",\n2,\"$go start,again\",\n"
         "3,\"$set_title \"\"Chapter 3, The Lake\"\"\",\n",
         "4 findings (2 about words the game runs itself, 2 others)\n"
         "other: [main(3):2] $go:パラメータの数が多すぎます(2/1)\n"
         "other: [main(2):1] $set_title reads 1 parameter and the row gives 2: \"The Festival\" is dropped (a comma "
         "meant as text is written inside double quotes)\n"},
        {"an ending code in capitals", "%line%,%seq%,%text%\n1,@start,\n2,,一\n3,$exit TRUE,\n",
         one + "other: [main(3):3] $exit TRUE: the game compares ending codes exactly, so \"TRUE\" is not the ending "
               "\"true\" but another one (counted in exitcount; the extras stay closed until a true ending); the codes "
               "the game tells apart: \"true\", \"_AbortSubtitle_for_Memory_\"\n"},
    };
    // Each pass replaces main.csv and checks again, so a case must hold a complete script of its
    // own, from the header on; nothing carries over from the script before it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", c.script);
        const kest_test::ToolRun run = Run("scenario check");
        // Follows the "other" lines alone: the case with too many parameters counts 4 findings, 2
        // of them about words the game runs itself, and its status of 1 comes from the 2 that are
        // listed.
        EXPECT_EQ(run.status, c.closing.find("\nother: ") == std::string::npos ? 0 : 1) << run.err;
        EXPECT_EQ(Closing(run.out), c.closing) << run.out;
    }
}

// A music title past the bound is cut when the tables load: its box names the table's row.
TEST_F(KesttoolCheck, AMusicTitlePastTheBoundIsNamedWithItsTableRow) {
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    // The title is 200 characters, 400 bytes at two for each, against a bound of 256. The row
    // names the file made above, so the title is the one thing left to report.
    Write("scenario/_music.csv", "%no%,%filename%,%title%\n4,none.wav," + Repeat("曲", 200) + "\n");
    // The page plays number 4, the number the table row defines; another number would add a
    // finding about undefined music.
    Write("scenario/main.csv", "%line%,%seq%,%music%,%text%\n1,@start,,\n2,,4,よし\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    // Row 1 is the first below the table's header. The place has no line number after it, unlike a
    // place in a script.
    EXPECT_EQ(Closing(run.out), "1 findings (0 about words the game runs itself, 1 others)\n"
                                "other: [error box] scenario/_music.csv(1): 曲名が長すぎるため256バイトで切りました\n");
}

// Entries as wide as the menu's font makes them: sixty full-width characters (120 bytes, within
// the byte bound) run off both edges of the screen, in a menu as in a jump table; a short entry
// fits.
TEST_F(KesttoolCheck, EntriesWiderThanTheMenuAreNamedWithTheirRow) {
    kest_test::WriteFile(At("music/none.wav"), "RIFF");
    Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    const std::string wide = Repeat("手", 60);
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,\"$menu_item 1,行く,start\",\n"
                               "↓,\"$menu_item 2," + wide + ",start\",\n↓,$menu_end,\n"
                               "3,$jump_begin,\n↓,\"$jump_item 1," + wide + ",start\",\n↓,$jump_end,\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string closing = Closing(run.out);
    // Only the count line is compared in full, its newline included, because the finding lines
    // hold a width that comes from the font and is not fixed here.
    EXPECT_EQ(closing.substr(0, closing.find('\n') + 1), "2 findings (0 about words the game runs itself, 2 others)\n")
        << closing;
    // Each place is looked up by itself, so the order of the two findings does not matter. Making
    // the loop variable a std::string lets the literals be joined with + below.
    for (const std::string place : {"[main(4):2] $menu_item", "[main(7):3] $jump_item"}) {
        const size_t at = closing.find("\nother: " + place + ": the entry \"" + wide + "\" is ");
        // Must stop the test rather than go on: without a match, at + 1 would wrap to 0, the count
        // line would be cut out instead, and std::stoi would throw on text that does not begin
        // with a number.
        ASSERT_NE(at, std::string::npos) << place << "\n" << closing;
        // Cuts out the one finding without its newlines: it starts after the newline matched at
        // the front and ends before the next one.
        const std::string line = closing.substr(at + 1, closing.find('\n', at + 1) - at - 1);
        // The first " is " stands right before the width, since nothing earlier in the line holds
        // those words; adding 4 steps over its four characters to the first digit.
        const size_t digits = line.find(" is ") + 4;
        // std::stoi stops at the blank after the digits. The width is only held to be above 800,
        // which sixty characters pass once each is wider than about 13.3 pixels, so the test does
        // not depend on an exact font width.
        EXPECT_GT(std::stoi(line.substr(digits)), 800) << line;
        EXPECT_NE(line.find(" pixels wide, wider than the menu's 800: it runs off both edges of the screen"),
                  std::string::npos)
            << line;
    }
}

}  // namespace
