// The choice menu on the real director with the plain menu window: the automatic save, the
// window at order 110 under the root sprite only while the menu runs, "open" and "close" run
// to their end, decisions by answer, click and keys, a disabled entry, requests that end the
// run, a menu without offered entries, the quit exception, and no menu window at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/app.h"
#include "tests/director/screen_fixture.h"
#include "tools/common/plain_menu_window.h"

namespace {

using namespace director_test;

// Calls RunChoiceMenu directly on a menu node built by hand, and judges it by the returned result,
// the "result/id" left in that node, and the window's parent, state and alpha. SetUp swaps in a
// player that records save titles instead of writing files, starts the director, then attaches the
// window and fills in three entries. While a menu runs, app->onFrame is the tests' way in: they
// use it to sample the window, post "quit" or throw.
class MenuPlayer : public TestPlayer {
public:
    HRESULT SaveToFolder(const char* title) override {
        saves.push_back(title);
        return 0;
    }
    std::vector<std::string> saves;
};

class ChoiceMenuTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (HasFatalFailure()) return;
        // player owns the object and menuPlayer is a plain alias for reading saves. The swap has
        // to precede StartWithWindow, which hands the player to the director.
        player = ref_ptr<TestPlayer>(menuPlayer = new MenuPlayer());
        PassStartGate();
        StartWithWindow();
        menuWindow = ref_ptr<PlainMenuWindow>(new PlainMenuWindow());
        director->SetMenuWindow(menuWindow.get());
        menu = KestCreateCDBNode();
        // Entries 1 and 2 can be chosen, and entry 3 (value 2) is shown but disabled. The order
        // array counts from 0, so id 1 goes to slot 0.
        const int32_t shows[3] = {1, 1, 2};
        for (int32_t id = 1; id <= 3; ++id) {
            menu->GetLongArray("menu_info/order")->SetAt(id, id - 1);
            const std::string item = "menu_item/" + std::to_string(id) + "/";
            menu->GetLong((item + "show").c_str())->Set(shows[id - 1]);
            menu->GetString((item + "text").c_str())->Set(("item " + std::to_string(id)).c_str());
        }
        // The automatic save case with a last load line of 12 relies on this value.
        player->page->GetLong("/exec_ptr/lineno")->Set(12);
    }
    // The window is detached from the director before it is released, and both happen before the
    // base class stops the director.
    void TearDown() override {
        director->SetMenuWindow(nullptr);
        menuWindow.release();
        ScreenTest::TearDown();
    }
    // Posts "quit" at the given frame of the run (counted from now).
    void QuitAt(int32_t frame) {
        // frames counts from the start of the test, so the target is absolute: with 10 frames
        // already run, QuitAt(50) posts at frame 60. This replaces any earlier onFrame.
        const int32_t at = app->frames + frame;
        app->onFrame = [this, at](int32_t n) {
            if (n == at) player->PostRequest("quit", nullptr);
        };
    }
    int32_t Chosen() { return menu->GetLong("result/id")->Get(); }

    MenuPlayer* menuPlayer = nullptr;
    ref_ptr<PlainMenuWindow> menuWindow;
    ref_ptr<IKCDBNode> menu;
};

TEST_F(ChoiceMenuTest, AutomaticSaveOnlyOnAFirstVisitOutsideReplays) {
    const struct {
        int32_t lastLoad;
        int32_t memory;
        size_t saves;
    } cases[] = {{0, 0, 1}, {12, 0, 0}, {0, 1, 0}};
    for (const auto& c : cases) {
        // One player serves all cases, so the list is emptied to count a single run.
        menuPlayer->saves.clear();
        player->local->GetLong("/autosave/lastload_lineno")->Set(c.lastLoad);
        player->settings->GetLong("avg/memory/ismemory")->Set(c.memory);
        menuWindow->SetAnswers({1});
        EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_CONTINUE);
        EXPECT_EQ(menuPlayer->saves.size(), c.saves) << c.lastLoad << " " << c.memory;
        if (c.saves == 1) {
            EXPECT_EQ(menuPlayer->saves[0], "autosave");
        }
    }
}

