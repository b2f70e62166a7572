// What the page cells and the project tables give that the game reads past without using it is
// a finding of `kesttool scenario check` with its file and row: numbers that are no whole
// numbers, parts past those a cell takes, a standing picture's face or place in a slot without a
// character, one character in two slots, page flags read otherwise than written, pictures a
// cell names that do not open, table rows skipped or replaced. What is kept but not shown (a
// face's mark, a track's table volume) is a warning. A command row's page cells its word does
// not read are findings too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesttool_check_fixture.h"
#include "support/support.h"

namespace {

// Builds small chapters and tables in a temporary game folder, runs the scenario check over them
// and compares the end of its output with expected text. The set-up lays sounds, pictures and a
// stand table over the base fixture's folder; a test then writes scenario/main.csv, calls Run and
// cuts the output down with CheckClosingLines. The folder is the shared state: tests that loop
// over cases replace main.csv on each pass, while tables written earlier stay in force for the
// cases that follow.
class KesttoolCheckCells : public KesttoolCheck {
protected:
    void SetUp() override {
        // The base must run first: it creates the alias folders and writes a _stand.csv that has a
        // heading and no rows. Called after the lines below, it would put that empty table back in
        // place of the one with akari, and the costume cases would fail.
        KesttoolCheck::SetUp();
        // Row 4 of the base's _music.csv names none.wav. Four bytes are enough here: the cases
        // that play track 4 expect no finding about the sound's contents.
        kest_test::WriteFile(At("music/none.wav"), "RIFF");
        kest_test::WriteFile(At("voice/v.wav"), "RIFF");
        StandFile("akari.stx");
        Picture("pic/ov1.pgx");
        // This is picture 1 with the postfix "b", so the cell "1,b" opens it: the postfix goes
        // between the name cg1 and its extension. No cg1z.pgx is made, and the cell "1,z" relies
        // on that for its finding.
        Picture("pic/cg1b.pgx");
        // Number 1 is the only event picture. A test that needs a number the table lacks can take
        // any other, as the scene with picture 77 does.
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n1,cg1.pgx,cg1.pgx\n");
        // The %face_no% row gives the columns %fb% and %fe% the face numbers 0 and 1, and the one
        // costume, uniform, fills both. A page cell can therefore ask for akari in uniform with
        // face 0 or 1 without a finding, while "casual" stays unknown to the table.
        Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,%fe%\n%face_no%,,,,0,1\n"
                                     "%def_begin%,,,,,\n,akari,akari.stx,uniform,@,@\n%def_end%,,,,,\n");
    }
};

