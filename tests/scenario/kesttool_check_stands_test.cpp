// A character's standing-picture file is read by `kesttool scenario check` as the game reads
// it: a cloth or face the _stand table maps or a page asks for that the file cannot compose is
// named at the _stand row and at the page row, with what the file has; an effect line that names
// a character no _stand row defines is named at its row; a layer's damaged picture is named once,
// at the character's row, as stx info names it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "kesttool_check_fixture.h"
#include "support/support.h"

namespace {

class KesttoolCheckStands : public KesttoolCheck {
protected:
    void SetUp() override {
        KesttoolCheck::SetUp();
        StandFile("sora.stx");
        kest_test::WriteFile(At("music/none.wav"), "RIFF");
        Write("scenario/_cg.csv", "%no%,%filename%,%thumbnail%\n");
    }
    void Stands(const std::string& costumes) {
        Write("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,,%fe%\n%face_no%,,,,0,1,2\n"
                                     "%def_begin%,,,,,,\n" + costumes + "%def_end%,,,,,,\n");
    }
};

TEST_F(KesttoolCheckStands, WhatTheFileCannotComposeIsNamedAtTheStandRowAndThePageRow) {
    const std::string pages = "%line%,%seq%,%st0_name%,%st0_face%,%text%\n1,@start,,,\n";
    const std::string has = "(it has the cloths \"casual\", \"uniform\" and the faces 0, 1)";
    struct Case {
        const char* name;
        std::string stands;  // the rows between %def_begin% and %def_end%
        std::string rows;    // main.csv under its label
        std::string closing;
    } cases[] = {
        {"faces the file has", ",ソラ,sora.stx,uniform,@,@,\n,,,casual,1,0,\n", "2,,ソラ,1,よし\n3,,\"ソラ,casual\",0,うん\n",
         "0 findings (0 about words the game runs itself, 0 others)\n"},
        {"@ over a face the file lacks", ",ソラ,sora.stx,uniform,@,@,@\n", "2,,ソラ,2,よし\n3,,ソラ,1,うん\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(2):2] \"ソラ\" in the costume \"uniform\" with face 2: pic/sora.stx has no face 2 " + has +
             ": the slot shows nobody\n"
             "other: [scenario/_stand.csv(3)] the costume \"uniform\" of \"ソラ\", face 2: pic/sora.stx has no face 2 " + has +
             ": a page that shows it shows nobody\n"},
        {"an explicit number the file lacks", ",ソラ,sora.stx,uniform,0,2,\n", "2,,ソラ,1,よし\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(2):2] \"ソラ\" in the costume \"uniform\" with face 1 (the file's face 2): pic/sora.stx has no face 2 " +
             has + ": the slot shows nobody\n"
             "other: [scenario/_stand.csv(3)] the costume \"uniform\" of \"ソラ\", face 1 (the file's face 2): pic/sora.stx has "
             "no face 2 " + has + ": a page that shows it shows nobody\n"},
        // One line for the faces of one cause; a page row of another costume is not named.
        {"a costume the file lacks", ",ソラ,sora.stx,uniform,@,@,\n,,,swim,@,@,\n", "2,,\"ソラ,swim\",0,よし\n3,,ソラ,0,うん\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [main(2):2] \"ソラ\" in the costume \"swim\" with face 0: pic/sora.stx has no cloth \"swim\" " + has +
             ": the slot shows nobody\n"
             "other: [scenario/_stand.csv(4)] the costume \"swim\" of \"ソラ\", faces 0, 1: pic/sora.stx has no cloth \"swim\" " + has +
             ": a page that shows it shows nobody\n"},
        // The table lacks the costume: the report names it so; the file is not asked.
        {"a costume the table lacks", ",ソラ,sora.stx,uniform,@,@,\n", "2,,\"ソラ,dres\",0,よし\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [main(2):2] 未定義の服装ＩＤが使用されている:dres\n"},
        {"a file that is no standing picture", ",ソラ,bad.stx,uniform,@,@,\n", "2,,ソラ,0,よし\n",
         "1 findings (0 about words the game runs itself, 1 others)\n"
         "other: [scenario/_stand.csv(3)] the character \"ソラ\": pic/bad.stx does not open as a standing picture (a "
         "damaged file, or one made with other keys): a page that shows the character shows an error box and nobody\n"},
        // The enlarged file a zoomed page shows is read too when it opens (else the game shows the plain one).
        {"an enlarged file", ",ソラ,sora.stx,uniform,@,@,@\n,ミオ,mio.stx,uniform,@,@,\n", "2,,ソラ,1,よし\n",
         "2 findings (0 about words the game runs itself, 2 others)\n"
         "other: [scenario/_stand.csv(3)] the costume \"uniform\" of \"ソラ\", face 2: pic/sora.stx has no face 2 " + has +
             ": a page that shows it shows nobody\n"
             "other: [scenario/_stand.csv(3)] the costume \"uniform\" of \"ソラ\", face 2: pic/l_sora.stx has no face 2 " + has +
             ": a page that shows it shows nobody\n"},
    };
    kest_test::WriteFile(At("pic/bad.stx"), "stx");
    kest_test::WriteFile(At("pic/l_mio.stx"), "stx");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool enlarged = std::string(c.name) == "an enlarged file";
        if (enlarged) {
            StandFile("l_sora.stx");
            StandFile("mio.stx");
        }
        Stands(c.stands);
        Write("scenario/main.csv", pages + c.rows);
        const kest_test::ToolRun run = Run("scenario check");
        EXPECT_EQ(run.status, c.closing.rfind("0 findings", 0) == 0 ? 0 : 1) << run.err;
        EXPECT_EQ(CheckClosingLines(run.out), c.closing) << run.out << run.err;
        if (enlarged) std::filesystem::remove(At("pic/l_sora.stx"));
    }
}

