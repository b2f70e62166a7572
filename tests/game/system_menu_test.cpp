// The system menu on the game set-up: its items (fewer during a replay), each item's action
// (posted requests, the settings program, the close message of the main window), and its
// placement at the toolbar and at the pointer. The menu is driven by scripted input; where
// it stood is read from the interface's event lines and a probe of the root's menus.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/app.h"
#include "game/common_menu.h"
#include "game/system_menu.h"
#include "game/ui_events.h"
#include "platform/dialog.h"
#include "platform/headless.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"

namespace {

using game_test::GameDir;
using game_test::GameWindowTest;

// Records the size of the root's popup menus, frame by frame.
class MenuProbe : public KestJob {
public:
    void OnFrame() override {
        KestRootJob* root = GetRoot();
        if (root == nullptr) return;
        KestJobEnumHandle h = root->BeginEnum();
        for (KestJob* j = root->NextEnum(h); j != nullptr; j = root->NextEnum(h)) {
            if (auto* m = dynamic_cast<AvgCommonMenu*>(j)) {
                w = m->GetSize()[0];
                h_ = m->GetSize()[1];
            }
        }
        root->EndEnum(h);
    }
    int32_t w = 0, h_ = 0;
};

const std::vector<int32_t> kIds{0, 1, 2, 8, 3, 4, 5, 6, 7, 99};
const std::string kEscape = "+300 key escape down\n+40 key escape up\n";

class SystemMenuTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        BindLabelFonts();
        AvgSetUiEventSink([this](const std::string& line) { events.push_back(line); });
        probe = ref_ptr<MenuProbe>(new MenuProbe());
        Root()->AddChild(probe.get(), 1000000);
        Script("+300 move 5 5\n");  // keys are read from 200 ms on; the pointer is over the window
    }
    void TearDown() override {
        AvgSetUiEventSink(nullptr);
        probe->RemoveFromParent();
        try {
            KestRunFrame();
        } catch (const KestAppQuitException&) {
            // the quit of the close test leaves every frame
        }
        probe.release();
        GameWindowTest::TearDown();
    }
    static void Script(const std::string& text) {
        kp::headless::LoadScriptText(text);
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        KestRunFrame();
    }
    // Runs the menu at the pointer with the script, then the rest of the script.
    void AtMouse(const std::string& script) {
        events.clear();
        player->ClearPendingRequest();
        kp::headless::LoadScriptText(script);
        AvgOpenSystemMenuAtMouse();
        Script("");
    }
    // A click on item n of a menu at (5, 5): each item is 30 high below the small frame's
    // 8-pixel margin.
    static std::string ClickItem(size_t n) {
        const int32_t y = 5 + 8 + 30 * static_cast<int32_t>(n) + 15;
        return "+300 move 40 " + std::to_string(y) + "\n+20 move 41 " + std::to_string(y) +
               "\n+20 button left down\n+20 button left up\n";
    }
    static std::string Ids(const std::vector<int32_t>& ids) {
        std::string out;
        for (int32_t id : ids) out += " " + std::to_string(id);
        return out;
    }

    std::vector<std::string> events;
    ref_ptr<MenuProbe> probe;
};

TEST_F(SystemMenuTest, TenItemsOrEightDuringAReplay) {
    AtMouse(kEscape);
    EXPECT_EQ(events, std::vector<std::string>{"menu system" + Ids(kIds) + " at 5,5 -> cancel"});
    player->SetVariable("%memory%", 1);
    AtMouse(kEscape);
    EXPECT_EQ(events, std::vector<std::string>{"menu system" + Ids({0, 1, 2, 8, 3, 4, 5, 99}) + " at 5,5 -> cancel"});
    player->SetVariable("%memory%", 0);
}

