// What the table reader makes of a row before any reader looks at it is a finding of `kesttool
// scenario check` with its row and a cure: cells past the header (an unquoted comma in the last
// column's text), a text the reader types as a number ("007" shows 7), a column named twice, two
// entries of one menu with the same id, a comma right after a closing quote. A face's mark 0 is
// no mark, and the cures themselves check clean.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/face_marks.h"
#include "kesttool_check_fixture.h"
#include "platform/text.h"
#include "sprite/sc_text_marks.h"
#include "support/support.h"

namespace {

class KesttoolCheckRows : public KesttoolCheck {
protected:
    void SetUp() override {
        KesttoolCheck::SetUp();
        kest_test::WriteFile(At("music/none.wav"), "RIFF");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    }
};

TEST_F(KesttoolCheckRows, RowsAndCellsTheReaderLosesAreNamedWithTheirRowAndCure) {
    const std::string head = "%line%,%seq%,%truename%,%name%,%text%\n1,@start,,,\n";
    const std::string none = "0 findings (0 about words the game runs itself, 0 others)\n";
    struct Case {
        const char* name;
        std::string script;  // main.csv
        std::string closing;
    } cases[] = {
        {"an unquoted comma in the last column's text", head + "2,,蓮,蓮,「ああ, 今日は風が強いな」\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] the row has 6 cells where the header has 5 columns: \" 今日は風が強いな」\" (a blank at its "
         "start) past the %text% cell is read by nothing (an unquoted comma in the %text% cell's text ends the cell there); write that cell in "
         "double quotes: \"「ああ, 今日は風が強いな」\"\n"},
        {"the comma quoted", head + "2,,蓮,蓮,\"「ああ, 今日は風が強いな」\"\n", none},
        {"texts typed as numbers", head + "2,,,,007\n3,,007,+1,3.50\n",
         "4 findings (0 about words the game runs itself, 4 others)\n"
         "other: [main(2):2] the %text% cell 007 is read as the number 7: the page shows \"7\"; write \\007 to show 007 "
         "(a backslash shows the character after it as it is, and makes the cell a text)\n"
         "other: [main(3):3] the %name% cell +1 is read as the number 1: the page shows \"1\"; write \\+1 to show +1 (a "
         "backslash shows the character after it as it is, and makes the cell a text)\n"
         "other: [main(3):3] the %text% cell 3.50 is read as the number 3.500000: the page shows \"3.500000\"; write "
         "\\3.50 to show 3.50 (a backslash shows the character after it as it is, and makes the cell a text)\n"
         "other: [main(3):3] the %truename% cell 007 is read as the number 7: the speaker is taken for \"7\"; write a "
         "blank before it ( 007), which makes the cell a text and which the page trims\n"},
        // A face's mark 0 is no mark.
        {"the cures", head + "2,,,,\\007\n3,, 007,\\+1,\\3.50\n4,,,,12\n", none},
        {"a column named twice", "%line%,%seq%,%text%,%TEXT%\n1,@start,,\n2,,よし,\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(0)] the header names %TEXT% twice (cells 3 and 4, from 1): the game reads the later column "
         "only, and the cells under the earlier are not read\n"},
        {"a menu id given twice",
         head + "2,$menu_begin,,,\n↓,\"$menu_item 1,公園,start\",,,\n↓,\"$menu_item 1,川辺,start\",,,\n↓,$menu_end,,,\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(4):2] $menu_item: the id 1 is given twice in one menu (rows 3 and 4): the menu shows the "
         "later entry in both places and both go to its label; give each entry an id of its own\n"},
        {"a jump table's id given twice",
         head + "2,$jump_begin,,,\n↓,\"$jump_item 1,公園,start\",,,\n↓,\"$jump_item 1,川辺,start\",,,\n↓,$jump_end,,,\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(4):2] $jump_item: the id 1 is given twice in one jump table (rows 3 and 4): %jump% 1 goes to the "
         "later entry's label, the earlier entry is never reached, and the debug menu shows the later entry in both "
         "places; give each entry an id of its own\n"},
        {"a comma after a closing quote",
         head + "2,$menu_begin,,,\n↓,\"$menu_item 3,\"\"公園, 川辺\"\",start\",,,\n↓,$menu_end,,,\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(3):2] $menu_item: a comma right after the closing quote of \"公園, 川辺\" makes an empty "
         "parameter, so the row reads \"3\", \"公園, 川辺\", \"\", \"start\" and every parameter after it moves one "
         "place on; put a blank in place of that comma\n"},
        {"the quote followed by a blank",
         head + "2,$menu_begin,,,\n↓,\"$menu_item 3,\"\"公園, 川辺\"\" start\",,,\n↓,$menu_end,,,\n", none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", c.script);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(CheckClosingLines(run.out), c.closing) << run.err;
        EXPECT_EQ(run.status, c.closing == none ? 0 : 1) << run.err;
    }
}

// The tables: a define's replacement and a title typed as numbers, a column named twice, a
// row past the header, the stand table's rows outside its definition rows and face numbers right
// of %fe%; a face mark 0 on a page is no mark.
TEST_F(KesttoolCheckRows, TableRowsAndCellsTheReaderLosesAreNamedAtTheTableRow) {
    StandFile("akari.stx");
    Write("scenario/main.csv", "%line%,%seq%,%st0_name%,%st0_face%,%text%\n1,@start,,,\n2,,akari,\"0,0\",<!price>\n");
    Write("scenario/_define.csv", "%name%,%replace%\nprice,1.50\nkept,\\1.50\n");
    Write("scenario/_music.csv", "%no%,%filename%,%title%,%info%,%INFO%\n4,none.wav,007,a,b\n5,none.wav,\\007,a,b,c\n");
    Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%,\n%face_no%,,,,0,1,2\n"
                                 "%def_begin%,,,,,,\n,akari,akari.stx,uniform,@,@,\n%def_end%,,,,,,\n,,,casual,@,@,\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(CheckClosingLines(run.out),
              "6 findings (0 about words the game runs itself, 6 others)\n"
              "other: [scenario/_stand.csv(5)] the costume casual stands after the rows between %def_begin% and "
              "%def_end%, which are the only rows the game reads: move the row between them\n"
              "other: [scenario/_stand.csv(1)] the face number 2 stands right of the %fe% column, where the game reads "
              "no face: move %fe% over its column\n"
              "other: [scenario/_music.csv(0)] the header names %INFO% twice (cells 4 and 5, from 1): the game reads "
              "the later column only, and the cells under the earlier are not read\n"
              "other: [scenario/_music.csv(2)] the row has 6 cells where the header has 5 columns: \"c\" past the "
              "%INFO% cell is read by nothing (an unquoted comma in the %INFO% cell's text ends the cell there); write "
              "that cell in double quotes: \"b,c\"\n"
              "other: [scenario/_music.csv(1)] the %title% cell 007 is read as the number 7: the music room shows "
              "\"7\"; write \\007 to show 007 (a backslash shows the character after it as it is, and makes the cell a "
              "text)\n"
              "other: [scenario/_define.csv(1)] the %replace% cell of <!price> 1.50 is read as the number 1.500000: a "
              "text with the mark shows \"1.500000\"; write \\1.50 to show 1.50 (a backslash shows the character after "
              "it as it is, and makes the cell a text)\n")
        << run.err;
}

// A key a page or a line names, written in its table with a blank or a full-width space at an
// end, is named at its table row with the blank shown: the game keeps it, and the name the
// scripts write finds nothing.
TEST_F(KesttoolCheckRows, TableKeysWithBlanksAreNamedAtTheirTableRow) {
    StandFile("akari.stx");
    StandFile("sora.stx");
    Write("scenario/main.csv", "%line%,%seq%,%st0_name%,%text%\n1,@start,,\n2,,\"sora,uniform\",<!price>\n"
                               "3,\"$fadd %letter,1\",,\n4,,akari,一\n");
    Write("scenario/_define.csv", "%name%,%replace%\nprice ,10\n");
    Write("scenario/_event.csv", "%no%,%label%\n1,\"　start\"\n");
    Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n%face_no%,,,,0,1\n%def_begin%,,,,,\n"
                                 ",akari ,akari.stx,uniform,@,@\n,sora,sora.stx,uniform　,@,@\n%def_end%,,,,,\n");
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%%battle1_clear,g,0\n%%battle2_clear,g,0\n"
                                    "%%battle3_clear,g,0\n%%battle4_clear,g,0\n%%battle5_clear,g,0\n"
                                    "%letter ,l,0\n%%q48_open,g,0\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string compared = " is kept as written, blanks included, and a name is compared as written: ";
    for (const std::string& line : {
             std::string("other: [main(4):4] 未定義のキャラＩＤが使用されている:akari (the _stand table defines \"akari \" "
                         "(a blank at its end); write both alike)"),
             "other: [scenario/_stand.csv(3)] the character \"akari \" (a blank at its end)" + compared +
                 "a page or an effect line that names \"akari\" does not find it; write \"akari\"",
             "other: [scenario/_stand.csv(4)] the costume \"uniform　\" (a full-width space at its end)" + compared +
                 "a page that asks for \"uniform\" does not find it; write \"uniform\"",
             "other: [scenario/_variable.csv(6)] the variable \"%letter \" (a blank at its end)" + compared +
                 "a script that uses \"%letter\" does not find it; write \"%letter\"",
             "other: [scenario/_define.csv(1)] the define \"price \" (a blank at its end)" + compared +
                 "the mark <!...> of \"price\" does not find it; write \"price\"",
             "other: [scenario/_event.csv(1)] the scene's label \"　start\" (a full-width space at its start)" +
                 compared + "the script label \"start\" does not find it; write \"start\"",
         }) {
        EXPECT_NE(run.out.find(line + "\n"), std::string::npos) << line << "\n" << run.out;
    }
}