TEST_F(KesttoolCheckCells, PageCellsTheGameReadsPastAreNamedWithTheirRow) {
    // The header has 14 columns, so each case row needs 13 commas outside quotes; one too few or
    // too many moves a value into its neighbour's column and changes the finding. The label takes
    // the first row, so a case's own rows start at row 2, the first number in tags such as
    // [main(2):2].
    const std::string header = "%line%,%seq%,%bg%,%cg%,%st0_name%,%st0_face%,%st0_pos%,%st1_name%,%st2_name%,%music%,"
                               "%voice%,%pageflag%,%ov%,%text%\n1,@start,,,,,,,,,,,,\n";
    // Used twice: as the expected text of a case without findings, and as the mark by which the
    // loop picks the expected exit status.
    const std::string none = "0 findings (0 about words the game runs itself, 0 others)\n";
    // The expected values pin how odd numbers are read. Leading digits count and the rest is
    // dropped, so "1a" gives 1 and "笑" gives 0. A number past 32 bits stops at the limit, so
    // -99999999999 gives -2147483648. An alpha keeps its low eight bits: 300 becomes 300 - 256 =
    // 44, and -1 becomes 255.
    struct Case {
        const char* name;
        std::string rows;  // main.csv under the header and its label
        // Compared whole, so the order of the lines matters and an extra line fails the case.
        // Warnings come after the findings and stay out of the count: the case with too many parts
        // announces 7 and lists 7 "other:" lines plus one warning.
        std::string closing;
    } cases[] = {
        {"cells as the game reads them",
         "2,,1,\"1,b\",\"akari,uniform\",1,\"100,20,128\",,,\"4,-500,0\",\"v.wav,-300\",\"page,auto\",\"ov1.pgx,10,20,128\","
         "よし\n3,,,,akari,↓,,,,,,\"p,false,300\",#sep,続き\n4,,,,,,,,,,,w,,\n",
         none},
        {"numbers that are no whole numbers", "2,,1a,1x,akari,笑,\"10,上,300\",,,\"4,,1s\",,,,よし\n"
                                              "3,,,,akari,,\"0,-99999999999\",,,,,,,よし\n",
         "7 findings (0 about words the game runs itself, 7 others)\n"
         "other: [main(2):2] the %bg% cell's number \"1a\" is no whole number: the game reads 1\n"
         "other: [main(2):2] the %cg% cell's number \"1x\" is no whole number: the game reads 1\n"
         "other: [main(2):2] the %st0_face% cell's face \"笑\" is no whole number: the game reads 0\n"
         "other: [main(2):2] the %st0_pos% cell's y \"上\" is no whole number: the game reads 0\n"
         "other: [main(2):2] the %st0_pos% cell's alpha 300 lies outside 0 to 255: the game shows it as 44\n"
         "other: [main(2):2] the %music% cell's start \"1s\" is no whole number: the game reads 1\n"
         "other: [main(3):3] the %st0_pos% cell's y \"-99999999999\" lies past the 32-bit range: the game reads "
         "-2147483648\n"},
        {"parts past those a cell takes",
         "2,,,\"1,,x\",\"akari,uniform casual\",\"0,1,2\",\"1,2,3,4\",,,\"4,0,0,9\",\"v.wav,0,1\",,\"ov1.pgx,0,0,255,7\","
         "よし\n",
         "7 findings (0 about words the game runs itself, 7 others)\n"
         "other: [main(2):2] the %cg% cell \"1,,x\" has more parts than no[,postfix]: the game drops \"x\"\n"
         "other: [main(2):2] the %st0_name% cell \"akari,uniform casual\" has more than character,cloth: the game "
         "drops \"casual\"\n"
         "other: [main(2):2] the %st0_face% cell \"0,1,2\" has more parts than face[,mark]: the game drops \"2\"\n"
         "other: [main(2):2] the %st0_pos% cell \"1,2,3,4\" has more parts than x,y[,alpha]: the game drops \"4\"\n"
         "other: [main(2):2] the %music% cell \"4,0,0,9\" has more parts than no[,volume[,from]]: the game drops "
         "\"9\"\n"
         "other: [main(2):2] the %voice% cell \"v.wav,0,1\" has more parts than file[,volume]: the game drops \"1\"\n"
         "other: [main(2):2] the %ov% cell \"ov1.pgx,0,0,255,7\" has more parts than name,x,y,alpha: the game drops "
         "\"7\"\n"
         "warning: [main(2):2] the %st0_face% cell \"0,1,2\" gives the mark \"1\", which the game does not draw\n"},
        {"a face and a place without a character, one character in two slots",
         "2,,,,,1,\"0,0\",akari,akari,,,,,よし\n",
         "3 findings (0 about words the game runs itself, 3 others)\n"
         "other: [main(2):2] the %st0_face% cell \"1\" is not read: %st0_name% is empty, so the slot shows nobody\n"
         "other: [main(2):2] the %st0_pos% cell \"0,0\" is not read: %st0_name% is empty, so the slot shows nobody\n"
         "other: [main(2):2] the character \"akari\" stands in %st1_name% and %st2_name%: the game shows one standing "
         "picture per character, in the later slot\n"},
        {"page flags read otherwise than written",
         "2,,,,,,,,,,,pgae,,よし\n3,,,,,,,,,,,\"page,soon\",,よし\n4,,,,,,,,,,,\"p,1000\",,よし\n"
         "5,,,,,,,,,,,\"w,500,auto\",,よし\n",
         "4 findings (0 about words the game runs itself, 4 others)\n"
         "other: [main(2):2] the %pageflag% cell \"pgae\" starts with none of page, s, stop, p, pause, w, wait, a, "
         "auto: the page flows as a plain page\n"
         "other: [main(3):3] the %pageflag% cell's wait \"soon\" is no whole number: the game reads 0\n"
         "other: [main(4):4] the %pageflag% cell \"p,1000\" gives \"1000\" where p reads true or false: the game "
         "reads true\n"
         "other: [main(5):5] the %pageflag% cell \"w,500,auto\" gives more than w reads: the game drops \"auto\"\n"},
        // The overlay's own reader stops at an empty part.
        {"an overlay with an empty part", "2,,,,,,,,,,,,\"ov1.pgx,,100\",よし\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] the %ov% cell \"ov1.pgx,,100\" has an empty part, which ends its reading: the game drops "
         "\"100\" (write 0 for a number left as it is)\n"},
        // Where the row above is a page of the same label, the check sees who stood in the slot.
        {"a kept face of somebody the page above did not show", "2,,,,akari,0,,,,,,,,よし\n3,,,,,,,,,,,,,よし\n"
                                                               "4,,,,akari,↓,,,,,,,,よし\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(4):4] the %st0_face% cell \"↓\" keeps the face of \"akari\", who did not stand in slot 0 on the "
         "page before: the slot shows nobody\n"},
        // A volume held to the device's range plays (the game's log names it): no finding.
        {"pictures a cell names that do not open, an overlay's alpha",
         "2,,,\"1,z\",,,,,,\"4,80\",\"v.wav,-20000\",,gone.pgx,よし\n3,,,,,,,,,,,,\"ov1.pgx,0,0,-1\",よし\n",
         "3 findings (0 about words the game runs itself, 3 others)\n"
         "other: [main(2):2] the %ov% picture \"gone.pgx\" (pic/gone.pgx) does not open: the page shows no overlay\n"
         "other: [main(2):2] the %cg% picture pic/cg1z.pgx (picture 1 with the postfix \"z\") does not open: the page "
         "shows no event picture\n"
         "other: [main(3):3] the %ov% cell's alpha -1 lies outside 0 to 255: the game shows it as 255\n"},
        // A command row shows no page; the zoom words rebuild the stage from their row but drop
        // its text (and names, voice, effect lines).
        {"page cells of command rows", "2,\"$fset %letter,1\",1,,,,,,,,,,,よし\n3,$st_L_begin 500,1,,,,,,,,,,,ズーム\n"
                                       "4,,,,,,,,,,,,,よし\n",
         "3 findings (1 about words the game runs itself, 2 others)\n"
         "other: [main(2):2] the page cells %bg%, %text% of a command row are not read: a command row shows no page; "
         "put the page on a row of its own\n"
         "other: [main(3):3] the page cells %text% of a command row are not read (the word rebuilds the stage from "
         "its row's pictures and music only)\n"},
        // The run expands a define before the page reads the cell: only the run can judge it.
        {"a cell with a define mark", "2,,<!bg>,,,,,,,,,,,よし\n", none},
    };
    // Replaces the base's table without rows, so that the mark <!bg> of the last case has a define
    // behind it. It is written once before the loop because a pass rewrites main.csv alone.
    Write("scenario/_define.csv", "%name%,%replace%\nbg,1\n");
    for (const Case& c : cases) {
        // The expectations below do not stop the loop, and every case fails at the same source
        // lines; the name in the trace tells which one it was.
        SCOPED_TRACE(c.name);
        Write("scenario/main.csv", header + c.rows);
        // Run compares the announced number of other findings with the "other:" lines it counts,
        // but only when its argument is exactly "scenario check". Spelled with an added option,
        // the call would skip that comparison.
        const kest_test::ToolRun run = Run("scenario check");
        // If the tool prints no count line, CheckClosingLines returns a note followed by the whole
        // output, so the comparison fails and shows what was printed instead.
        EXPECT_EQ(CheckClosingLines(run.out), c.closing) << run.err;
        // The tool ends with 0 when it has no findings and with 1 when it has some. No case in
        // this loop ends in warnings alone, so the status for that is not pinned here.
        EXPECT_EQ(run.status, c.closing == none ? 0 : 1) << run.err;
    }
}

