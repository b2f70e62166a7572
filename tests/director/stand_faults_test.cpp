// Why a standing picture a page asks for shows nobody, as the check and the page player's log
// say it: what the character's file cannot compose (with what it has) and what the _stand table
// lacks.
#include <gtest/gtest.h>

#include <string>

#include "director/stand_faults.h"
#include "tests/director/stx_fixture.h"

namespace {

using namespace stx_test;

TEST_F(StxTest, AComposeFaultNamesWhatTheFileLacksAndWhatItHas) {
    StxBuilder b = Character();
    // Base 1 wears only "night"; face 6 has no layer list; face 7's layer does not decode.
    b.Layer("n", {0, 0, 40, 60}, Picture(40, 60, 11));
    b.Cloth(1, "night", "n");
    b.Face(5, 1, {"f0"});
    b.info->GetLong("StxInfo/face/6")->Set(0);
    b.info->GetString("LayerInfo/bad/0/filename")->Set("bad.png");
    b.SetRect("LayerInfo/bad/0/rect", {10, 10, 20, 20});
    b.members.push_back({"bad.png", {0x89, 'P', 'N', 'G', 0, 0}});
    b.Face(7, 0, {"bad"});
    ref_ptr<KestStxFile> file = Load(b.Bytes(true));
    const std::string has =
        " (it has the cloths \"casual\", \"default\", \"formal\", \"night\" and the faces 0, 1, 2, 3, 4, 5, 6, 7)";
    struct Case {
        const char* cloth;
        int32_t face;
        std::string fault;
    } cases[] = {
        {"casual", 2, ""},
        {"night", 5, ""},
        {"casual", 9, "pic/a.stx has no face 9" + has},
        {"swim", 0, "pic/a.stx has no cloth \"swim\"" + has},
        // A cloth asked with a blank reads as written, the blank shown.
        {"casual ", 2, "pic/a.stx has no cloth \"casual \" (a blank at its end)" + has},
        {"casual", 5, "pic/a.stx has no cloth \"casual\" on the base 1, which its face 5 is drawn on" + has},
        {"casual", 6, "pic/a.stx lists no layers of its face 6 on the base 0" + has},
        {"casual", 7, "the layers \"body\", \"bad\" of pic/a.stx do not compose: a layer without its picture, a picture that "
                      "does not load or a rectangle past the bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cloth) + " " + std::to_string(c.face));
        EXPECT_EQ(KestStxComposeFault(*file, c.cloth, c.face), c.fault);
        // The rule is the composition's: a fault where the sprite composes nothing.
        KestStxData data;
        EXPECT_EQ(SUCCEEDED(file->GetData(c.cloth, c.face, &data, false)), c.fault.empty());
    }
    // After a composition that failed, the cause without composing again (a second box).
    const size_t boxes = kp::headless::MessageBoxes().size();
    EXPECT_EQ(KestStxComposeFault(*file, "casual", 7, true), cases[7].fault);
    EXPECT_EQ(KestStxComposeFault(*file, "casual", 9, true), cases[2].fault);
    EXPECT_EQ(kp::headless::MessageBoxes().size(), boxes);
    // The check's verdicts ask the same, each file opened once; a file that does not open is
    // named elsewhere.
    KestStxComposeVerdicts verdicts;
    EXPECT_EQ(verdicts.Fault("pic/a.stx", "swim", 0), "pic/a.stx has no cloth \"swim\"" + has);
    EXPECT_EQ(verdicts.Fault("pic/a.stx", "casual", 0), "");
    EXPECT_EQ(verdicts.Fault("pic/gone.stx", "casual", 0), "");
    // Nor is a layer whose picture does not load (the _stand row names its member): its load's
    // box shows once for the file, however many cloths draw it.
    const size_t before = kp::headless::MessageBoxes().size();
    EXPECT_EQ(verdicts.Fault("pic/a.stx", "casual", 7), "");
    EXPECT_EQ(verdicts.Fault("pic/a.stx", "formal", 7), "");
    EXPECT_EQ(kp::headless::MessageBoxes().size(), before + 1);
}

TEST_F(StxTest, ATableFaultNamesTheCostumeOrTheFaceTheTableLacks) {
    ref_ptr<IKCDBNode> tables = KestCreateCDBNode();
    tables->GetLong("stand/sora/face_map/uniform/0")->Set(0);
    tables->GetLong("stand/sora/face_map/uniform/1")->Set(1);
    tables->GetLong("stand/sora/face_map/casual/1")->Set(1);
    const std::string head = "the standing picture table (_stand) has no ";
    struct Case {
        const char* who;
        const char* cloth;
        int32_t face;
        std::string fault;
    } cases[] = {
        {"sora", "uniform", 1, ""},
        {"sora", "dres", 0, head + "costume \"dres\" of \"sora\" (its costumes: \"casual\", \"uniform\")"},
        {"sora", " uniform", 0,
         head + "costume \" uniform\" (a blank at its start) of \"sora\" (its costumes: \"casual\", \"uniform\")"},
        {"sora", "uniform", 2, head + "face 2 in the costume \"uniform\" of \"sora\" (its faces there: 0, 1)"},
        {"mio", "uniform", 0, head + "costume \"uniform\" of \"mio\" (its costumes: none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestStandTableFault(tables.get(), c.who, c.cloth, c.face), c.fault) << c.cloth << " " << c.face;
    }
}

}  // namespace
