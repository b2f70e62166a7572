// The game's system request handlers on the game set-up with the real player: each handler's
// result and the screens it runs, the return question (the recollection's during a replay),
// quick save with and without the question, its failure notice with the old file kept whole,
// and quick load with and without the file. Questions are answered by scripted keys; what the
// dialogs showed is read from the interface's event lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/report.h"
#include "data/stream_mng.h"
#include "game/system_requests.h"
#include "game/ui_events.h"
#include "platform/files.h"
#include "platform/headless.h"
#include "screens/avg_config_page.h"
#include "tests/game/window_fixture.h"

namespace {

using game_test::GameDir;
using game_test::GameWindowTest;

// Answers of the yes/no dialog by keys, after its opening (the default button is no).
const std::string kAnswerYes = "+400 key left down\n+20 key left up\n+20 key return down\n+20 key return up\n";
const std::string kAnswerNo = "+400 key escape down\n+40 key escape up\n";

class SystemRequestsTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        AvgSetUiEventSink([this](const std::string& line) { events.push_back(line); });
        player->UpdateSavePoint();  // something to save
        SettleInput();
    }
    void TearDown() override {
        AvgSetUiEventSink(nullptr);
        kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
        GameWindowTest::TearDown();
    }
    // Runs the handler with the script loaded and a request pending before it.
    KEST_SC_SEQ_RESULT Run(KEST_SC_SEQ_RESULT (*handler)(const char*, const char*, IKScPlayer*), const char* param,
                           const std::string& script = "") {
        events.clear();
        player->PostRequest("history", "");
        if (!script.empty()) kp::headless::LoadScriptText(script);
        const uint32_t before = kp::headless::Now();
        const KEST_SC_SEQ_RESULT result = handler("", param, player);
        handlerMs = kp::headless::Now() - before;
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        KestRunFrame();
        return result;
    }
    bool Pending() { return player->GetPendingRequest() != nullptr && *player->GetPendingRequest() != '\0'; }
    std::filesystem::path Quick() { return GameDir(dir) / "save" / "quick.sav"; }
    size_t HistorySaves() {
        size_t n = 0;
        const std::filesystem::path folder = GameDir(dir) / "savestream";
        if (!std::filesystem::exists(folder)) return 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) n += e.is_regular_file() ? 1 : 0;
        return n;
    }

    std::vector<std::string> events;
    uint32_t handlerMs = 0;  // how long the last handler ran
};

TEST_F(SystemRequestsTest, ScreensRunAndThePendingRequestIsCleared) {
    // The save and load screen is left with Escape (on its release, after the opening fade),
    // without a load: the sequence goes on.
    const std::string leave = "+1000 key escape down\n+50 key escape up\n+500 key escape down\n+50 key escape up\n";
    const struct {
        const char* name;
        KEST_SC_SEQ_RESULT (*handler)(const char*, const char*, IKScPlayer*);
        std::string script;
        bool configPage;  // closed by Escape: its close event comes once
    } cases[] = {
        {"save", AvgHandleRequestSave, leave, false},
        {"load", AvgHandleRequestLoad, leave, false},
        {"config", AvgHandleRequestConfig, "+1500 key escape down\n+80 key escape up\n", true},
        {"volume", AvgHandleRequestVolume, "+1500 key escape down\n+80 key escape up\n", true},
    };
    int32_t closes = 0;
    AvgConfigPageEvents pageEvents;
    pageEvents.close = [&](bool) { ++closes; };
    AvgSetConfigPageEvents(&pageEvents);
    for (const auto& c : cases) {
        const int32_t before = closes;
        EXPECT_EQ(Run(c.handler, "", c.script), KEST_SC_SEQ_CONTINUE) << c.name;
        EXPECT_GE(handlerMs, 1000u) << c.name << ": the screen stayed until Escape";
        EXPECT_EQ(closes - before, c.configPage ? 1 : 0) << c.name;
        EXPECT_FALSE(Pending()) << c.name;
    }
    AvgSetConfigPageEvents(nullptr);
}

TEST_F(SystemRequestsTest, ReturnAsksTheTitleOrTheRecollectionQuestion) {
    const struct {
        int32_t memory;
        std::string answer;
        KEST_SC_SEQ_RESULT result;
        const char* event;
    } cases[] = {
        {0, kAnswerNo, KEST_SC_SEQ_CONTINUE, "yesno タイトルに戻ります。よろしいですか？ -> no"},
        {0, kAnswerYes, KEST_SC_SEQ_END, "yesno タイトルに戻ります。よろしいですか？ -> yes"},
        {1, kAnswerNo, KEST_SC_SEQ_CONTINUE, "yesno 回想をを終了します。よろしいですか？ -> no"},
    };
    for (const auto& c : cases) {
        player->SetVariable("%memory%", c.memory);
        EXPECT_EQ(Run(AvgHandleRequestReturn, "", c.answer), c.result) << c.event;
        EXPECT_EQ(events, std::vector<std::string>{c.event});
    }
    player->SetVariable("%memory%", 0);
}

