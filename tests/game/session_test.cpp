// The game session and the game director on the game set-up: how a session ends by its exit
// code, the exit counters, a damaged save, a load parked inside the session, the director's
// requests, windows and save information.
#include <filesystem>
#include <list>
#include <string>
#include <vector>

#include "data/cdb.h"
#include "data/mem_stream.h"
#include "game/avg_director.h"
#include "scenario/sc_scenario.h"
#include "game/stand_in_log.h"
#include "screens/avg_config_page.h"
#include "platform/headless.h"
#include "tests/game/window_fixture.h"
#include "tools/common/recording_director.h"

using namespace game_test;

namespace {

class SessionTest : public ::testing::Test {
protected:
    // A game folder whose story is `rows` after the start label.
    void Start(const std::string& rows) {
        game.reset();
        dirs.emplace_back();
        kest_test::TempDir& dir = dirs.back();
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        kest_test::WriteFile(GameDir(dir) / "data/scenario/q47.csv",
                             Sjis("%line%,%seq%,%music%,%voice%,%bg%,%truename%,%name%,%text%\r\n"
                                  "1,@q47_start,,,,,,\r\n" + rows));
        game.emplace(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
        ASSERT_GE(game->InitResult(), 0);
        player = AvgGetScPlayer();
        KestSkipFade();
        AvgStandInCalls().clear();
    }
    IKCDBNode* Global() { return player->GetGlobalNode(); }
    int32_t GlobalLong(const char* key) {
        IKCDBDataLong* value = Global()->FindLong(key);
        return value != nullptr ? value->Get() : -1;
    }

    // Clicks at the screen's centre for a few seconds from now: pages finish and turn.
    static void Clicks() {
        std::string script = "+10 move 400 300\n";
        for (int i = 0; i < 20; ++i) script += "+150 button left down\n+50 button left up\n";
        kp::headless::LoadScriptText(script);
    }
    kest_test::TempDir& Dir() { return dirs.back(); }

    std::list<kest_test::TempDir> dirs;
    std::optional<KestGameSetup> game;
    IKScPlayer* player = nullptr;
};

TEST_F(SessionTest, TheExitCodeDecidesWhatFollowsTheRun) {
    const struct {
        const char* exit;  // the script's last row
        std::vector<std::string> calls;
        int32_t trueCount, exitCount;  // -1: never written
        uint32_t leastMs;              // the fades after the run
        bool box;
    } cases[] = {
        // The fin sequence: 3000 ms of the closing picture, the snow until the click, 3000 ms
        // of white.
        {"2,$exit true", {"PlayScenario"}, 1, 1, 6000, false},
        {"2,$exit good_end", {"PlayScenario"}, -1, 1, 6000, false},
        {"2,$exit", {"PlayScenario"}, -1, -1, 1000, false},
        {"2,$exit _AbortSubtitle_for_Memory_",
         {"PlayScenario"}, -1, -1, 700, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exit);
        Start(std::string(c.exit) + ",,,,,,\r\n");
        if (HasFatalFailure()) return;
        kp::headless::ClearMessageBoxes();
        if (c.exitCount == 1) kp::headless::LoadScriptText("+4000 move 400 300\n+20 button left down\n+20 button left up\n");
        const uint32_t start = kp::headless::Now();
        // The gallery that the abort opens is left by Escape.
        if (c.box) kp::headless::LoadScriptText("3000 key 27 down\n3050 key 27 up\n");
        EXPECT_EQ(game->App()->PlayScenario(nullptr), 0);
        EXPECT_GE(kp::headless::Now() - start, c.leastMs);
        EXPECT_EQ(AvgStandInCalls(), c.calls);
        EXPECT_EQ(GlobalLong("exitflags/true"), c.trueCount);
        EXPECT_EQ(GlobalLong("exitcount"), c.exitCount);
        const auto& boxes = kp::headless::MessageBoxes();
        ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
        if (c.box) {
            EXPECT_EQ(kp::SjisToUtf8Lossy(boxes[0].text), "サブタイトルへの復帰に失敗しました。タイトル画面へ戻ります。");
        }
        // A new game starts at the start label with the three keys reset (the gallery's
        // restart leaves the local state afterwards).
        IKCDBNode* local = player->GetLocalNode();
        if (c.box) continue;
        EXPECT_EQ(std::string(KestNodeValueText(local, "/system/chaptor/title")), "");
        EXPECT_EQ(local->FindLong("/autosave/lastload_lineno")->Get(), 0);
        EXPECT_EQ(local->FindLong("namemod/enable")->Get(), 0);
        game.reset();
    }
}

TEST_F(SessionTest, CountersStopAt9999AndOnlyTrueBecomesAKey) {
    Start("2,$exit\r\n");
    if (HasFatalFailure()) return;
    const struct {
        const char* code;
        int32_t trueBefore, countBefore;
        int32_t trueAfter, countAfter;
    } cases[] = {
        {"true", 0, 0, 1, 1},          {"true", 9998, 9998, 9999, 9999},
        {"true", 9999, 9999, 9999, 9999}, {"other", 5, 9999, 5, 9999},
        {"True", 5, 7, 5, 8},          {"../true", 5, 7, 5, 8},
    };
    for (const auto& c : cases) {
        Global()->GetLong("exitflags/true")->Set(c.trueBefore);
        Global()->GetLong("exitcount")->Set(c.countBefore);
        game->App()->RecordExit(c.code);
        EXPECT_EQ(GlobalLong("exitflags/true"), c.trueAfter) << c.code;
        EXPECT_EQ(GlobalLong("exitcount"), c.countAfter) << c.code;
        EXPECT_EQ(AvgGetExitFlagTotal(), c.trueAfter) << c.code;
    }
    EXPECT_EQ(Global()->FindNode("exitflags/other"), nullptr);
    EXPECT_EQ(Global()->FindNode("exitflags/True"), nullptr);
    // The total creates a missing counter as 0.
    Global()->DeleteData("exitflags/true");
    EXPECT_EQ(AvgGetExitFlagTotal(), 0);
    EXPECT_EQ(GlobalLong("exitflags/true"), 0);
}

TEST_F(SessionTest, ADamagedSaveShowsTheMessageSavesTheGlobalDataAndFails) {
    Start("2,$exit\r\n");
    if (HasFatalFailure()) return;
    const std::filesystem::path global = GameDir(Dir()) / "save/data0000.sav";
    std::filesystem::remove(global);
    ref_ptr<KestMemStream> damaged(new KestMemStream());
    damaged->Write("not a save at all", 17);
    damaged->Seek(0);
    EXPECT_EQ(game->App()->PlayScenario(damaged.get()), E_FAIL);
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"PlayScenario stream"}));  // the real message box ran
    EXPECT_TRUE(std::filesystem::exists(global));
}