// A layer's picture that does not decode is named once, at the character's _stand row, in the
// words stx info names it with; neither the costume rows nor the page rows that ask for a face
// drawn with it say it again, and the engine's load box shows once.
TEST_F(KesttoolCheckStands, ADamagedMemberIsNamedOnceAtTheStandRowAsStxInfoNamesIt) {
    const std::filesystem::path folder = dir / "chara-sora.stx";
    std::string face = kest_test::ReadFile(folder / "f1.png");
    ASSERT_GT(face.size(), 60u);
    for (size_t i = 45; i < 60; ++i) face[i] = 0;  // the pixel data, behind a good header
    kest_test::WriteFile(folder / "f1.png", face);
    const std::string stx = (At("pic/sora.stx")).string();
    ASSERT_EQ(kest_test::Kesttool(dir, "stx make '" + folder.string() + "' '" + stx + "' --raw").status, 0);
    const kest_test::ToolRun info = kest_test::Kesttool(dir, "stx info '" + stx + "'");
    const std::string head = "kesttool: " + stx + ": ";
    ASSERT_EQ(info.status, 1);
    ASSERT_EQ(info.err.rfind(head, 0), 0u) << info.err;
    const std::string words = info.err.substr(head.size(), info.err.size() - head.size() - 1);
    EXPECT_EQ(words.rfind("the layer f1's picture does not decode whole: f1.png: the picture is damaged", 0), 0u) << words;

    Stands(",ソラ,sora.stx,uniform,@,@,\n,,,casual,1,0,\n");
    Write("scenario/main.csv", "%line%,%seq%,%st0_name%,%st0_face%,%text%\n1,@start,,,\n2,,ソラ,1,よし\n"
                               "3,,ソラ,0,うん\n4,,\"ソラ,casual\",0,ね\n5,,ソラ,1,また\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(CheckClosingLines(run.out),
              "2 findings (0 about words the game runs itself, 2 others)\n"
              "other: [scenario/_stand.csv(3)] the character \"ソラ\": pic/sora.stx: " + words +
                  ": a page that shows a cloth or face drawn with it shows nobody\n"
                  "other: [error box] ロード失敗 Load (80004005)\n")
        << run.out << run.err;
}

TEST_F(KesttoolCheckStands, AnEffectLineNamesACharacterNoStandRowDefines) {
    Stands(",ソラ,sora.stx,uniform,@,@,\n");
    Write("scenario/_define.csv", "%name%,%replace%\nwho,ソラ\n");
    Write("scenario/main.csv", "%line%,%seq%,%st0_name%,%st0_face%,%effect%,%text%\n1,@start,,,,\n"
                               "2,,ソラ,0,\"<st_move char=ソウ pos=0,0|100,0>\",よし\n"
                               "3,,ソラ,0,\"<st_move char=ソラ pos=0,0|100,0> <st_move char=<!who> pos=0,0>\",うん\n");
    const kest_test::ToolRun run = Run("scenario check");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(CheckClosingLines(run.out),
              "1 findings (0 about words the game runs itself, 1 others)\n"
              "other: [main(2):2] effect line st_move: the character \"ソウ\" is none the _stand table defines: the line "
              "moves nobody\n")
        << run.out << run.err;
}

}  // namespace
