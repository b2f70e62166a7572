// A finding of `kesttool scenario check` points at the cell the writer must change and shows
// what was written as written: a row whose cells shift after an unquoted comma is named at the
// cell where the shift begins (a command word whose parameters ran on, an effect tag cut inside
// a quote, a number list) with that cell's cure, whether the row is longer than its header, as
// long or shorter; an effect tag without its '>' (at the cell's end or before the next line), a
// quote left open that swallows the next line and move points joined by a blank are named by
// that cause; a wait on a move longer than a minute, or after the walk of a character the page
// brings on, is named at the wait, a hold of a character the page does not name and a walk of
// one who is not there at the line; a menu without entries at its $menu_begin; a name, a label or a word written with a blank or a full-width
// space shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kesttool_check_fixture.h"
#include "support/support.h"

namespace {

class KesttoolCheckShift : public KesttoolCheck {
protected:
    void SetUp() override {
        KesttoolCheck::SetUp();
        kest_test::WriteFile(At("music/none.wav"), "RIFF");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
        StandFile("akari.stx");
        Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n%face_no%,,,,0,1\n"
                                     "%def_begin%,,,,,\n,akari,akari.stx,uniform,@,@\n%def_end%,,,,,\n");
    }

    // The check's "other:" lines about one row of main.csv.
    static std::vector<std::string> RowLines(const std::string& out, int row) {
        std::vector<std::string> lines;
        std::istringstream in(out);
        const std::string head = "other: [main(" + std::to_string(row) + "):";
        for (std::string line; std::getline(in, line);) {
            if (line.compare(0, head.size(), head) == 0) lines.push_back(line);
        }
        return lines;
    }
};