// One run covers all the tables at once, so a change to one of them can shift the shared expected
// text. The number after a table's name counts rows below the heading: in _stand.csv the %face_no%
// row is 1, %def_begin% is 2 and the costume "early" is 3.
TEST_F(KesttoolCheckCells, TableRowsTheGameSkipsOrReplacesAreNamedWithTheirRow) {
    // A single plain page without commands or picture cells, so that the findings below come from
    // the tables.
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,よし\n");
    // All three rows name a picture that exists, which keeps the findings to the numbers: row 2
    // repeats 1, and row 3 has a numeral that is not an ASCII digit.
    Write("scenario/_bg.csv", "%no%,%filename%\n1,bg1.pgx\n1,bg1.pgx\n一,bg1.pgx\n");
    Write("scenario/_music.csv", "%no%,%filename%,%volume%,%score%\n4,none.wav,-300,song\n");
    // Only the _e chart is made, so the %score% cell "song" leaves exactly one finding, about
    // song_h.zbs.
    kest_test::WriteFile(At("score/song_e.zbs"), "ZBS");
    // Scene 1 asks for picture 77, which _cg lacks, and gives a finding. Scene 2 has picture 0,
    // which is not reported as lacking, so its row gives only the warning about %tn%.
    Write("scenario/_event.csv", "%no%,%label%,%cg%,%tn%\n1,start,77,\n2,start,0,cg1.pgx\n");
    // Three face columns do different work: the first is face 0, the unnamed one has the number
    // "x", and %fe% has no number. Row 4 puts "笑" under "x", which gives one finding for the cell
    // and one for the column; row 5 puts 9 under %fe%, where it belongs to no face. Row 5 also
    // repeats akari, so it is named twice.
    Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,,%fe%\n%face_no%,,,,0,x,\n%def_begin%,,,,,,\n"
                                 ",,,early,,,\n,akari,akari.stx,uniform,@,笑,\n,akari,akari.stx,casual,@,,9\n"
                                 "%def_end%,,,,,,\n");
    // This replaces the base's table, so the five battle variables the game's own code sets are
    // listed again. Row 7 repeats row 5's name and also has a default that is no number, which
    // makes two findings for one row.
    Write("scenario/_variable.csv", "%name%,%type%,%default%\n%%battle1_clear,g,0\n%%battle2_clear,g,0\n"
                                    "%%battle3_clear,g,0\n%%battle4_clear,g,0\n%%battle5_clear,g,0\n"
                                    "%x,v,0\n%%battle5_clear,g,ten\n");
    Write("scenario/_define.csv", "%name%,%replace%\nd,1\nd,2\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    // Thirteen findings: two for _bg, five for _stand, one each for _music and _event, three for
    // _variable and one for _define. The order is the tool's own and not always by row: the face
    // number in row 1 of _stand.csv comes after its row 5. The two warnings are not counted.
    EXPECT_EQ(CheckClosingLines(run.out),
              "13 findings (0 about words the game runs itself, 13 others)\n"
              "other: [scenario/_bg.csv(2)] the number 1 is written again (first in row 1): this row replaces it\n"
              "other: [scenario/_bg.csv(3)] the %no% cell \"一\" is no whole number: the game passes the row over\n"
              "other: [scenario/_stand.csv(3)] the costume \"early\" comes before any %char_id% row: the game passes it "
              "over\n"
              "other: [scenario/_stand.csv(4)] the face \"笑\" of the costume \"uniform\" is no whole number: the game "
              "reads 0\n"
              "other: [scenario/_stand.csv(5)] the character \"akari\" is written again (first in row 4): its %stx% "
              "replaces the first one and its costumes join the first's\n"
              "other: [scenario/_stand.csv(5)] the face \"9\" of the costume \"casual\" stands in a column without a face "
              "number in the %face_no% row: the game passes it over\n"
              "other: [scenario/_stand.csv(1)] the face number \"x\" is no whole number: the game reads 0\n"
              "other: [scenario/_music.csv(1)] the chart score/song_h.zbs does not open: the minigame plays the song "
              "without notes\n"
              "other: [scenario/_event.csv(1)] the scene 1 shows the picture 77, which the _cg table lacks: the "
              "gallery lists it without a picture\n"
              "other: [scenario/_variable.csv(6)] the variable %x has the type \"v\", neither l nor g: the game "
              "passes the row over and the variable is undeclared\n"
              "other: [scenario/_variable.csv(7)] the variable %%battle5_clear is written again (first in row 5): "
              "this row replaces it\n"
              "other: [scenario/_variable.csv(7)] the %default% cell \"ten\" is no whole number: the game reads 0\n"
              "other: [scenario/_define.csv(2)] the define d is written again (first in row 1): this row replaces "
              "it\n"
              "warning: [scenario/_music.csv(1)] the %volume% -300 is not used: the game plays a track at the volume "
              "of the page's %music% cell\n"
              "warning: [scenario/_event.csv(2)] the %tn% cg1.pgx is not used: the gallery shows the thumbnail of the "
              "scene's %cg% picture (_cg's %thumbnail%)\n")
        << run.err;
}

