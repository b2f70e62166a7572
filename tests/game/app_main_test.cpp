// The application's main procedure on the headless clock: the logo wait, the title codes with
// their fades and screens, the end, and the message routing to a modeless dialog.
#include "app_fakes.h"
#include "core/window.h"
#include "data/cdb.h"
#include "game_fixture.h"
#include "platform/dev_channel.h"
#include "platform/headless.h"
#include "platform/message.h"

using namespace game_test;

namespace {

class MainTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeGameFolder(dir);
        AvgStandInCalls().clear();
    }
    // Runs the whole application (Init, Main, Term) as the entry does.
    ScriptedApp* Run(std::deque<int32_t> codes, const std::string& script = "") {
        game = std::make_unique<KestGameSetup>(GameDir(dir).string(), [] { return new ScriptedApp(); });
        std::string error;
        EXPECT_TRUE(game->Prepare(error)) << error;
        auto* app = static_cast<ScriptedApp*>(game->App());
        app->codes = std::move(codes);
        app->script = script;
        app->Run();
        return app;
    }

    kest_test::TempDir dir;
    std::unique_ptr<KestGameSetup> game;
};

TEST_F(MainTest, TheLogoWaitsUntil1600MsOrAPress) {
    ScriptedApp* app = Run({});
    ASSERT_EQ(app->titleCalls.size(), 1u);
    EXPECT_GE(app->titleCalls[0] - app->mainStart, 1600u);
    EXPECT_LT(app->titleCalls[0] - app->mainStart, 1650u);

    app = Run({}, "700 move 400 300\n800 button left down\n820 button left up\n");
    ASSERT_EQ(app->titleCalls.size(), 1u);
    EXPECT_GE(app->titleCalls[0] - app->mainStart, 800u);
    EXPECT_LT(app->titleCalls[0] - app->mainStart, 830u) << "the press ends the wait in its frame";
}

