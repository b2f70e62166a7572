// The script checker and the data archive of the developer mode, on small game folders
// written by the test: the report "debug.txt" and the summary byte for byte, check mode and
// the macro blocks, the existence and unused sections, the frames the check runs, the play
// state it leaves, and the archive of the tables and scripts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "core/app.h"
#include "core/counter.h"
#include "core/guids.h"
#include "core/singleton.h"
#include "data/archive.h"
#include "data/csv_read.h"
#include "data/file_stream.h"
#include "run_fixture.h"

namespace kest_scenario_test {
namespace {

// A current application that counts its frames and runs test code in each.
class StepApp : public KestAppBase {
public:
    HRESULT Step() override {
        ++steps;
        if (onStep) onStep();
        return KestAppBase::Step();
    }
    int32_t steps = 0;
    std::function<void()> onStep;
};

// Reports every page whose text holds "ERR" through the player's log, as the director's page
// check reports its findings; a page whose text holds "RAW" is written into the row's message
// stream directly.
class CheckingDirector : public HookDirector {
public:
    HRESULT CheckPage(IKScPlayer* player, IKCDBNode* page, IKStream* messages) override {
        const std::string text = TextAt(page, "text/text");
        if (text.find("ERR") != std::string::npos) player->Log(page->GetString("text/text")->Get());
        if (text.find("RAW") != std::string::npos && messages != nullptr) {
            messages->Write(text.data(), static_cast<uint32_t>(text.size()));
            messages->Write("\r\n", 2);
        }
        ++checked;
        return 0;
    }
    int32_t checked = 0;
};

class Checker : public PlayerTest {
protected:
    Checker() {
        app = new StepApp();
        KestRegisterCurrentApp(app.get());
        director = new CheckingDirector();
        WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nmain,\n");
    }
    ~Checker() override { KestRegisterCurrentApp(nullptr); }

    void Touch(const std::string& name) { kest_test::WriteFile(dir / name, "x"); }
    void Load() { ASSERT_EQ(player->Initialize(settings.get(), true), S_OK); }
    std::string Report() { return Utf8(kest_test::ReadFile(dir / "debug.txt")); }

    ref_ptr<StepApp> app;
    ref_ptr<CheckingDirector> director;
};

TEST_F(Checker, ReportAndSummaryAreExact) {
    WriteGameFile("scenario/_cg.csv", "%no%,%filename%,%thumbnail%,%info%\n1,cg/a,th/a,朝\n12,cg/b,th/b,\n");
    WriteGameFile("scenario/_bg.csv", "%no%,%filename%\n3,bg/room\n4,bg/none\n");
    WriteGameFile("scenario/_music.csv", "%no%,%filename%\n12,bgm/a\n13,bgm/b\n");
    for (const char* name : {"pic/cg/a", "pic/cg/b", "pic/th/b", "pic/bg/room", "music/bgm/a"}) Touch(name);
    WriteGameFile("scenario/main.csv",
                  "%line%,%seq%,%cg%,%bg%,%music%,%text%\n"
                  "10,@start,,,,\n"
                  "20,,1,3,\"12,80\",hello\n"
                  "30,,\"12,b\",,,ERR one\n"
                  "40,#macro_begin,,,,\n"
                  "50,@inmacro,,,,\n"
                  "60,$go nowhere,,,,\n"
                  "70,,,,,ERR hidden\n"
                  "80,#macro_end ,,,,\n"
                  "90,$go nowhere,,,,");  // no line end: a final line end would add an empty page row
    Load();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);

    EXPECT_EQ(Report(),
              "§スクリプトエラーチェック\r\n"
              "■[エラー発生:       3行目(30)]\r\n"
              "[main(3):30] ERR one\r\n"
              "■[エラー発生:       9行目(90)]\r\n"
              "[main(9):90] go:指定ラベルが見つからない:(nowhere);\r\n"
              "\r\n\r\n§ファイル存在チェック\r\n"
              "[ファイルが存在しない]:BG 4:bg/none:\n"
              "[ファイルが存在しない]:Thumbnail 1:th/a:朝\n"
              "[ファイルが存在しない]:MUSIC 13:bgm/b:\n"
              "\r\n\r\n§ファイル未使用チェック\r\n"
              "[ファイル未使用]:CG 12\n"
              "\n"
              "[ファイル未使用]:BG 4\n"
              "\n"
              "[ファイル未使用]:BGM 13\n"
              "\n");
    EXPECT_EQ(Utf8(player->GetCheckSummary()),
              "スクリプトエラーチェック・・・・エラー件数 2/9\n"
              "ファイル存在チェック\n"
              "　　ＢＧ・・・・エラー件数 1/2\n"
              "　　ＣＧ・・・・エラー件数 1/2\n"
              "　　ＳＴ・・・・OK!\n"
              "　　音楽・・・・エラー件数 1/2\n"
              "ファイル未使用チェック\n"
              "　　ＣＧ・・・・エラー件数 1/2\n"
              "　　ＢＧ・・・・エラー件数 1/2\n"
              "　　ＢＧＭ・・・・エラー件数 1/2\n"
              "終了\n");
    EXPECT_EQ(player->GetCheckFindings(), 5);
    // The macro block's page was not checked, its label was entered and marked read.
    EXPECT_EQ(director->checked, 2);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "labels/inmacro"), 50);
    EXPECT_TRUE(TakeBoxes().empty());
}

