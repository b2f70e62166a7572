// The project tables: the keys of every table, the binary form and the text form, required
// columns and their messages, music loops, variable places and the standing-picture layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/report.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "data/file_stream.h"
#include "scenario_fixture.h"

using namespace kest_scenario_test;

namespace {

class Tables : public PlayerTest {
protected:
    // Writes "scenario/<name>.bcs", the binary form of a UTF-8 CSV table.
    void WriteBinary(const std::string& name, const std::string& utf8Csv) {
        KestCsvRead table;
        const std::string text = Script(utf8Csv);
        ASSERT_TRUE(table.ParseText(text.c_str(), 0) && table.ParseText(text.c_str(), 1));
        std::filesystem::create_directories(dir / "scenario");
        ref_ptr<KestFileStream> out(new KestFileStream());
        ASSERT_TRUE(out->Open(("scenario/" + name + ".bcs").c_str(), "wb"));
        ASSERT_TRUE(table.SaveBinary(out.get()));
        out->Close();
    }
    IKCDBNode* T() { return player->GetTableNode(); }
};

TEST_F(Tables, KeysOfEveryTable) {
    WriteGameFile("scenario/_cg.csv",
                  "%no%,%FileName%,%thumbnail%,%info%,%type%\n1,cg/a,th/a,朝,x\nnone,cg/b,th/b,,\n1,cg/c,th/c,,y\n");
    WriteGameFile("scenario/_bg.csv", "%no%,%filename%\n3,bg/room\n");
    WriteGameFile("scenario/_music.csv",
                  "%no%,%filename%,%volume%,%pos%,%loop%,%title%\n5,bgm/a,80,1200,,曲\n6,bgm/b,x,,FALSE,\n");
    WriteGameFile("scenario/_event.csv", "%no%,%label%,%cg%,%comment%\n2,ev_a,7,見た\n,ev_b,8,\n12x,ev_c,,\n");
    WriteGameFile("scenario/_variable.csv", "%name%,%type%,%default%\nf_a,,3\n$g,G,-2\nf_b,l,\nbad,x,9\n,g,1\n");
    WriteGameFile("scenario/_define.csv", "%name%,%replace%\n主人公,ケン\n,none\n");
    WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nmain,\n,TRUE\nmacro,true\nsub,f\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_TRUE(TakeBoxes().empty());

    struct Text {
        const char* path;
        const char* value;  // "<none>": no such string
    } texts[] = {
        {"cg/1/filename", "cg/c"},  // a second row with the same number writes into the same node
        {"cg/1/thumbnail", "th/c"}, {"cg/1/info", ""}, {"cg/1/type", "y"},
        {"bg/3/filename", "bg/room"}, {"bg/3/info", "<none>"},  // no %info% column
        {"music/5/filename", "bgm/a"}, {"music/5/title", "曲"}, {"music/5/info", "<none>"},
        {"event/2/label", "ev_a"}, {"event/2/comment", "見た"}, {"event/2/tn", "<none>"},
        {"event/12/label", "ev_c"},  // the number is read as atoi reads it
        {"define/主人公", "ケン"},
    };
    for (const Text& t : texts) EXPECT_EQ(TextAt(T(), Sjis(t.path)), t.value) << t.path;
    struct Long {
        const char* path;
        int32_t value;  // -999: no such long
    } longs[] = {
        {"music/5/volume", 80}, {"music/5/start_pos", 1200}, {"music/5/loop", 1},
        {"music/6/volume", 0},  {"music/6/start_pos", 0},    {"music/6/loop", 0},
        {"event/2/cg", 7},      {"event/12/cg", 0},
        {"variable/local/f_a", 3}, {"variable/global/$g", -2}, {"variable/local/f_b", 0},
        {"variable/local/bad", -999}, {"variable/global/bad", -999},
    };
    for (const Long& l : longs) EXPECT_EQ(LongAt(T(), l.path), l.value) << l.path;
    EXPECT_EQ(ChildNames(T()->FindNode("cg")), std::vector<std::string>{"1"});  // "none" is no number
    EXPECT_EQ(ChildNames(T()->FindNode("event")), (std::vector<std::string>{"12", "2"}));

    IKCDBDataStringArray* files = T()->GetStringArray("project/files");
    IKCDBDataStringArray* macros = T()->GetStringArray("project/macrofiles");
    ASSERT_EQ(files->GetCount(), 3);
    EXPECT_STREQ(files->GetAt(0), "main");
    EXPECT_STREQ(files->GetAt(1), "macro");
    EXPECT_STREQ(files->GetAt(2), "sub");
    ASSERT_EQ(macros->GetCount(), 1);
    EXPECT_STREQ(macros->GetAt(0), "macro");

    // The table's variables reached the local and global nodes.
    EXPECT_EQ(player->GetVariable("f_a"), 3);
    EXPECT_EQ(player->GetVariable("$g"), -2);
}

TEST_F(Tables, BinaryFormAndTextForm) {
    WriteBinary("_cg", "%no%,%filename%,%thumbnail%\n1,from_bcs,t\n");
    WriteGameFile("scenario/_bg.csv", "%no%,%filename%\n1,from_csv\n");
    WriteBinary("_bg", "%no%,%filename%\n1,from_bcs\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_EQ(TextAt(T(), "cg/1/filename"), "from_bcs");
    EXPECT_EQ(TextAt(T(), "bg/1/filename"), "from_csv");
}

TEST_F(Tables, MissingRequiredColumnsStopTheLoad) {
    struct Case {
        const char* file;
        const char* header;
        const char* message;
    } cases[] = {
        {"_cg", "%no%,%filename%", "列定義が異常です（cg table)"},
        {"_bg", "%filename%", "列定義が異常です（bg table)"},
        {"_music", "%no%", "列定義が異常です（mu table)"},
        {"_event", "%no%,%cg%", "列定義が異常です（event table)"},
        {"_variable", "%name%,%default%", "列定義が異常です（va table)"},
        {"_define", "%replace%", "列定義が異常です（def table)"},
        {"_project", "%macro%", "列定義が異常です（pj table)"},
    };
    ref_ptr<KestRootJob> root(new KestRootJob());
    KestRegisterInstance(IID_KestRootJobInstance, root.get());
    const std::vector<std::string> order = {"_cg", "_bg", "_stand", "_music", "_event", "_variable", "_define", "_project"};
    for (const Case& c : cases) {
        std::filesystem::remove_all(dir / "scenario");
        // A good table before the broken one and after it: the earlier one stays loaded.
        WriteGameFile("scenario/_stand.csv", "%sys%,%char_id%,%stx%\n%def_begin%,a,a.stx\n%def_end%,,\n");
        WriteGameFile("scenario/_define.csv", "%name%,%replace%\nx,y\n");
        WriteGameFile(std::string("scenario/") + c.file + ".csv", std::string(c.header) + "\n1\n");
        EXPECT_EQ(player->Initialize(settings.get(), false), E_FAIL) << c.file;
        EXPECT_EQ(TakeBoxes(), std::vector<std::string>{c.message}) << c.file;
        EXPECT_FALSE(player->IsInitialized());
        const bool standBefore = std::find(order.begin(), order.end(), c.file) > order.begin() + 2;
        EXPECT_EQ(TextAt(T(), "stand/a/stx"), standBefore ? "a.stx" : "<none>") << c.file;
        const bool defineLoaded = std::string(c.file) == "_project";
        EXPECT_EQ(TextAt(T(), "define/x"), defineLoaded ? "y" : "<none>") << c.file;
        root->Step();
        EXPECT_EQ(player->GetObserveJob()->GetParent(), root.get()) << c.file;
    }
    KestRegisterInstance(IID_KestRootJobInstance, nullptr);
    root->RemoveAllChildren();
}

TEST_F(Tables, MusicLoopCells) {
    struct Case {
        const char* cell;
        int32_t loop;
    } cases[] = {{"FALSE", 0}, {"false", 0}, {"F", 0}, {"fine", 0}, {"0", 1}, {"", 1}, {"TRUE", 1}};
    std::string csv = "%no%,%filename%,%loop%\n";
    int32_t n = 1;
    for (const Case& c : cases) csv += std::to_string(n++) + ",m," + c.cell + "\n";
    WriteGameFile("scenario/_music.csv", csv);
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    n = 1;
    for (const Case& c : cases) EXPECT_EQ(LongAt(T(), "music/" + std::to_string(n++) + "/loop"), c.loop) << c.cell;

    // Without the column every row loops.
    WriteGameFile("scenario/_music.csv", "%no%,%filename%\n1,m\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_EQ(LongAt(T(), "music/1/loop"), 1);
}

// A music title is drawn on one line (the music room, the song list): past the label bound it
// is cut at a whole character, with one box and one system log line naming the table's row.
TEST_F(Tables, AMusicTitlePastTheLabelBoundIsCut) {
    KestSystemLog().Close();  // opened anew in this test's folder
    std::string whole, cut = "x", past = "x";  // 256 bytes; 255 (a character would be split); 4,001
    for (int i = 0; i < 128; ++i) whole += "曲";
    for (int i = 0; i < 127; ++i) cut += "曲";
    for (int i = 0; i < 2000; ++i) past += "曲";
    WriteGameFile("scenario/_music.csv", "%no%,%filename%,%title%\n1,m," + whole + "\n2,m," + past + "\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_EQ(TextAt(T(), "music/1/title"), whole);
    EXPECT_EQ(TextAt(T(), "music/2/title"), cut);
    const std::string report = "scenario/_music.csv(2): 曲名が長すぎるため256バイトで切りました";
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{report});
    EXPECT_NE(kest_test::ReadFile(dir / "log_system.txt").find(Sjis(report + "\n")), std::string::npos);
}

TEST_F(Tables, StandingPictureLayout) {
    // Face numbers 3 and 4 and a face column without a number; "@" takes the face number.
    WriteGameFile("scenario/_stand.csv",
                  "%sys%,%char_id%,%stx%,%cloth_id%,%fb%,,%fe%,%x%\n"
                  "%face_name%,,,,笑,怒,,\n"
                  "%face_no%,,,,3,4,,\n"
                  "%def_begin%,zeta,z.stx,制服,@,40,9,\n"
                  ",,,私服,,41,,\n"
                  ",alpha,a.stx,,,,,\n"
                  ",,,普段,30,,,\n"
                  "%def_end%,,,夜,31,,,\n"
                  ",late,l.stx,x,1,1,1,\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_EQ(ChildNames(T()->FindNode("stand")), (std::vector<std::string>{"alpha", "zeta"}));
    struct Long {
        const char* path;
        int32_t value;
    } longs[] = {
        {"stand/zeta/face_map/制服/3", 3},  {"stand/zeta/face_map/制服/4", 40},
        {"stand/zeta/face_map/私服/3", -999}, {"stand/zeta/face_map/私服/4", 41},
        {"stand/alpha/face_map/普段/3", 30}, {"stand/alpha/face_map/夜/3", 31},
    };
    for (const Long& l : longs) EXPECT_EQ(LongAt(T(), Sjis(l.path)), l.value) << l.path;
    EXPECT_EQ(ValueNames(T()->FindNode(Sjis("stand/zeta/face_map/制服").c_str())),
              (std::vector<std::string>{"3", "4"}));  // the unnumbered column is ignored
    EXPECT_EQ(TextAt(T(), "stand/zeta/stx"), "z.stx");
    EXPECT_EQ(TextAt(T(), "stand/zeta/default_cloth"), "制服");
    EXPECT_EQ(TextAt(T(), "stand/alpha/default_cloth"), "普段");
    EXPECT_EQ(T()->GetData("stand/zeta/filename"), nullptr);

    // Without the definition marks no character is defined.
    WriteGameFile("scenario/_stand.csv", "%sys%,%char_id%,%stx%,%cloth_id%\n,a,a.stx,c\n");
    ASSERT_EQ(player->Initialize(settings.get(), false), S_OK);
    EXPECT_EQ(T()->FindNode("stand"), nullptr);

    // A character without its stx file.
    WriteGameFile("scenario/_stand.csv", "%sys%,%char_id%,%stx%\n%def_begin%,a,a.stx\n,キミ,\n%def_end%,,\n");
    WriteGameFile("scenario/_music.csv", "%no%,%filename%\n1,m\n");
    EXPECT_EQ(player->Initialize(settings.get(), false), E_FAIL);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"stx:キャラクター定義にファイル名がありません(キミ)"});
    EXPECT_EQ(T()->FindNode("music"), nullptr);  // the later tables stay unloaded
}

}  // namespace