// The interpreter's words: a number that is no whole number, a random limit or an operand read
// as 0, a menu mode the menu does not know, a path of the tables' data that holds no number, a
// character or cloth the stand table lacks.
TEST_F(KesttoolCheckCells, InterpreterWordParametersReadOtherwiseThanWrittenAreNamedWithTheirRow) {
    const std::string head = "%line%,%seq%,%text%\n1,@start,\n";
    const std::string none = "0 findings (0 about words the game runs itself, 0 others)\n";
    struct Case {
        const char* name;
        std::string row;  // row 2
        // Holds the finding alone, without the count line, which the loop puts in front. An empty
        // string stands for no findings. Since that count line is fixed at 1, a case must cause
        // exactly one finding.
        std::string closing;
    } cases[] = {
        {"a random limit that is a variable", "2,\"$frand %letter,%letter\",\n",
         "other: [main(2):2] $frand: the limit \"%letter\" is no whole number (the word reads no variable there): the "
         "game reads 0, so the variable becomes 0\n"},
        {"a value that starts as a number", "2,\"$fset %letter,1a\",\n",
         "other: [main(2):2] $fset: the value \"1a\" is no whole number: the game reads 1\n"},
        {"a compared value", "2,\"$cmp %letter,==,2b\",\n",
         "other: [main(2):2] $cmp: the value \"2b\" is no whole number: the game reads 2\n"},
        // Named once, as the lint names every undeclared read (the game's log names it in its own words).
        {"an operand that is neither", "2,\"$fadd %letter,one\",\n",
         "other: [main(2):2] $fadd reads the variable one, which the tables (_variable) do not declare: it counts as 0 "
         "without a word\n"},
        // The lint passes over a value that starts with a digit: named here, as the log names it.
        {"an operand that starts as a number", "2,\"$fadd %letter,5x\",\n",
         "other: [main(2):2] $fadd: the operand \"5x\" is no whole number: the game reads 5\n"},
        {"a menu item's id that is no number", "2,$menu_begin,\n↓,\"$menu_item x,はい,start\",\n↓,$menu_end,\n",
         "other: [main(3):2] $menu_item: the id \"x\" is no whole number: the game reads 0\n"},
        {"a menu mode", "2,\"$menu_begin 題,mem-only\",\n↓,\"$menu_item 1,はい,start\",\n↓,$menu_end,\n",
         "other: [main(2):2] $menu_begin: the mode \"mem-only\" is neither mem_only nor mem_no: the menu is shown as a "
         "plain menu\n"},
        {"a path of the tables' data", "2,\"$fcdb_get_table %letter,music/9/volume\",\n",
         "other: [main(2):2] $fcdb_get_table: the tables' data holds no number at \"music/9/volume\": the variable "
         "keeps its value\n"},
        {"a character the stand table lacks", "2,\"$stand akri,uniform\",\n",
         "other: [main(2):2] $stand: the _stand table has no character \"akri\": no standing picture wears the cloth "
         "\"uniform\"\n"},
        {"a cloth the character lacks", "2,\"$stand akari,casual\",\n",
         "other: [main(2):2] $stand: the character \"akari\" has no costume \"casual\" in the _stand table: its standing "
         "picture shows nobody until another $stand\n"},
        {"parameters as the words read them",
         "2,\"$frand %letter,6\",\n↓,\"$fadd %letter,%letter\",\n↓,\"$fset %letter,-3\",\n"
         "↓,\"$fcdb_get_table %letter,music/4/volume\",\n↓,\"$cmp %letter,>=,+2\",\n↓,\"$stand akari,uniform\",\n"
         "↓,$stand akari,\n",
         ""},
    };
    // The last case expects no finding for music/4/volume although the fixture's _music.csv has no
    // %volume% column; what sets it apart from music/9/volume is that the table has a row 4 and no
    // row 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's row text must end with a newline, or the closing page would run into its
        // last command. A "↓" in %line% repeats the number above while the row count goes on: the
        // $menu_item under row 2 is therefore tagged [main(3):2].
        Write("scenario/main.csv", head + c.row + "3,,よし\n");
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(CheckClosingLines(run.out),
                  c.closing.empty() ? none : "1 findings (0 about words the game runs itself, 1 others)\n" + c.closing)
            << run.err;
        EXPECT_EQ(run.status, c.closing.empty() ? 0 : 1);
    }
}

