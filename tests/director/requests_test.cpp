// The system requests and the hot-key job: the handlers' mode switches, the window hide's
// eased alphas, the hot-key table with the skip-to-menu rules, the music duck's ramp, and the
// debug pair's save file and load.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "core/input.h"
#include "tests/director/effect_fixture.h"

namespace {

using namespace director_test;

class RequestTest : public EffectTest {
protected:
    KEST_SC_SEQ_RESULT Request(const char* name) {
        auto it = player->handlers.find(name);
        if (it == player->handlers.end()) return KEST_SC_SEQ_FAILED;
        return it->second->Invoke(name, nullptr, player.get());
    }
    IKCDBDataLong* Setting(const char* path) { return player->settings->GetLong(path); }
};

TEST_F(RequestTest, HandlersSwitchTheirModes) {
    struct Case {
        const char* request;
        const char* path;  // settings, or "/..." in the global node
        int32_t enable;    // written to the mode's "enable" first; -1: none
        int32_t before, after;
        KEST_SC_SEQ_RESULT result;
    };
    const Case cases[] = {
        {"autoplay", "avg/auto_play/state", 1, 1, 0, KEST_SC_SEQ_CONTINUE},
        {"autoplay", "avg/auto_play/state", 0, 0, 0, KEST_SC_SEQ_CONTINUE},
        {"autoplay", "avg/auto_play/state", 1, 0, 1, KEST_SC_SEQ_CONTINUE},
        {"autoplay_end", "avg/auto_play/state", -1, 1, 0, KEST_SC_SEQ_CONTINUE},
        {"skip_to_menu", "avg/skip_to_menu/state", 0, 0, 0, KEST_SC_SEQ_CONTINUE},
        {"skip_to_menu", "avg/skip_to_menu/state", 1, 0, 1, KEST_SC_SEQ_CONTINUE},
        {"mute", "/config/volume/mute", -1, 5, 0, KEST_SC_SEQ_CONTINUE},
        {"mute", "/config/volume/mute", -1, 0, 1, KEST_SC_SEQ_CONTINUE},
        {"quit", "avg/unused", -1, 0, 0, KEST_SC_SEQ_END},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.request) + " " + std::to_string(c.before));
        const bool global = c.path[0] == '/';
        IKCDBDataLong* value = global ? player->global->GetLong(c.path) : Setting(c.path);
        value->Set(c.before);
        if (c.enable >= 0) {
            std::string enable = c.path;
            enable = enable.substr(0, enable.rfind('/')) + "/enable";
            Setting(enable.c_str())->Set(c.enable);
        }
        EXPECT_EQ(Request(c.request), c.result);
        EXPECT_EQ(value->Get(), c.after);
    }
    // The debug pair is not registered by the engine's Init.
    EXPECT_EQ(player->handlers.count("savetest"), 0u);
    EXPECT_EQ(player->handlers.count("loadtest"), 0u);
    EXPECT_EQ(player->handlers.size(), 8u);
}

TEST(WinHideAlpha, EasesOverASecond) {
    const int32_t t[] = {-5, 0, 250, 500, 750, 1000};
    const int32_t out[] = {255, 255, 217, 127, 37, 0};
    const int32_t in[] = {0, 0, 37, 127, 217, 255};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(KestScDirectorWinHideAlpha(t[i], 255, 0), out[i]) << t[i];
        EXPECT_EQ(KestScDirectorWinHideAlpha(t[i], 0, 255), in[i]) << t[i];
    }
    const int32_t duck[][2] = {{1, 1}, {350, 500}, {699, 998}};
    for (const auto& d : duck) EXPECT_EQ(KestScDirectorDuckDepth(d[0], 0, 1000), d[1]) << d[0];
    EXPECT_EQ(KestScDirectorDuckDepth(350, 1000, 0), 500);
}

class WindowSampler : public TestWindow {
public:
    HRESULT SetAlpha(uint8_t alpha) override {
        alphas.push_back(alpha);
        return TestWindow::SetAlpha(alpha);
    }
    std::vector<int32_t> alphas;
};