TEST_F(MainTest, TitleCodesFadeAndRunTheirScreens) {
    const struct {
        int32_t code;
        uint32_t fadeMs;
        std::vector<std::string> calls;  // after "RunTitle 0"
        uint32_t playMs = 0;             // the time the session takes after the fade
        const char* input = "";          // more script lines
    } cases[] = {
        // The session plays the demo's twenty pages up to its menu: a click finishes a page's
        // text, the next turns the page; the one at (400, 300) then chooses the third entry,
        // whose branch ends with "$exit true" and the fin sequence (3000 ms in, a click, 3000
        // ms of white).
        {1, 1200, {"PlayScenario"}, 26000},
        // The load screen, left by Escape without a choice: no return stream, no session.
        {2, 1200, {}, 2600, "3000 key escape down\n3050 key escape up\n3500 key escape down\n3550 key escape up\n"},
        {3, 600, {"AvgOpenConfigPage "}},
        {4, 600, {"AvgOpenConfigPage volume"}},
        // The gallery opens and Escape leaves it.
        {5, 700, {}, 4000, "4000 key 27 down\n4050 key 27 up\n"},
        // Free play's select screen, left by a click on its close button.
        {6, 700, {}, 5000, "3900 move 710 540\n3980 move 711 540\n4000 button left down\n4050 button left up\n"},
        // The check ends by a key or click once its summary is shown.
        {12, 700, {"RunScriptCheck"}, 3000, "3500 button left down\n3550 button left up\n"},
        {99, 700, {}},  // unknown: frozen screen and a fade, then the title again
    };
    for (const auto& c : cases) {
        AvgStandInCalls().clear();
        std::string clicks = "3000 move 400 300\n";
        clicks += c.input;
        for (int32_t t = 3200; c.playMs != 0 && *c.input == '\0' && t < 3200 + 104 * 250; t += 250) {
            // Nudged before each press: the menu's entry under a moving pointer takes the focus.
            clicks += std::to_string(t - 20) + " move " + std::to_string(400 + (t / 250) % 2) + " 300\n";
            clicks += std::to_string(t) + " button left down\n" + std::to_string(t + 50) + " button left up\n";
        }
        // The session starts a new game, which opens with the name query.
        if (!c.calls.empty() && c.calls[0] == "PlayScenario") clicks = FromNewGame(clicks);
        ScriptedApp* app = Run({c.code}, clicks);
        std::vector<std::string> expected{"ShowLogo", "RunTitle 0"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        expected.push_back("RunTitle " + std::to_string(c.code));
        EXPECT_EQ(AvgStandInCalls(), expected) << c.code;
        ASSERT_EQ(app->titleCalls.size(), 2u) << c.code;
        const uint32_t took = app->titleCalls[1] - app->titleReturns[0];
        EXPECT_GE(took, c.fadeMs) << c.code;
        EXPECT_LT(took, c.fadeMs + c.playMs + (c.playMs != 0 ? kNewGameMs : 0) + 100) << c.code;
        // The second title answered 11: the player was stopped and Main returned 0.
        EXPECT_EQ(app->MainResult(), 0);
        EXPECT_EQ(AvgGetScPlayer(), nullptr);
    }
}

TEST_F(MainTest, TheDebugReceiveLoopEndsOnlyByTheQuit) {
    kp::headless::SetDevChannelPacing(false);
    for (const int32_t code : {13, 14}) {
        AvgStandInCalls().clear();
        ScriptedApp* app = Run({code}, "5000 answer ok\n5000 close\n");
        // The receiver waits in its first pass until the close (with the name entry first, in
        // its query).
        std::vector<std::string> expected{"ShowLogo", "RunTitle 0",
                                          std::string("RunDebugReceiveLoop ") + (code == 14 ? "1" : "0")};
        EXPECT_EQ(AvgStandInCalls(), expected) << code;
        EXPECT_EQ(app->titleCalls.size(), 1u) << "never back to the title";
        EXPECT_GE(app->mainEnd - app->mainStart, 5000u) << code;
    }
}

TEST_F(MainTest, MessagesReachARegisteredDialogOnlyWhileItIsActive) {
    game = std::make_unique<KestGameSetup>(GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game->Start(error)) << error;
    int32_t reached = 0;
    AvgRegisterDialog(7, [](void* context, kp::MSG*) { return ++*static_cast<int32_t*>(context), true; }, &reached);
    IKCDBNode* settings = AvgGetScPlayer()->GetSettingsNode();
    const struct {
        int32_t active;  // -1: not set at all
        int32_t id;
        bool reaches;
    } cases[] = {{-1, -1, false}, {1, -1, false}, {-1, 7, false}, {0, 7, false}, {1, 0, false}, {1, 9, false}, {1, 7, true}};
    for (const auto& c : cases) {
        settings->DeleteData("win_dialog/active");
        settings->DeleteData("win_dialog/hwnd");
        if (c.active >= 0) settings->GetLong("win_dialog/active")->Set(c.active);
        if (c.id >= 0) settings->GetLong("win_dialog/hwnd")->Set(c.id);
        reached = 0;
        kp::MSG msg{game->App()->GetWindow()->GetHandle(), kp::WM_NULL, 0, 0, 0, {0, 0}};
        game->App()->TranslateAndDispatch(&msg);
        EXPECT_EQ(reached, c.reaches ? 1 : 0) << c.active << " " << c.id;
        // Routing reads the values without creating them.
        EXPECT_EQ(settings->GetData("win_dialog/active") != nullptr, c.active >= 0);
    }
    AvgUnregisterDialog(7);
}

}  // namespace

namespace {

TEST_F(MainTest, AFailedPlayerSetUpEndsMainAtOnce) {
    // A picture table without its thumbnail column.
    kest_test::WriteFile(GameDir(dir) / "data/scenario/_cg.csv", "%no%,%filename%\r\n");
    kp::headless::ClearMessageBoxes();
    ScriptedApp* app = Run({});
    EXPECT_LT(app->MainResult(), 0);
    EXPECT_TRUE(app->titleCalls.empty());
    EXPECT_LT(app->mainEnd - app->mainStart, 1600u) << "no logo wait";
    ASSERT_FALSE(kp::headless::MessageBoxes().empty());
    EXPECT_EQ(kp::SjisToUtf8Lossy(kp::headless::MessageBoxes()[0].text), "列定義が異常です（cg table)");
    // The remaining init steps ran.
    EXPECT_EQ(AvgStandInCalls(), (std::vector<std::string>{"ShowLogo"}));
}

}  // namespace