// Each row a writer tried, with the words the check now gives it.
TEST_F(KesttoolCheckShift, EachMistakeIsNamedAtTheCellToChangeAndAsWritten) {
    const struct {
        const char* name;
        std::string script;  // main.csv
        std::vector<std::string> named;  // lines the check gives the faulty row (row 2), among others
        int row;
        const char* absent = nullptr;  // a text no line of that row holds
    } cases[] = {
        {"a comma in an effect cell",
         "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%truename%,%name%,%text%\n1,@start,,,,,,\n"
         "14,,<st_move char=akari pos='0,0|100,0'>,akari,1,ユキ,ユキ,「さて、帰ろうか」\n",
         {"other: [main(2):14] the row has 10 cells where the header has 8 columns: an unquoted comma in the %effect% "
          "cell's text ends the cell there, so the %effect% cell reads \"<st_move char=akari pos='0\" and each cell "
          "after it is read 2 columns further right (\"ユキ,「さて、帰ろうか」\" past the %text% cell is read by "
          "nothing); write that cell in double quotes: \"<st_move char=akari pos='0,0|100,0'>\""},
         2},
        {"a comma in a command word's parameters",
         "%line%,%seq%,%truename%,%name%,%text%\n1,@start,,,\n2,$menu_begin,,,\n↓,$menu_item 1,公園へ行く,park,,\n"
         "↓,$menu_end,,,\n3,*park,,,\n4,,,,ここ\n",
         {"other: [main(3):2] the row has 6 cells where the header has 5 columns: an unquoted comma in the %seq% cell's "
          "text ends the cell there, so the %seq% cell reads \"$menu_item 1\" and each cell after it is read 2 columns "
          "further right; write that cell in double quotes: \"$menu_item 1,公園へ行く,park\""},
         3},
        // The same cure whether the row is shorter than its header or as long.
        {"a command word's parameters in a row shorter than its header",
         "%line%,%seq%,%effect%,%st0_name%,%st0_face%,%st1_name%,%bg%,%name%,%text%\n1,@start,,,,,,,\n"
         "2,$menu_begin,,,,,,,\n↓,$menu_item 1,公園へ行く,park\n↓,$menu_end,,,,,,,\n3,*park,,,,,,,\n4,,,,,,1,,ここ\n",
         {"other: [main(3):2] an unquoted comma in the %seq% cell's text ends the cell there, so the %seq% cell reads "
          "\"$menu_item 1\" and each cell after it is read 2 columns further right; write that cell in double quotes: "
          "\"$menu_item 1,公園へ行く,park\""},
         3, "of a command row are not read"},
        {"a command word's parameters in a row as long as its header",
         "%line%,%seq%,%truename%,%name%,%text%\n1,@start,,,\n2,$menu_begin,,,\n↓,$menu_item 1,公園へ行く,park,\n"
         "↓,$menu_end,,,\n3,*park,,,\n4,,,,ここ\n",
         {"other: [main(3):2] an unquoted comma in the %seq% cell's text ends the cell there, so the %seq% cell reads "
          "\"$menu_item 1\" and each cell after it is read 2 columns further right; write that cell in double quotes: "
          "\"$menu_item 1,公園へ行く,park\""},
         3, "of a command row are not read"},
        // A word written short on a row of its own is the word's own finding, with no cure to quote.
        {"a command word short of parameters", "%line%,%seq%,%truename%,%name%,%text%\n1,@start,,,\n"
         "2,$menu_begin,,,\n↓,$menu_item 1,,,\n↓,$menu_end,,,\n3,,,,ここ\n",
         {"other: [main(3):2] $menu_item:パラメータの数が不足しています"}, 3, "double quotes"},
        // A quote left open runs on over the tag's end: named by its cause, the swallowed line with it.
        {"a quote left open in an effect line",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='-200,0|-150,0 time=600> <st_move char=akari pos='0,0|-50,0' time=600>\",akari,一\n",
         {"other: [main(2):2] the %effect% cell's <st_move>: the ' that opens the value of pos is not closed before the "
          "tag ends, so the value runs on to the next ' and swallows the line <st_move char=akari pos=...>, which does "
          "not run, and what follows is read as this line's parameters; close the quote: pos='-200,0|-150,0'"},
         2, "unknown parameter"},
        {"a blank where a move path wants |",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='-200,0 -150,0' time=600>\",akari,一\n",
         {"other: [main(2):2] effect line st_move: the move path \"-200,0 -150,0\" is read as one point (x -200, y 0): "
          "points are joined by |, so write \"-200,0|-150,0\""},
         2, "is no whole number"},
        // A hold mistyped one pixel off is an hour's move: the wait on a later row waits the hour.
        {"a wait on a move of an hour",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='-100,0|-100,1' time=3600000>\",akari,一\n3,,,akari,二\n"
         "4,,<wait_st_move>,akari,三\n",
         {"other: [main(4):4] <wait_st_move> waits on \"akari\"'s move of 3600000 ms (60 minutes) from main(2) "
          "(pos=\"-100,0|-100,1\"): the page waits that long and no click or key ends it; to keep her in place, a hold "
          "has all its points at one place (pos='-100,0|-100,0'), and nothing waits on a hold"},
         4},
        // A real hold is not waited on; a later moving st_move of her replaces the long move.
        {"a wait after a real hold", "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='-100,0|-100,0' time=3600000>\",akari,一\n"
         "3,,\"<st_move char=akari pos='0,0|0,1' time=3600000> <st_move char=akari pos='0,0|50,0' time=600>\",akari,二\n"
         "4,,<wait_st_move>,akari,三\n",
         {}, 4, "waits on"},
        // A character the waiting page does not show holds no wait.
        {"a wait on a page without her", "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='-100,0|-100,1' time=3600000>\",akari,一\n4,,<wait_st_move>,,三\n",
         {}, 3, "waits on"},
        // A tag whose > is missing takes the next line in: named by that cause, not by the keys the
        // swallowed line gives again.
        {"an effect tag without its > before the next line",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<st_move char=akari pos='200,0|100,0' time=600 <st_move char=akari pos='0,0|50,0' time=600>\",akari,一\n",
         {"other: [main(2):2] the %effect% cell's <st_move>: the tag has no closing > before the next line begins, so it "
          "swallows the line <st_move char=akari pos='0,0|50,0' time=600>, which does not run, and that line's word and "
          "parameters are read as this line's parameters; close the tag: <st_move char=akari pos='200,0|100,0' time=600>"},
         2, "more than once"},
        {"a tag without its > before a line without parameters, and one whose word runs on",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n"
         "2,,\"<se file=a.wav <wait_st_move> <wait time=10<se file=b.wav>\",akari,一\n",
         {"other: [main(2):2] the %effect% cell's <se>: the tag has no closing > before the next line begins, so it "
          "swallows the line <wait_st_move>, which does not run, and that line's word and parameters are read as this "
          "line's parameters; close the tag: <se file=a.wav>",
          "other: [main(2):2] the %effect% cell's <wait>: the tag has no closing > before the next line begins, so it "
          "swallows the line <se file=b.wav>, which does not run, and that line's word and parameters are read as this "
          "line's parameters; close the tag: <wait time=10>"},
         2, "unknown parameter"},
        // A page's lines run before it lays out its characters: a line that cannot act then is named
        // where it is written.
        {"a wait after the walk of a character the page brings on",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n"
         "3,,\"<st_move char=akari pos='300,0|200,0' time=4000> <wait_st_move>\",akari,二\n",
         {"other: [main(3):3] <wait_st_move> does not wait for \"akari\"'s walk (pos=\"300,0|200,0\", 4000 ms): the page "
          "brings the character on, and a page's lines run before the page puts its characters on the stage, so the "
          "walk starts after the wait has passed; to wait for it, give the walk on the next page, or name the character "
          "on the page before so that it stands when the lines run"},
         3},
        // A walk without its time takes the word's default, 700 ms a step, as the game reads it.
        {"a wait after a walk without its time of a character the page brings on",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n"
         "3,,\"<st_move char=akari pos='300,0|250,0|200,0'> <wait_st_move>\",akari,二\n",
         {"other: [main(3):3] <wait_st_move> does not wait for \"akari\"'s walk (pos=\"300,0|250,0|200,0\", 1400 ms): "
          "the page brings the character on, and a page's lines run before the page puts its characters on the stage, "
          "so the walk starts after the wait has passed; to wait for it, give the walk on the next page, or name the "
          "character on the page before so that it stands when the lines run"},
         3},
        // A walk past a minute is not waited on either: the wait has that finding alone.
        {"a wait after a walk past a minute of a character the page brings on",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n"
         "3,,\"<st_move char=akari pos='300,0|200,0' time=90000> <wait_st_move>\",akari,二\n",
         {"other: [main(3):3] <wait_st_move> does not wait for \"akari\"'s walk (pos=\"300,0|200,0\", 90000 ms): "
          "the page brings the character on, and a page's lines run before the page puts its characters on the stage, "
          "so the walk starts after the wait has passed; to wait for it, give the walk on the next page, or name the "
          "character on the page before so that it stands when the lines run"},
         3, "waits on"},
        // She stood on the page before, or the wait comes before her walk: the wait is as written.
        {"a wait after the walk of a character who stands",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,akari,一\n"
         "3,,\"<st_move char=akari pos='300,0|200,0' time=4000> <wait_st_move>\",akari,二\n",
         {}, 3, "wait"},
        {"a wait before the walk of a character the page brings on",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n"
         "3,,\"<wait_st_move> <st_move char=akari pos='300,0|200,0' time=4000>\",akari,二\n",
         {}, 3, "wait"},
        // After a label the run may come from anywhere: who stands is the run's to judge.
        {"a walk and a wait on the first page of a label",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n3,*next,,,\n"
         "4,,\"<st_move char=akari pos='300,0|200,0' time=4000> <wait_st_move> <st_move char=akari pos='0,0|9,0'>\",,二\n",
         {}, 4, "akari"},
        {"a hold of a character the page leaves out",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,akari,一\n"
         "3,,\"<st_move char=akari pos='100,0|100,0' time=3600000>\",,二\n",
         {"other: [main(3):3] effect line st_move: the hold of \"akari\" does nothing: the page does not name the "
          "character, and after its lines the page lays out only the characters it names (one it leaves out leaves "
          "the stage, a hold of hers with her); to keep the character in place, name it on this page"},
         3},
        // A character no _stand row defines is named by that cause alone.
        {"a hold of a character no _stand row defines",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,akari,一\n"
         "3,,\"<st_move char=mio pos='100,0|100,0' time=3600000>\",akari,二\n",
         {"other: [main(3):3] effect line st_move: the character \"mio\" is none the _stand table defines: the line "
          "moves nobody"},
         3, "does nothing"},
        // A walk of one the page leaves out takes her off the stage where it ends.
        {"a walk of a character the page leaves out",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,akari,一\n"
         "3,,\"<st_move char=akari pos='0,0|-600,0' time=600>\",,二\n",
         {}, 3, "akari"},
        {"a walk of a character who is not there",
         "%line%,%seq%,%effect%,%st0_name%,%text%\n1,@start,,,\n2,,,,一\n"
         "3,,\"<st_move char=akari pos='0,0|100,0' time=600>\",,二\n",
         {"other: [main(3):3] effect line st_move: the character \"akari\" does not stand on the stage when the line "
          "runs, nor comes on with its page: the line moves nobody"},
         3},
        {"a menu without entries", "%line%,%seq%,%text%\n1,@start,\n2,$menu_begin,\n↓,$menu_end,\n3,,ここ\n",
         {"other: [main(2):2] $menu_begin: the menu has no $menu_item row, so it offers nothing to choose: the game "
          "shows no menu and the story ends here, as at $exit; give the menu its entries (↓,$menu_item <id>,<text>,"
          "<label>)"},
         2},
        {"an effect tag without its >", "%line%,%seq%,%effect%,%text%\n1,@start,,\n2,,<se file=my_chime.wav,鳴る\n",
         {"other: [main(2):2] the %effect% cell has a format fault: the tag <se> has no closing >: the whole cell is "
          "dropped"},
         2},
        {"a blank after a character's name",
         "%line%,%seq%,%st0_name%,%text%\n1,@start,,\n2,,\"akari ,uniform\",やあ\n",
         {"other: [main(2):2] 未定義のキャラＩＤが使用されている:akari  (written \"akari \" (a blank at its end); the "
          "_stand table defines \"akari\", without the blanks)"},
         2},
        {"a blank after a label", "%line%,%seq%,%text%\n1,@start,\n2,$go park,\n3,*park ,\n4,,ここ\n",
         {"other: [main(2):2] go:指定ラベルが見つからない:(park); (the label \"park \" (a blank at its end) at main(3) "
          "is not \"park\": a label's name is compared as written, blanks included; write both alike)"},
         2},
        {"a full-width space after a word", "%line%,%seq%,%text%\n1,@start,\n2,$go　start,\n3,,ここ\n",
         {"other: [main(2):2] 未定義のシーケンスコマンドかも知れません:$go　start (written \"$go　start\" (a full-width "
          "space inside); a full-width space does not end a command word; write a half-width blank after \"$go\")"},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", c.script);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.named.empty() ? 0 : 1) << run.err;
        const std::vector<std::string> lines = RowLines(run.out, c.row);
        for (const std::string& named : c.named) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end()) << named << "\n" << run.out;
        }
        for (const std::string& line : lines) {
            if (c.absent != nullptr) EXPECT_EQ(line.find(c.absent), std::string::npos) << line;
        }
    }
}