TEST_F(SessionTest, SavesResumeAndALoadParkedInsideTheRunStartsTheNextPass) {
    Start("2,,,,,,,一頁\r\n3,$exit\r\n");
    if (HasFatalFailure()) return;
    Clicks();
    EXPECT_EQ(game->App()->PlayScenario(nullptr), 0);
    // The page played: the player now writes a save of it.
    ref_ptr<KestMemStream> save(new KestMemStream());
    ASSERT_EQ(player->SaveToStream(save.get(), "t"), S_OK);
    save->Seek(0);
    AvgStandInCalls().clear();
    Clicks();
    EXPECT_EQ(game->App()->PlayScenario(save.get()), 0);
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"PlayScenario stream"}));

    // Parked as a load inside the session parks it: a second pass follows, no title between.
    save->Seek(0);
    player->SetReturnStream(save.get());
    AvgStandInCalls().clear();
    Clicks();
    EXPECT_EQ(game->App()->PlayScenario(nullptr), 0);
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"PlayScenario"}));
    EXPECT_FALSE(player->HasReturnStream());
}

// A player that keeps the requests registered with it, in order.
class RegisteringPlayer : public KestScenario {
public:
    HRESULT RegisterRequest(const char* name, KestScRequestHandler* handler) override {
        names.push_back(name);
        handlers.push_back(ref_ptr<KestScRequestHandler>(handler));
        return KestScenario::RegisterRequest(name, handler);
    }
    std::vector<std::string> names;
    std::vector<ref_ptr<KestScRequestHandler>> handlers;
};

class DirectorTest : public GameWindowTest {};