// The game's own words: each loss is named on its row (beside what the words need of the
// tables, which other findings name), and the demo's own uses of them are clean.
TEST_F(KesttoolCheckCells, GameWordParametersTheWordsReadPastAreNamedWithTheirRow) {
    // Rows 2 to 6 each lose something and rows 7 to 9 use three of the same words correctly. Row 4
    // leaves the sixth label empty where row 9 fills it, and row 5 asks for song 4, which the
    // base's _music.csv has without a %score% column. Row 2 has two bad parameters and gives two
    // findings.
    Write("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,\"$ef_sentou UP,fast\",\n3,$lg_DetermineRoute most,\n"
                               "4,\"$on_route_gosub start,start,start,start,start,\",\n5,\"$zb_start 1,4\",\n"
                               "6,$st_L_begin half,\n7,\"$ef_sentou LR,1000\",\n8,$lg_DetermineRoute max,\n"
                               "9,\"$on_route_gosub start,start,start,start,start,start\",\n10,,よし\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    const std::string closing = CheckClosingLines(run.out);
    // Looked for one by one instead of comparing the whole text, because the same output also
    // carries findings about what these words need of the tables. The order of the lines is thus
    // not pinned here.
    for (const char* line : {
             "other: [main(2):2] $ef_sentou: the direction \"UP\" is neither LR nor RL: the word does nothing\n",
             "other: [main(2):2] $ef_sentou: the time \"fast\" is no whole number: the game reads 0\n",
             "other: [main(3):3] $lg_DetermineRoute: the mode \"most\" is neither max nor route: %route is set to 0\n",
             "other: [main(4):4] $on_route_gosub: the return label (the sixth parameter) is empty: the word does "
             "nothing\n",
             "other: [main(5):5] $zb_start: the music table (_music) has no song 4 with a %score% cell: the minigame "
             "ends at once and sets no result\n",
             "other: [main(6):6] $st_L_begin: the time \"half\" is no whole number: the game reads 0\n"}) {
        EXPECT_NE(closing.find(line), std::string::npos) << line << closing;
    }
    // Row tag and word together, so that findings of another kind on these rows do not fail the
    // test. The colon after two of the words narrows the search to findings about their
    // parameters; "$lg" has none and matches whatever finding on row 8 starts with that word.
    for (const char* clean : {"[main(7):7] $ef_sentou:", "[main(8):8] $lg", "[main(9):9] $on_route_gosub:"}) {
        EXPECT_EQ(closing.find(clean), std::string::npos) << clean << closing;
    }
}

}  // namespace