TEST_F(RequestTest, WinHideFadesOutWaitsForAKeyAndRestoresVisibility) {
    input->AddKey(0x10000010, 0x0D);
    PassStartGate();
    ref_ptr<WindowSampler> window(new WindowSampler());
    director->SetTextWindow(window.get());
    window->SetVisible(false);  // hidden before: stays hidden
    Script("+1500 key enter down\n+1550 key enter up\n");
    player->pending = "autoplay";
    const int32_t before = counter->GetTime();
    EXPECT_EQ(Request("win_hide"), KEST_SC_SEQ_CONTINUE);
    EXPECT_GE(counter->GetTime() - before, 2500);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->GetAlpha(), 255);
    EXPECT_TRUE(player->pending.empty());  // a request posted meanwhile is dropped
    // Out from 255 down, then 0 and the way in, ending at 255.
    ASSERT_GT(window->alphas.size(), 100u);
    EXPECT_GE(window->alphas.front(), 250);  // one frame into the fade
    EXPECT_EQ(window->alphas.back(), 255);
    const auto zero = std::find(window->alphas.begin(), window->alphas.end(), 0);
    ASSERT_NE(zero, window->alphas.end());
    EXPECT_TRUE(std::is_sorted(window->alphas.begin(), zero, std::greater<int32_t>()));
    EXPECT_TRUE(std::is_sorted(zero, window->alphas.end()));
}

// The wait for a key begins once the windows have faded out: a press during the fade (a second
// Space 300 ms after the first) is not seen, and the windows stay hidden until the next press.
TEST_F(RequestTest, WinHideSeesNoPressWhileTheWindowsFadeOut) {
    input->AddKey(0x10000010, 0x0D);
    PassStartGate();
    ref_ptr<WindowSampler> window(new WindowSampler());
    director->SetTextWindow(window.get());
    Script("+300 key enter down\n+50 key enter up\n+2000 key enter down\n+50 key enter up\n");
    const int32_t before = counter->GetTime();
    EXPECT_EQ(Request("win_hide"), KEST_SC_SEQ_CONTINUE);
    // Back only from the second press (2350 ms), then a second's fade in; a press seen during
    // the fade out would have ended the request after about 2000 ms.
    EXPECT_GE(counter->GetTime() - before, 3350);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetAlpha(), 255);
}

TEST_F(RequestTest, HotKeysPostTheFirstPressedRequest) {
    struct Binding {
        uint32_t action;
        uint32_t key;
    };
    // Keys stand for the bound actions here; the player binds its own.
    const Binding bindings[] = {{0x1000001b, 'A'}, {0x10000017, 'B'}, {0x10000018, 'C'},
                                {0x10000014, 'D'}, {0x10000019, 'E'}, {83, 'S'}};
    for (const Binding& b : bindings) input->AddKey(b.action, b.key);
    PassStartGate();
    struct Case {
        const char* keys;
        int32_t skipState, skipEnable;
        const char* posted;
        int32_t skipAfter;
    };
    const Case cases[] = {
        {"C B", 0, 1, "win_hide", 0},  // the skip key and win_hide in one frame: win_hide wins
        {"C", 0, 1, "skip_to_menu", 0},
        {"C", 0, 0, "", 0},
        {"A B", 0, 0, "system", 0},
        {"D", 0, 0, "history", 0},
        {"E", 0, 0, "autoplay", 0},
        {"S", 0, 0, "savetest", 0},
        {"D", 1, 1, "history", 0},  // a key stops the skip and still posts
        {"D", 1, 0, "history", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Setting("avg/skip_to_menu/state")->Set(c.skipState);
        Setting("avg/skip_to_menu/enable")->Set(c.skipEnable);
        player->pending.clear();
        // All keys go down in one frame ("+ms" counts from the line before).
        std::string downs, ups;
        for (const char* k = c.keys; *k != '\0'; ++k) {
            if (*k == ' ') continue;
            const std::string name(1, static_cast<char>(*k + 32));
            downs += "+0 key " + name + " down\n";
            ups += std::string(ups.empty() ? "+40" : "+0") + " key " + name + " up\n";
        }
        const std::string script = downs + ups;
        Script(script);
        Frames(5);
        EXPECT_EQ(player->pending, c.posted);
        EXPECT_EQ(Setting("avg/skip_to_menu/state")->Get(), c.skipAfter);
    }
    // Nothing posts while a handler runs.
    effectPlayer->processing = true;
    player->pending.clear();
    Script("+0 key d down\n+40 key d up\n");
    Frames(5);
    EXPECT_EQ(player->pending, "");
}

}  // namespace