TEST_F(Checker, EveryFileStartsCheckedAndPagesGetTheRowsMessageStream) {
    // The first file leaves its macro block open; the second file's rows are checked all the
    // same, and a page check writing into the stream it was given is reported for its row.
    WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nfirst,\nsecond,\n");
    WriteGameFile("scenario/first.csv", "%line%,%seq%,%text%\n1,@a,\n2,#macro_begin,\n3,$bogus_a,");
    WriteGameFile("scenario/second.csv", "%line%,%seq%,%text%\n1,@b,\n2,$bogus_b,\n3,,RAW direct");
    Load();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    const std::string report = Report();
    EXPECT_EQ(report.substr(0, report.find("\r\n\r\n§")),
              "§スクリプトエラーチェック\r\n"
              "■[エラー発生:       2行目(2)]\r\n"
              "[second(2):2] 未定義のシーケンスコマンドかも知れません:$bogus_b\r\n"
              "■[エラー発生:       3行目(3)]\r\n"
              "RAW direct\r\n");
    const std::string summary = Utf8(player->GetCheckSummary());
    EXPECT_EQ(summary.substr(0, summary.find('\n')), "スクリプトエラーチェック・・・・エラー件数 2/6");
}

TEST_F(Checker, CountsRowsWithMessagesOutOf500) {
    std::string csv = "%line%,%seq%,%text%\n";
    for (int32_t r = 1; r <= 500; ++r) {
        csv += std::to_string(r) + ",," + (r == 7 || r == 250 || r == 499 ? "ERR" : "ok") + (r < 500 ? "\n" : "");
    }
    WriteGameFile("scenario/main.csv", csv);
    Load();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    const std::string summary = Utf8(player->GetCheckSummary());
    EXPECT_EQ(summary.substr(0, summary.find('\n')), "スクリプトエラーチェック・・・・エラー件数 3/500");

    WriteGameFile("scenario/main.csv", "%line%,%seq%,%text%\n1,,fine\n");
    Load();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    const std::string clean = Utf8(player->GetCheckSummary());
    EXPECT_EQ(clean.substr(0, clean.find('\n')), "スクリプトエラーチェック・・・・OK!");
    const std::string heads = "§スクリプトエラーチェック\r\n\r\n\r\n§ファイル存在チェック\r\n";
    EXPECT_EQ(Report().substr(0, heads.size()), heads);
}

// One Step per 1000 rows looked at in the script section (the first row included) and one at
// every 200th row of a file in the unused section, besides the fixed ones between sections.
TEST_F(Checker, StepsFollowTheRowCounts) {
    std::string a = "%line%,%seq%,%text%\n";
    for (int32_t r = 1; r <= 2500; ++r) a += std::to_string(r) + ",,t\n";
    std::string b = "%line%,%seq%,%text%\n";
    for (int32_t r = 1; r <= 450; ++r) b += std::to_string(r) + ",,t\n";
    WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nmain,\nsub,\n");
    WriteGameFile("scenario/main.csv", a);
    WriteGameFile("scenario/sub.csv", b);
    Load();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    // Script section: one before, rows 0, 1000 and 2000 of the 2950, one after; existence: one;
    // unused: two, then rows 200..2400 of the first file and 200, 400 of the second; "終了": one.
    const int32_t scriptSteps = 3 + 2;
    const int32_t unusedSteps = 2 + 2500 / 200 + 450 / 200;
    EXPECT_EQ(app->steps, scriptSteps + 1 + unusedSteps + 1);
}

TEST_F(Checker, PageSetAndCallStackComeBack) {
    WriteGameFile("scenario/main.csv", "%line%,%seq%,%bg%,%text%\n1,@start,,\n2,,3,ERR\n3,&sub,,\n4,,,x\n");
    Load();
    ASSERT_EQ(player->Go("start"), S_OK);
    ASSERT_EQ(player->Gosub("sub", "start"), S_OK);
    player->GetPageNode()->GetLong("plane/bg/no")->Set(77);
    auto image = [](IKCDBNode* node) {
        ref_ptr<KestMemStream> s(new KestMemStream());
        node->Save(s.get());
        return Contents(s.get());
    };
    const std::string current = image(player->GetPageNode());
    const std::string previous = image(player->GetPrevPageNode());
    const std::list<KestScCallFrame> stack = player->GetCallStack();
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    EXPECT_EQ(image(player->GetPageNode()), current);
    EXPECT_EQ(image(player->GetPrevPageNode()), previous);
    ASSERT_EQ(player->GetCallStack().size(), stack.size());
    auto it = stack.begin();
    for (const KestScCallFrame& frame : player->GetCallStack()) {
        EXPECT_EQ(frame.label.key, it->label.key);
        EXPECT_EQ(frame.row, it->row);
        ++it;
    }
    EXPECT_EQ(player->GetCurrentFrame(), &player->GetCallStack().back());
    // The log goes to the error box again.
    player->Log("after");
    EXPECT_EQ(TakeBoxes().size(), 1u);
}