TEST_F(SystemMenuTest, ChosenItemsPostTheirRequests) {
    const struct {
        int32_t id;
        const char* request;  // null: nothing posted
    } cases[] = {{0, "return"}, {1, "config"}, {2, "volume"}, {3, "win_hide"}, {4, "skip_to_menu"},
                 {6, "save"},   {7, "load"},   {99, nullptr}};
    for (const auto& c : cases) {
        const size_t n = static_cast<size_t>(std::find(kIds.begin(), kIds.end(), c.id) - kIds.begin());
        AtMouse(ClickItem(n));
        ASSERT_EQ(events.size(), 1u) << c.id;
        EXPECT_NE(events[0].find("-> " + std::to_string(c.id)), std::string::npos) << events[0];
        const char* pending = player->GetPendingRequest();
        EXPECT_EQ(std::string(pending != nullptr ? pending : ""), std::string(c.request != nullptr ? c.request : "")) << c.id;
        player->ClearPendingRequest();
        Script("+20 move 5 5\n+20 move 6 5\n+20 move 5 5\n");
    }
}

TEST_F(SystemMenuTest, MinigameSettingsStartsTheProgramOfTheGameFolder) {
    const size_t n = 3;  // id 8
    // None there: nothing happens.
    AtMouse(ClickItem(n));
    EXPECT_NE(events[0].find("-> 8"), std::string::npos);
    const std::filesystem::path program = GameDir(dir) / "config.exe";
    kest_test::WriteFile(program, "#!/bin/sh\ntouch started\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    Script("+20 move 5 5\n+20 move 6 5\n+20 move 5 5\n");
    AtMouse(ClickItem(n));
    const std::filesystem::path marker = GameDir(dir) / "started";
    // The program runs on its own: it is waited for as long as a loaded machine may take to
    // start a shell, not for a fixed short time.
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!std::filesystem::exists(marker) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(std::filesystem::exists(marker));
}

TEST_F(SystemMenuTest, QuitAsksThroughTheWindowAndCancelGoesOn) {
    const size_t n = 6;  // id 5
    kp::headless::ClearMessageBoxes();
    kp::headless::QueueAnswer(kp::IDCANCEL);
    AtMouse(ClickItem(n));
    ASSERT_EQ(kp::headless::MessageBoxes().size(), 1u);
    EXPECT_EQ(kp::headless::MessageBoxes()[0].text, kp::Lit("終了してもよろしいですか？"));
    for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(KestRunFrame());
    // OK: the quit leaves at the next frame.
    Script("+20 move 5 5\n+20 move 6 5\n+20 move 5 5\n");
    kp::headless::QueueAnswer(kp::IDOK);
    bool quit = false;
    try {
        AtMouse(ClickItem(n));
        for (int i = 0; i < 3; ++i) KestRunFrame();
    } catch (const KestAppQuitException&) {
        quit = true;
    }
    EXPECT_TRUE(quit);
    EXPECT_EQ(kp::headless::MessageBoxes().size(), 2u);
}

TEST_F(SystemMenuTest, PlacedAgainstTheBarOrAtThePointer) {
    IKCDBDataString* where = player->GetGlobalNode()->GetString("/config/screen/toolbar_position");
    const struct {
        const char* position;
        bool top;
    } cases[] = {{"bottom", false}, {"top", true}, {"up", true}, {"x", false}};
    for (const auto& c : cases) {
        where->Set(c.position);
        events.clear();
        kp::headless::LoadScriptText(kEscape);
        AvgOpenSystemMenuAtBar();
        Script("");
        ASSERT_EQ(events.size(), 1u);
        // The demo's bars: 0, 536 - 600 at the bottom, 0, 0 - 64 at the top.
        const std::string at = c.top ? "at 0,64 " : "at 0," + std::to_string(536 - probe->h_) + " ";
        EXPECT_NE(events[0].find(at), std::string::npos) << c.position << ": " << events[0];
    }
    // At the pointer: pushed back to end at 800 x 600; near the top-left not moved.
    Script("+20 move 790 590\n");
    AtMouse(kEscape);
    EXPECT_NE(events[0].find("at " + std::to_string(800 - probe->w) + "," + std::to_string(600 - probe->h_) + " "),
              std::string::npos)
        << events[0];
}

}  // namespace