TEST_F(SystemRequestsTest, QuickSaveAskedAndRefusedChangesNothing) {
    EXPECT_EQ(Run(AvgHandleRequestQuickSave, "need_conf", kAnswerNo), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(events, std::vector<std::string>{"yesno クイックセーブします。よろしいですか？ -> no"});
    EXPECT_FALSE(std::filesystem::exists(Quick()));
    EXPECT_EQ(HistorySaves(), 0u);
    EXPECT_TRUE(Pending());
}

TEST_F(SystemRequestsTest, QuickSaveWritesTheFileAHistorySaveAndTheNotice) {
    EXPECT_EQ(Run(AvgHandleRequestQuickSave, ""), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(events, std::vector<std::string>{"message クイックセーブしました"});
    EXPECT_TRUE(std::filesystem::exists(Quick()));
    EXPECT_EQ(HistorySaves(), 1u);
    EXPECT_FALSE(Pending());
    // Asked and answered yes: a second history save.
    EXPECT_EQ(Run(AvgHandleRequestQuickSave, "need_conf", kAnswerYes), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(events, (std::vector<std::string>{"yesno クイックセーブします。よろしいですか？ -> yes",
                                                "message クイックセーブしました"}));
    EXPECT_EQ(HistorySaves(), 2u);
}

TEST_F(SystemRequestsTest, AFailedQuickSaveKeepsTheOldFileAndSaysSo) {
    EXPECT_EQ(Run(AvgHandleRequestQuickSave, ""), KEST_SC_SEQ_CONTINUE);
    const std::string before = kest_test::ReadFile(Quick());
    ASSERT_FALSE(before.empty());
    player->SetVariable("%memory%", 0);
    KestSystemLog().Close();  // the next line opens the log of this game folder
    kp::SetReplaceFaultForTest(kp::ReplaceFault::Write, 10);
    EXPECT_EQ(Run(AvgHandleRequestQuickSave, ""), KEST_SC_SEQ_CONTINUE);
    kp::SetReplaceFaultForTest(kp::ReplaceFault::None);
    EXPECT_EQ(events, std::vector<std::string>{"message クイックセーブに失敗しました"});
    EXPECT_EQ(kest_test::ReadFile(Quick()), before);
    EXPECT_FALSE(Pending());
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
    EXPECT_NE(log.find("quick save: cannot write save/quick.sav: a fault made for a test\n"), std::string::npos) << log;
}

TEST_F(SystemRequestsTest, QuickLoadWithoutTheFileOrAskedFirst) {
    // No file: nothing shown, the sequence goes on.
    EXPECT_EQ(Run(AvgHandleRequestQuickLoad, ""), KEST_SC_SEQ_CONTINUE);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(Pending());
    EXPECT_FALSE(player->HasReturnStream());

    EXPECT_EQ(Run(AvgHandleRequestQuickSave, ""), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(Run(AvgHandleRequestQuickLoad, "", kAnswerNo), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(events, std::vector<std::string>{"yesno クイックロードします。よろしいですか？ -> no"});
    EXPECT_FALSE(Pending());
    EXPECT_FALSE(player->HasReturnStream());

    EXPECT_EQ(Run(AvgHandleRequestQuickLoad, "", kAnswerYes), KEST_SC_SEQ_END);
    EXPECT_FALSE(Pending());
    EXPECT_TRUE(player->HasReturnStream());
    player->ClearReturnStream();
}

// A quick save whose header is good but whose body is cut is read whole before the
// session is left: the load failure message shows, the sequence goes on (1) and nothing is
// parked to load, so the page being played stays.
TEST_F(SystemRequestsTest, QuickLoadOfADamagedBodyStaysWhereThePlayerWas) {
    KestSystemLog().Close();  // the next line opens the log in this test's game folder
    ASSERT_EQ(Run(AvgHandleRequestQuickSave, ""), KEST_SC_SEQ_CONTINUE);
    const std::string good = kest_test::ReadFile(Quick());
    for (const std::string& damaged : {good.substr(0, good.size() - 40), good.substr(0, good.size() / 2)}) {
        kest_test::WriteFile(Quick(), damaged);
        EXPECT_EQ(Run(AvgHandleRequestQuickLoad, "", kAnswerYes), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(events, (std::vector<std::string>{"yesno クイックロードします。よろしいですか？ -> yes",
                                                    "message ロードに失敗しました。\\nファイルが壊れている可能性があります"}));
        EXPECT_FALSE(Pending());
        EXPECT_FALSE(player->HasReturnStream());
    }
    KestSystemLog().Close();
    const std::string log = kest_test::ReadFile(GameDir(dir) / "log_system.txt");
    EXPECT_NE(log.find("load refused: save/quick.sav"), std::string::npos) << log;
}

}  // namespace