// A mark that draws nothing of what it holds is named at its row, each with what it lacks; a mark
// that draws what it holds, or one after a backslash (shown as typed), is not.
TEST_F(KesttoolCheckRows, MarksThatDrawNothingOfWhatTheyHoldAreNamed) {
    const struct {
        const char* text;
        const char* named;  // the finding's marks and what each lacks; empty: none
    } cases[] = {
        {"強く≪≫", "≪≫ (an emphasis around no character draws nothing)"},
        {"＜＞", "＜＞ (an empty reading draws nothing)"},
        {"漢字＜＞", "＜＞ (an empty reading draws nothing)"},
        {"＜よみ＞です", "＜よみ＞ (a reading with no character before it to stand over (the start of the text or "
                      "another mark) draws nothing)"},
        {"≪強≫＜よみ＞", "＜よみ＞ (a reading with no character before it to stand over (the start of the text or "
                       "another mark) draws nothing)"},
        {"＜＝よみ＞", "＜＝よみ＞ (a ruby mark without its base draws nothing)"},
        {"＜漢＝＞", "＜漢＝＞ (a ruby mark without its reading draws its base alone)"},
        {"＜＠名＞", "＜＠名＞ (a name mark without its default text draws nothing while the player keeps the "
                   "default name)"},
        {"＜湊＠＞", "＜湊＠＞ (a name mark without its pattern draws nothing once the player changes the name)"},
        {"漢字＜かんじ＞≪強≫＜湊＠名＞あ＜よみ＞", ""},
        {"\\≪≫\\＜＞", ""},
    };
    std::string script = "%line%,%seq%,%text%\n1,@start,\n";
    std::string expected;
    int row = 2;
    for (const auto& c : cases) {
        script += std::to_string(row) + ",," + c.text + "\n";
        if (c.named[0] != '\0') {
            const std::string mark(c.named, std::string(c.named).find(' '));
            expected += "other: [main(" + std::to_string(row) + "):" + std::to_string(row) +
                        "] the text has a mark that draws nothing of what it holds: " + c.named +
                        "; write what the mark lacks, or a backslash before it to show it as typed (\\" + mark + ")\n";
        }
        ++row;
    }
    Write("scenario/main.csv", script);
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(CheckClosingLines(run.out), "9 findings (0 about words the game runs itself, 9 others)\n" + expected);
}

}  // namespace