// Rows of random text in which one cell at a time gets an unquoted comma, a blank a name does not
// have or an effect tag without its '>': the check names each row at that cell. The cells whose
// own form shows where a comma cut them are the command word, the effect line and the number
// lists; a comma in a name cannot be told from one in the text after it, so the free text takes
// its comma in %text%. A fixed seed keeps it repeatable.
TEST_F(KesttoolCheckShift, EveryGeneratedFaultIsNamedAtItsColumn) {
    const char* header = "%line%,%seq%,%effect%,%music%,%st0_name%,%st0_face%,%st0_pos%,%name%,%text%\n";
    // The writer's texts: none holds a comma, a quote or a blank at an end.
    const char* texts[] = {"やあ", "「さて、帰ろうか」", "漢字＜かんじ＞", "007", "（汗）", "≪強≫く", "二人"};
    struct Fault {
        const char* column;
        const char* seq;
        const char* effect;
        const char* music;
        const char* name;
        const char* face;
        const char* pos;
        const char* text;  // null: a random text
        const char* named;  // what the row's finding holds
    };
    const Fault faults[] = {
        {"%seq% comma", "$set_title 第一,章", "", "", "", "", "", "", "an unquoted comma in the %seq% cell's text"},
        {"%effect% comma", "", "<st_move char=akari pos='0,0|100,0'>", "4", "akari", "0", "\"100,0\"", nullptr,
         "an unquoted comma in the %effect% cell's text"},
        {"%effect% without >", "", "<wait time=10", "4", "akari", "0", "\"100,0\"", nullptr,
         "the %effect% cell has a format fault: the tag <wait> has no closing >"},
        {"%effect% quote left open", "", "<wait time='10>", "4", "akari", "0", "\"100,0\"", nullptr,
         "the %effect% cell has a format fault: the value of time in <wait> has no closing '"},
        {"%music% comma", "", "<wait time=10>", "4,-500", "akari", "0", "\"100,0\"", nullptr,
         "an unquoted comma in the %music% cell's text"},
        {"%st0_name% comma", "", "<wait time=10>", "4", "akari,uniform", "0", "\"100,0\"", nullptr,
         "an unquoted comma in the %st0_name% cell's text"},
        {"%st0_name% blank", "", "<wait time=10>", "4", "\"akari ,uniform\"", "0", "\"100,0\"", nullptr,
         "(written \"akari \" (a blank at its end)"},
        {"%st0_face% comma", "", "<wait time=10>", "4", "akari", "0,0", "\"100,0\"", nullptr,
         "an unquoted comma in the %st0_face% cell's text"},
        {"%st0_pos% comma", "", "<wait time=10>", "4", "akari", "0", "100,0", nullptr,
         "an unquoted comma in the %st0_pos% cell's text"},
        {"%text% comma", "", "<wait time=10>", "4", "akari", "0", "\"100,0\"", "本当に, そう",
         "past the %text% cell is read by nothing (an unquoted comma in the %text% cell's text"},
    };
    std::mt19937 random(118);
    const auto text = [&] { return std::string(texts[random() % (sizeof texts / sizeof texts[0])]); };
    std::string script = std::string(header) + "1,@start,,,,,,,\n";
    std::vector<std::pair<int, const Fault*>> planted;
    int row = 2;
    for (int round = 0; round < 3; ++round) {
        for (const Fault& f : faults) {
            const bool page = f.seq[0] == '\0';
            // The shown name is free text: a backslash keeps a number-shaped one as written.
            const std::string name = page ? "\\" + text() : std::string();
            const std::string body = !page ? std::string() : f.text != nullptr ? f.text : "\\" + text();
            script += std::to_string(row) + "," + f.seq + "," + f.effect + "," + f.music + "," + f.name + "," + f.face +
                      "," + f.pos + "," + name + "," + body + "\n";
            planted.emplace_back(row, &f);
            ++row;
        }
    }
    Write("scenario/main.csv", script);
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    for (const auto& [at, fault] : planted) {
        SCOPED_TRACE(fault->column);
        bool named = false;
        for (const std::string& line : RowLines(run.out, at)) named = named || line.find(fault->named) != std::string::npos;
        EXPECT_TRUE(named) << "row " << at << " is not named by " << fault->named << "\n" << run.out;
    }
}

}  // namespace
