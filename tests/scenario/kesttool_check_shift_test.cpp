// A finding of `kesttool scenario check` points at the cell the writer must change and shows
// what was written as written: a row whose cells shift after an unquoted comma is named at the
// cell where the shift begins (a command word whose parameters ran on, an effect tag cut inside
// a quote, a number list) with that cell's cure; an effect tag without its '>' is named with
// its word; a name, a label or a word written with a blank or a full-width space shows it.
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
        kest_test::WriteFile(Game() / "music" / "none.wav", "RIFF");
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
        EXPECT_EQ(run.status, 1) << run.err;
        const std::vector<std::string> lines = RowLines(run.out, c.row);
        for (const std::string& named : c.named) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), named), lines.end()) << named << "\n" << run.out;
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