TEST_F(ChoiceMenuTest, WindowIsOnTheStageOnlyWhileTheMenuRuns) {
    std::vector<std::string> seen;
    KestSprite* stage = director->GetRootSprite();
    app->onFrame = [&](int32_t) {
        const std::string where = menuWindow->GetParent() == stage ? "110:" + std::to_string(menuWindow->GetOrder())
                                                                    : "off";
        const std::string state = menuWindow->GetState();
        // Only changes are recorded, so a state that lasts many frames gives one entry. The number
        // after the colon is the window's real order; the text after the space is empty between
        // states.
        if (seen.empty() || seen.back() != where + " " + state) seen.push_back(where + " " + state);
    };
    menuWindow->SetAnswers({2});
    EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(Chosen(), 2);
    // "open" and "close" each run to their end; the answer comes one frame after "open".
    EXPECT_EQ(seen, (std::vector<std::string>{"110:110 open", "110:110 ", "110:110 close", "110:110 "}));
    EXPECT_EQ(menuWindow->GetAlpha(), 0);
    Frame();
    EXPECT_FALSE(menuWindow->HasParent());
}

TEST_F(ChoiceMenuTest, DecisionsByClickAndKeys) {
    const struct {
        const char* script;
        KEST_SC_SEQ_RESULT result;
        int32_t chosen;  // -1: none
    } cases[] = {
        {"+400 move 400 220\n+20 button left down\n+50 button left up\n", KEST_SC_SEQ_CONTINUE, 2},
        {"+400 move 400 270\n+20 button left down\n+50 button left up\n", KEST_SC_SEQ_END, -1},  // shown disabled
        {"+400 key down down\n+50 key down up\n+50 key return down\n+50 key return up\n", KEST_SC_SEQ_CONTINUE, 1},
    };
    for (const auto& c : cases) {
        // The node is shared by the cases. Without this, the 2 chosen in the first case would look
        // like a decision in the disabled one.
        menu->DeleteData("result/id");
        Script("+0 move 790 590\n" + std::string(c.script));
        // Ends the run that a click on the disabled entry leaves undecided. The other cases must
        // decide before this, within 80 frames or 1280 ms of virtual time.
        QuitAt(80);
        EXPECT_EQ(director->RunChoiceMenu(menu.get()), c.result) << c.script;
        // FindLong is used rather than Chosen() so that a missing result can be told apart and
        // mapped to -1.
        IKCDBDataLong* chosen = menu->FindLong("result/id");
        EXPECT_EQ(chosen != nullptr ? chosen->Get() : -1, c.chosen) << c.script;
        EXPECT_EQ(menuWindow->GetAlpha(), 0) << "closed";
        Frame();
    }
}

TEST_F(ChoiceMenuTest, WithoutOfferedEntriesTheMenuWaitsForARequest) {
    for (int32_t id = 1; id <= 3; ++id) menu->GetLong(("menu_item/" + std::to_string(id) + "/show").c_str())->Set(0);
    const int32_t before = app->frames;
    QuitAt(50);
    EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_END);
    // At least 50 frames passed, so the menu waited for the request instead of returning at once.
    EXPECT_GE(app->frames - before, 50);
    EXPECT_EQ(menuWindow->GetEntryCount(), 0);
    EXPECT_EQ(menuWindow->GetAlpha(), 0);  // "close" still played
}

TEST_F(ChoiceMenuTest, QuitExceptionRemovesTheWindow) {
    const int32_t at = app->frames + 20;
    // The throw happens inside the application's Step, before that frame's pass, and has to travel
    // out through RunChoiceMenu.
    app->onFrame = [at](int32_t n) {
        if (n == at) throw KestAppQuitException();
    };
    EXPECT_THROW(director->RunChoiceMenu(menu.get()), KestAppQuitException);
    app->onFrame = nullptr;
    Frame();
    EXPECT_FALSE(menuWindow->HasParent());
}

TEST_F(ChoiceMenuTest, WithoutAMenuWindowTheRunEnds) {
    director->SetMenuWindow(nullptr);
    const int32_t before = app->frames;
    EXPECT_EQ(director->RunChoiceMenu(menu.get()), KEST_SC_SEQ_END);
    EXPECT_EQ(app->frames, before);
    // The save is still made although the run ends without a single frame.
    EXPECT_EQ(menuPlayer->saves.size(), 1u);
    EXPECT_EQ(LogLines().size(), 1u);
}

}  // namespace