// A "debug.txt" that cannot be opened (a folder here) is told once on the summary and
// retried every second; the check starts once a frame removes it.
TEST_F(Checker, RetriesTheReportUntilItOpens) {
    WriteGameFile("scenario/main.csv", "%line%,%seq%,%text%\n1,,x\n");
    Load();
    std::filesystem::create_directory(dir / "debug.txt");
    const std::string told = "debug.txtがオープンできません。開いている場合は閉じてください。\n";

    player->SetReportOpenAttempts(3);
    ASSERT_EQ(player->CheckScripts(director.get()), E_FAIL);
    EXPECT_EQ(Utf8(player->GetCheckSummary()), told);

    // Each frame moves the engine's time by 250 ms; the folder goes in the sixth frame, during
    // the second wait of a second.
    ref_ptr<IKCounter> counter(new KestCounter());
    counter->Reset(0);
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
    int32_t frames = 0;
    app->onStep = [&]() {
        kp::headless::Advance(250);
        counter->Update();
        if (++frames == 6) std::filesystem::remove(dir / "debug.txt");
    };
    player->SetReportOpenAttempts(0);
    ASSERT_EQ(player->CheckScripts(director.get()), S_OK);
    const std::string summary = Utf8(player->GetCheckSummary());
    EXPECT_EQ(summary.substr(0, told.size()), told);
    EXPECT_EQ(summary.find(told, 1), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "debug.txt"));
    EXPECT_GE(frames, 6);
    KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, nullptr);
}

// The archive holds the table image and one binary table per project entry; a missing
// script fails and leaves no file.
TEST_F(Checker, DataArchiveOfTablesAndScripts) {
    WriteGameFile("scenario/_project.csv", "%filename%,%macro%\nmain,\nsub,\n");
    WriteGameFile("scenario/_bg.csv", "%no%,%filename%\n3,bg/room\n");
    WriteGameFile("scenario/main.csv", "%line%,%seq%,%text%\n1,@start,\n2,,こんにちは\n");
    WriteGameFile("scenario/sub.csv", "%line%,%seq%,%text%\n1,@other,\n");
    std::filesystem::create_directories(dir / "module");
    std::filesystem::copy_file(std::filesystem::path(KEST_GAME_BUILD_DIR) / "module" / "secure.dll",
                               dir / "module" / "secure.dll");
    ASSERT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
    Load();
    ASSERT_EQ(player->BuildDataArchive("out/data.dat"), E_FAIL);  // no such folder
    ASSERT_EQ(player->BuildDataArchive("../data.dat"), E_FAIL);
    ASSERT_EQ(player->BuildDataArchive("data.dat"), S_OK);

    ref_ptr<KestFileStream> file(new KestFileStream());
    ASSERT_TRUE(file->Open("data.dat", "rb"));
    ref_ptr<KestArchive2> archive(new KestArchive2());
    ASSERT_EQ(archive->Open(file.get()), S_OK);
    auto member = [&](const char* name) {
        IKStream* raw = nullptr;
        EXPECT_EQ(archive->OpenFile(name, &raw), S_OK) << name;
        ref_ptr<IKStream> s;
        s.attach(raw);
        return s;
    };
    ref_ptr<IKCDBNode> tables = KestCreateCDBNode();
    ref_ptr<IKStream> image = member("tabledata");
    ASSERT_NE(image.get(), nullptr);
    EXPECT_GT(tables->Load(image.get()), 0u);
    EXPECT_EQ(TextAt(tables.get(), "bg/3/filename"), "bg/room");
    for (const char* name : {"main", "sub"}) {
        ref_ptr<IKStream> s = member(name);
        ASSERT_NE(s.get(), nullptr);
        std::string bytes(s->GetSize(), '\0');
        s->Read(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ref_ptr<KestCsvRead> table(new KestCsvRead());
        ASSERT_TRUE(table->LoadBinary(bytes.data(), static_cast<uint32_t>(bytes.size()))) << name;
        EXPECT_EQ(table->GetText(1, 0), "%seq%");
    }
    file->Close();

    std::filesystem::remove(dir / "scenario/sub.csv");
    EXPECT_EQ(player->BuildDataArchive("other.dat"), E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "other.dat"));
}

}  // namespace
}  // namespace kest_scenario_test