namespace {

// Pages of random text and names made of what writers type (ASCII and full-width commas, digits,
// decimal points, signs, quotes, backslashes, blanks, ruby, emphasis, face, name and define
// marks, and the empty marks "≪≫" and "＜＞"), each cell written quoted or bare as a writer might:
// every row either draws on the page what its writer meant (blanks around a cell trimmed; each
// mark drawn as the mark it is, a mark after a backslash as typed), or the check names that row.
// What the page draws of a cell is taken from the trace's page line (the cell as the page reads
// it, define marks replaced) with the engine's own marks (KestScDrawnText: a ruby as
// "base《ruby》"). A fixed seed and a bounded size keep it repeatable and quick.
TEST_F(KesttoolCheckRows, EveryGeneratedRowShowsAsWrittenOrIsNamed) {
    struct Piece {
        const char* written;
        const char* meant;  // what the writer meant the page to draw
        bool mark;          // after a backslash it shows as typed
    };
    const Piece pieces[] = {{",", ",", false},  {"、", "、", false},   {"，", "，", false},
                            {"0", "0", false},  {"7", "7", false},     {"12", "12", false},
                            {".", ".", false},  {"+", "+", false},     {"-", "-", false},
                            {"\"", "\"", false}, {"\\", "", false},   {" ", " ", false},
                            {"　", "　", false}, {"あ", "あ", false},   {"漢字", "漢字", false},
                            {"＜漢＝かん＞", "漢《かん》", true}, {"≪強≫", "強《●》", true},
                            {"（汗）", "（汗）", false}, {"＜湊＠名＞", "湊", true},
                            {"<!price>", "千円", false}, {"<!nodef>", "<!nodef>", false},
                            {"≪≫", "≪≫", true}, {"＜＞", "＜＞", true}};
    const Piece& backslash = pieces[10];
    std::mt19937 random(102);
    const auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
    // A cell as written and what its writer meant the page to draw of it. The page trims the
    // cell's blanks (the " " pieces at its ends); a backslash shows the character after it as it
    // is, so a mark after it shows as typed.
    const auto cell = [&](std::string& meant) {
        std::vector<const Piece*> chosen;
        for (uint32_t k = pick(5); k > 0; --k) chosen.push_back(&pieces[pick(sizeof pieces / sizeof pieces[0])]);
        while (!chosen.empty() && std::string(chosen.front()->written) == " ") chosen.erase(chosen.begin());
        while (!chosen.empty() && std::string(chosen.back()->written) == " ") chosen.pop_back();
        std::string text;
        bool escaped = false;
        for (const Piece* piece : chosen) {
            text += piece->written;
            if (escaped) {
                meant += piece->mark || piece == &backslash ? piece->written : piece->meant;
                escaped = false;
            } else if (piece == &backslash) {
                escaped = true;
            } else {
                meant += piece->meant;
            }
        }
        return text;
    };
    // As a spreadsheet writes a cell that needs it (a quote inside), or by hand either way.
    const auto written = [&](const std::string& text) {
        if (text.find('"') == std::string::npos && pick(2) == 0) return text;
        std::string quoted = "\"";
        for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    // What the page draws of a cell the trace shows (UTF-8, face marks as their text).
    const auto drawn = [](const std::string& shown) {
        std::string cp932;
        EXPECT_TRUE(kp::Utf8ToSjis(shown, cp932)) << shown;
        return KestTextForPerson(KestScDrawnText(cp932.c_str(), nullptr));
    };
    constexpr int kRows = 80;
    std::string script = "%line%,%seq%,%name%,%text%\n1,@start,,\n";
    std::map<int, std::pair<std::string, std::string>> meant;  // row -> the name and text meant
    for (int r = 2; r < kRows + 2; ++r) {
        std::string name, text;
        const std::string nameCell = pick(3) == 0 ? cell(name) : std::string();
        const std::string textCell = cell(text);
        script += std::to_string(r) + ",," + written(nameCell) + "," + written(textCell) + "\n";
        meant[r] = {name, text};
    }
    Write("scenario/main.csv", script);
    Write("scenario/_define.csv", "%name%,%replace%\nprice,千円\n");

    const kest_test::ToolRun check = Run("scenario check");
    const kest_test::ToolRun trace = Run("scenario trace");
    // "page start:<row> [<name>] [<text>]": no name the generator makes holds "] [".
    std::map<int, std::pair<std::string, std::string>> shown;
    std::istringstream traced(trace.out);
    for (std::string line; std::getline(traced, line);) {
        const std::string head = "page start:";
        const size_t split = line.find("] [");
        if (line.compare(0, head.size(), head) != 0 || split == std::string::npos || line.back() != ']') continue;
        const size_t open = line.find(" [");
        shown[std::atoi(line.c_str() + head.size())] = {drawn(line.substr(open + 2, split - open - 2)),
                                                        drawn(line.substr(split + 3, line.size() - split - 4))};
    }
    std::set<int> named;
    std::istringstream checked(check.out);
    for (std::string line; std::getline(checked, line);) {
        if (line.compare(0, 13, "other: [main(") == 0) named.insert(std::atoi(line.c_str() + 13));
    }
    int lost = 0;
    for (const auto& [row, page] : meant) {
        const auto at = shown.find(row);
        if (at != shown.end() && at->second == page) continue;
        ++lost;
        EXPECT_EQ(named.count(row), 1u) << "row " << row << " draws otherwise than meant and is not named: ["
                                        << page.first << "] [" << page.second << "] drawn as ["
                                        << (at != shown.end() ? at->second.first + "] [" + at->second.second : "-")
                                        << "]\n" << trace.out << check.out;
    }
    // The generator makes both kinds.
    EXPECT_GT(lost, 0);
    EXPECT_LT(lost, kRows);
}

}  // namespace