namespace {

using namespace director_test;

// A director that registers the debug pair, as a game's director may.
class DebugDirector : public TestDirector {
public:
    HRESULT Init(IKScPlayer* player) override {
        KestScDirector::Init(player);
        for (const char* name : {"savetest", "loadtest"}) {
            auto handler = name[0] == 's' ? &KestScDirector::HandleSaveTest : &KestScDirector::HandleLoadTest;
            ref_ptr<KestScRequestHandler> callback(
                new KestClassCallBackProc_mr3<KestScDirector, KEST_SC_SEQ_RESULT, const char*, const char*, IKScPlayer*>(
                    this, handler));
            player->RegisterRequest(name, callback.get());
        }
        return 0;
    }
};

TEST_F(EffectTest, LoadTestEndsTheRunWithTheSavedStreamOnlyWhenTheFileOpens) {
    ref_ptr<DebugDirector> debug(new DebugDirector());
    debug->Init(player.get());
    auto load = [this]() { return player->handlers["loadtest"]->Invoke("loadtest", nullptr, player.get()); };
    EXPECT_EQ(load(), KEST_SC_SEQ_CONTINUE);
    EXPECT_FALSE(player->HasReturnStream());
    kest_test::WriteFile(dir / "savetest.dat", "saved");
    EXPECT_EQ(load(), KEST_SC_SEQ_END);
    EXPECT_TRUE(player->HasReturnStream());
    debug->Term();
}

TEST_F(EffectTest, SKeyWritesTheTestSaveAndAHistorySave) {
    // The real cipher module, as kesttool reads saves with it; the player started with a save
    // folder and a save point.
    kp::SetGameDir(KEST_GAME_BUILD_DIR);
    ASSERT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
    kp::SetGameDir(dir.str());
    player->settings->GetString("app/name")->Set("kest-test");
    player->settings->GetString("savestream/path")->Set("savestream");
    ASSERT_EQ(player->Initialize(player->settings.get(), false), S_OK);
    ASSERT_EQ(player->UpdateSavePoint(), S_OK);
    ref_ptr<DebugDirector> debug(new DebugDirector());
    debug->Init(player.get());
    input->AddKey(83, 'S');
    PassStartGate();
    Script("+0 key s down\n+40 key s up\n");
    Frames(5);
    ASSERT_EQ(player->pending, "savetest");
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_CONTINUE);
    debug->Term();

    kest_test::ToolRun run = kest_test::Kesttool(dir, "save info " + (dir / "savetest.dat").string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("app kest-test\ntitle SaveData\nchecksum ok\n"), std::string::npos) << run.out;
    std::vector<std::filesystem::path> saves;
    for (const auto& e : std::filesystem::directory_iterator(dir / "savestream")) saves.push_back(e.path());
    ASSERT_EQ(saves.size(), 1u);
    run = kest_test::Kesttool(dir, "save info " + saves[0].string());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\ntitle history\n"), std::string::npos) << run.out;
}

// A test save that cannot be written is said in the log with its cause, through the words the
// quick save and the slot screen use; before, it failed without a word.
TEST_F(EffectTest, ATestSaveThatCannotBeWrittenIsNamedWithItsCause) {
    kp::SetGameDir(KEST_GAME_BUILD_DIR);
    ASSERT_GE(KestGetInterfaceMng()->LoadModule("module/secure.dll"), 0);
    kp::SetGameDir(dir.str());
    player->settings->GetString("savestream/path")->Set("savestream");
    ASSERT_EQ(player->Initialize(player->settings.get(), false), S_OK);
    ASSERT_EQ(player->UpdateSavePoint(), S_OK);
    std::filesystem::create_directories(dir / "savetest.dat");
    ref_ptr<DebugDirector> debug(new DebugDirector());
    debug->Init(player.get());
    EXPECT_EQ(player->handlers["savetest"]->Invoke("savetest", nullptr, player.get()), KEST_SC_SEQ_CONTINUE);
    debug->Term();
    const std::string log = SystemLog();
    EXPECT_NE(log.find("save test: cannot write savetest.dat: a folder has its name"), std::string::npos) << log;
}

}  // namespace
