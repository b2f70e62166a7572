// The choice and jump table entries past their bound in the checker's scan and in a play: the
// bound counts what the entry shows on its line (a ruby's reading and the marks' brackets left
// out) and the bytes as written, with room for the marks of a full line. The first entry cut in
// a menu is named, by the check as by the play that cuts it; an entry within the bound is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scenario/sc_word_list.h"
#include "words_fixture.h"

using namespace kest_scenario_test;

namespace {

using MenuEntryBound = WordsTest;
using Lines = std::vector<std::string>;

std::string Repeat(const std::string& piece, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += piece;
    return out;
}

TEST_F(MenuEntryBound, TheCheckNamesTheFirstEntryAPlayWouldCut) {
    const size_t full = KEST_SC_MENU_ENTRY_SHOWN / 2;  // full-width characters a line shows
    const std::string whole = Repeat("選", full);
    const std::string past = "x" + whole;
    // 16 kanji, each with a reading of five kana: 288 bytes that show 16 characters.
    const std::string ruby = Repeat("＜漢＝かんじかな＞", 16);
    // A full line of kanji with readings: 2,304 bytes, past the bound as written.
    const std::string rubyLine = Repeat("＜漢＝かんじかな＞", full);
    const std::string rubyKept = Repeat("＜漢＝かんじかな＞", KEST_SC_MENU_ENTRY_BYTES / 18);
    // Marks that show nothing or their base only, beside plain characters up to the bound.
    const std::string marked = "<#FF0000>" + Repeat("選", full - 2) + "<ab=x>yz";
    const std::string cut = "選択肢が長すぎるため表示256バイト（マーク込み1024バイト）で切りました";
    const auto menu = [](const std::string& a, const std::string& b) {
        return "1,@t,\n2,$menu_begin,\n↓,\"$menu_item 1," + a + ",x\"\n↓,\"$menu_item 2," + b +
               ",x\"\n↓,$menu_end,\n3,*x,\n4,$exit,\n";
    };
    const struct Case {
        const char* what;
        std::string rows;
        Lines check;        // the check pass's messages
        Lines play;         // the play's messages
        std::string shown;  // the director's menu line
    } cases[] = {
        {"entries of the bound", menu(whole, marked), {}, {}, "menu [1:1:" + whole + "] [2:1:" + marked + "] -> 1"},
        {"sixteen kanji with their readings", menu(ruby, ruby), {}, {}, "menu [1:1:" + ruby + "] [2:1:" + ruby + "] -> 1"},
        {"two entries past it, one report", menu(past, rubyLine), {cut}, {cut},
         "menu [1:1:x" + Repeat("選", full - 1) + "] [2:1:" + rubyKept + "] -> 1"},
        // No mark closes within the bound: the entry is cut before the first.
        {"an entry of 100,000 opening brackets", menu(Repeat("<", 100000), "a"), {cut}, {cut}, "menu [1:1:] [2:1:a] -> 1"},
        {"a jump table entry past it",
         "1,@t,\n2,$jump_begin,\n↓,\"$jump_item 1," + past + ",x\"\n↓,$jump_end,\n3,*x,\n4,$exit,\n", {cut}, {cut}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome out = RunScript(c.rows);
        EXPECT_EQ(out.checkMessages, c.check);
        EXPECT_EQ(out.messages, c.play);
        if (!c.shown.empty()) {
            EXPECT_NE(std::find(out.lines.begin(), out.lines.end(), c.shown), out.lines.end());
        }
    }
}

}  // namespace