TEST_F(DirectorTest, TheGameRequestsFollowTheEngineOnesAndReachTheirHandlers) {
    ref_ptr<RegisteringPlayer> registering(new RegisteringPlayer());
    ref_ptr<AvgDirector> avg(new AvgDirector(false));
    avg->Init(registering.get());
    const std::vector<std::string> order{"win_hide", "quit",   "skip_to_menu", "autoplay", "autoplay_begin",
                                         "autoplay_end", "history", "mute",  "system",   "save",
                                         "load",     "config", "volume",       "return",   "RCsys",
                                         "qsave",    "qload"};
    EXPECT_EQ(registering->names, order);
    // The handlers that open no dialog reach their screens; the modal ones (and the save and
    // load screen) are tested with their dialogs. Each clears the pending request; the
    // configuration pages stay until Escape and report their close; "qload" without a quick
    // save asks nothing and parks no load.
    int32_t closes = 0;
    AvgConfigPageEvents pageEvents;
    pageEvents.close = [&](bool) { ++closes; };
    AvgSetConfigPageEvents(&pageEvents);
    const struct {
        size_t index;
        bool page;
    } reached[] = {{11, true}, {12, true}, {16, false}};
    for (const auto& r : reached) {
        SCOPED_TRACE(order[r.index]);
        kp::headless::ClearMessageBoxes();
        if (r.page) kp::headless::LoadScriptText("+1500 key escape down\n+80 key escape up\n");
        player->PostRequest("history", "");
        const int32_t closesBefore = closes;
        const uint32_t before = kp::headless::Now();
        EXPECT_EQ(registering->handlers[r.index]->Invoke(order[r.index].c_str(), "p", registering.get()),
                  KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(closes - closesBefore, r.page ? 1 : 0);
        if (r.page) {
            EXPECT_GE(kp::headless::Now() - before, 1500u) << "the page stayed until Escape";
        }
        EXPECT_FALSE(player->HasReturnStream());
        EXPECT_TRUE(player->GetPendingRequest() == nullptr || *player->GetPendingRequest() == '\0')
            << "the request is handled";
        EXPECT_TRUE(kp::headless::MessageBoxes().empty());
    }
    AvgSetConfigPageEvents(nullptr);
    avg->Term();
}



TEST_F(DirectorTest, WindowsAndSaveInformation) {
    AvgStandInCalls().clear();
    ref_ptr<AvgDirector> avg(new AvgDirector(false));
    avg->Init(player);
    avg->Start();
    KestRunFrame();
    // The text window at 100 under the stage, hidden; the menu window installed.
    AVG_TextWindow* text = avg->GetAvgTextWindow();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(avg->GetTextWindow(), text);
    EXPECT_EQ(text->GetParent(), avg->GetRootSprite());
    EXPECT_EQ(text->GetOrder(), 100);
    EXPECT_FALSE(text->IsVisible());
    ASSERT_NE(avg->GetAvgMenuWindow(), nullptr);
    EXPECT_EQ(avg->GetMenuWindow(), avg->GetAvgMenuWindow());
    AVG_MenuWindow* menu = avg->GetAvgMenuWindow();

    // A save before any "$set_title": "page" and an empty "chaptor", created in the local node.
    player->Restart("q47_start");
    player->GetLocalNode()->DeleteNode("/system/chaptor");
    ref_ptr<IKCDBNode> info = KestCreateCDBNode();
    avg->FillSaveInfo(info.get());
    EXPECT_NE(info->FindNode("page"), nullptr);
    ASSERT_NE(info->FindNode("chaptor"), nullptr);
    EXPECT_EQ(info->FindNode("chaptor")->FindString("title"), nullptr);
    EXPECT_NE(player->GetLocalNode()->FindNode("/system/chaptor"), nullptr);

    // Removed, the windows stay owned; created again, they are new ones.
    avg->Stop();
    EXPECT_EQ(avg->GetTextWindow(), nullptr);
    EXPECT_EQ(avg->GetMenuWindow(), nullptr);
    EXPECT_EQ(avg->GetAvgTextWindow(), text);
    EXPECT_EQ(avg->GetAvgMenuWindow(), menu);
    avg->Start();
    EXPECT_NE(avg->GetAvgTextWindow(), text);
    EXPECT_NE(avg->GetAvgMenuWindow(), menu);
    avg->Stop();
    avg->Term();
}

}  // namespace
