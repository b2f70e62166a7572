// The choice menu window on the game set-up: layout of the entries, their looks, the default
// focus, the open and close fades, deciding by click and confirm key, the lock while a
// request runs, and the entry's look with its stretched frames.
#include <vector>

#include "core/input.h"
#include "data/cdb.h"
#include "game/menu_window.h"
#include "scenario/sc_scenario.h"
#include "platform/headless.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_menu.h"

using namespace game_test;

namespace {

struct Item {
    int32_t id;
    const char* text;  // UTF-8
    int32_t show;
    int32_t isDefault = 0;
};

class MenuWindowTest : public GameWindowTest {
public:
    ref_ptr<IKCDBNode> MakeMenu(const std::vector<Item>& items) {
        ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
        int32_t n = 0;
        for (const Item& item : items) {
            menu->GetLongArray("menu_info/order")->SetAt(item.id, n++);
            const std::string path = "menu_item/" + std::to_string(item.id) + "/";
            menu->GetString((path + "text").c_str())->Set(Sjis(item.text).c_str());
            menu->GetLong((path + "show").c_str())->Set(item.show);
            menu->GetLong((path + "default").c_str())->Set(item.isDefault);
        }
        return menu;
    }
    // A window with the menu, under the stage at 110 as the page player adds it.
    ref_ptr<AVG_MenuWindow> Show(IKCDBNode* menu) {
        ref_ptr<AVG_MenuWindow> window(new AVG_MenuWindow(director.get()));
        window->SetMenu(menu);
        Root()->AddChild(window.get(), 110);
        KestRunFrame();
        return window;
    }
    void Open(AVG_MenuWindow* window) {
        window->SetState("open");
        while (window->IsBusy()) KestRunFrame();
        KestRunFrame();
    }
    static YornMenuParts* Look(const AVG_MenuWindow::Entry& entry) {
        return static_cast<YornMenuParts*>(entry.button->GetParts());
    }
    void Click(int32_t x, int32_t y) {
        // Script times count from the load.
        kp::headless::LoadScriptText("+20 move " + std::to_string(x) + " " + std::to_string(y) +
                                     "\n+20 button left down\n+20 button left up\n");
        RunScript();
    }
    static void RunScript() {
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        for (int i = 0; i < 3; ++i) KestRunFrame();
    }
};

TEST_F(MenuWindowTest, EntriesStackAroundTheCentreWithGaplessBadges) {
    const int32_t wide = kDemoMenuCellWidth;  // a label of at most 400 px keeps the cell's width
    const struct {
        std::vector<Item> items;
        std::vector<int32_t> ids;   // shown, in order
        std::vector<int32_t> tops;
    } cases[] = {
        {{{1, "一", 1}, {2, "二", 1}, {3, "三", 1}}, {1, 2, 3}, {150, 210, 270}},
        {{{5, "五", 1}, {2, "二", 2}}, {5, 2}, {180, 240}},
        {{{1, "一", 1}, {2, "二", 0}, {3, "三", 1}, {4, "四", 2}}, {1, 3, 4}, {150, 210, 270}},
    };
    for (const auto& c : cases) {
        ref_ptr<IKCDBNode> menu = MakeMenu(c.items);
        ref_ptr<AVG_MenuWindow> window = Show(menu.get());
        Open(window.get());
        const auto& entries = window->GetEntries();
        ASSERT_EQ(entries.size(), c.ids.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].id, c.ids[i]);
            const float* at = entries[i].button->GetPosition();
            EXPECT_EQ(static_cast<int32_t>(at[1]), c.tops[i]) << i;
            EXPECT_EQ(static_cast<int32_t>(at[0]), 400 - wide / 2) << i;
            EXPECT_TRUE(entries[i].button->IsVisible());
            // Badges run 1, 2, 3 in display order: "%parts" index + 1 of the badge picture.
            const RECT& badge = Look(entries[i])->GetBadge()->GetCellRects()[0];
            EXPECT_EQ(badge.left, static_cast<int32_t>(i + 1) * kDemoBadgeWidth) << i;
        }
        window->RemoveFromParent();
    }
}

TEST_F(MenuWindowTest, LooksFollowTheButtonAndADisabledEntryIsNeverChosen) {
    ref_ptr<IKCDBNode> menu = MakeMenu({{1, "一", 1}, {2, "二", 2}});
    ref_ptr<AVG_MenuWindow> window = Show(menu.get());
    Open(window.get());
    const auto& entries = window->GetEntries();
    EXPECT_EQ(Look(entries[0])->GetShownFrame(), 1);  // normal
    EXPECT_EQ(Look(entries[1])->GetShownFrame(), 4);  // disabled
    EXPECT_TRUE(Look(entries[1])->GetBadge()->HasState("disable"));
    // The disabled entry at y 240..288, then with the focus and the confirm key.
    Click(400, 260);
    EXPECT_FALSE(window->IsDecided());
    entries[1].button->SetFocus();
    kp::headless::LoadScriptText("+20 key return down\n+40 key return up\n");
    RunScript();
    EXPECT_FALSE(window->IsDecided());
    EXPECT_EQ(menu->FindLong("result/id"), nullptr);
    window->RemoveFromParent();
}

TEST_F(MenuWindowTest, AClickOrTheConfirmKeyDecidesTheItemNumber) {
    for (const bool byKey : {false, true}) {
        ref_ptr<IKCDBNode> menu = MakeMenu({{7, "七", 1}, {4, "四", 1, 1}});
        ref_ptr<AVG_MenuWindow> window = Show(menu.get());
        Open(window.get());
        // The "default" entry has the focus once it can take it.
        EXPECT_TRUE(window->GetEntries()[1].button->HasFocus());
        EXPECT_FALSE(window->GetEntries()[0].button->HasFocus());
        if (byKey) {
            kp::headless::LoadScriptText("+20 key return down\n+40 key return up\n");
            RunScript();
        } else {
            Click(400, 260);  // the second entry: 240..288
        }
        EXPECT_TRUE(window->IsDecided()) << byKey;
        ASSERT_NE(menu->FindLong("result/id"), nullptr);
        EXPECT_EQ(menu->FindLong("result/id")->Get(), 4) << "the item number, not the position";
        window->RemoveFromParent();
    }
    // Without a "default" nothing has the focus.
    ref_ptr<IKCDBNode> menu = MakeMenu({{1, "一", 1}, {2, "二", 1}});
    ref_ptr<AVG_MenuWindow> window = Show(menu.get());
    Open(window.get());
    for (const auto& entry : window->GetEntries()) EXPECT_FALSE(entry.button->HasFocus());
    window->RemoveFromParent();
}

TEST_F(MenuWindowTest, FadesInOver500AndOutOver1500Ms) {
    ref_ptr<IKCDBNode> menu = MakeMenu({{1, "一", 1}});
    ref_ptr<AVG_MenuWindow> window = Show(menu.get());
    KestBasicButton* button = window->GetEntries()[0].button.get();
    const struct {
        const char* state;
        int32_t t;
        int32_t alpha;
        bool visible;
        bool busy;
    } cases[] = {
        {"open", 0, 0, true, true},      {"open", 250, 191, true, true},  {"open", 500, 255, true, false},
        {"close", 750, 63, true, true},  {"close", 1500, 0, false, false}, {"close", 2000, 0, false, false},
    };
    for (const auto& c : cases) {
        window->SetState(c.state);
        window->UpdateState(c.t);
        EXPECT_EQ(button->GetAlpha(), c.alpha) << c.state << " " << c.t;
        EXPECT_EQ(button->IsVisible(), c.visible) << c.state << " " << c.t;
        EXPECT_EQ(window->IsBusy(), c.busy) << c.state << " " << c.t;
        // Input is locked while a state runs.
        EXPECT_EQ(button->IsInputLocked() != 0, c.busy) << c.state << " " << c.t;
        if (window->IsBusy()) window->UpdateState(100000);
    }
    window->RemoveFromParent();
}

// A player that says a posted request is running while the flag is set.
class RequestPlayer : public KestScenario {
public:
    bool IsProcessingRequest() override { return processing; }
    bool processing = false;
};

TEST_F(MenuWindowTest, ClicksDuringARequestDoNothingAndWorkAfterIt) {
    ref_ptr<RequestPlayer> busy(new RequestPlayer());
    ref_ptr<KestScDirector> own(new KestScDirector());
    own->Init(busy.get());
    ref_ptr<IKCDBNode> menu = MakeMenu({{1, "一", 1}});
    ref_ptr<AVG_MenuWindow> window(new AVG_MenuWindow(own.get()));
    window->SetMenu(menu.get());
    Root()->AddChild(window.get(), 110);
    Open(window.get());
    busy->processing = true;
    Click(400, 230);  // the only entry: 210..258
    EXPECT_FALSE(window->IsDecided());
    busy->processing = false;
    Click(402, 232);
    EXPECT_TRUE(window->IsDecided());
    window->RemoveFromParent();
    own->Term();
}

TEST_F(MenuWindowTest, AnEmptyOrderIsNeverDecidedAndPercentShowsAsWritten) {
    ref_ptr<IKCDBNode> empty = KestCreateCDBNode();
    empty->GetLongArray("menu_info/order");
    ref_ptr<AVG_MenuWindow> window = Show(empty.get());
    Open(window.get());
    Click(400, 240);
    EXPECT_TRUE(window->GetEntries().empty());
    EXPECT_FALSE(window->IsDecided());
    window->RemoveFromParent();

    ref_ptr<IKCDBNode> menu = MakeMenu({{1, "100%d%s%n", 1}});
    window = Show(menu.get());
    KestTextSprite* label = Look(window->GetEntries()[0])->GetLabel();
    std::string shown;
    for (const auto& ch : label->GetChars()) {
        if (ch.IsBase()) shown += static_cast<char>(ch.code);
    }
    EXPECT_EQ(shown, "100%d%s%n");
    window->RemoveFromParent();
}

TEST_F(MenuWindowTest, AWideLabelWidensEveryFrameAndTheCentringFollows) {
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "長";
    ref_ptr<IKCDBNode> menu = KestCreateCDBNode();
    menu->GetLongArray("menu_info/order")->SetAt(1, 0);
    menu->GetString("menu_item/1/text")->Set(Sjis(longText).c_str());
    menu->GetLong("menu_item/1/show")->Set(1);
    ref_ptr<AVG_MenuWindow> window = Show(menu.get());
    Open(window.get());
    const auto& entry = window->GetEntries()[0];
    YornMenuParts* look = Look(entry);
    const int32_t labelWidth = look->GetLabel()->GetSize()[0];
    ASSERT_GT(labelWidth, 400);
    ASSERT_EQ(look->GetFrames().size(), 5u);
    const int32_t expected = kDemoMenuCellWidth + labelWidth - (kDemoMenuText.right - kDemoMenuText.left);
    for (const auto& frame : look->GetFrames()) {
        ASSERT_NE(frame.get(), nullptr);
        EXPECT_EQ(frame->GetRect()->right - frame->GetRect()->left, expected);
    }
    EXPECT_EQ(entry.button->GetSize()[0], expected);
    EXPECT_EQ(static_cast<int32_t>(entry.button->GetPosition()[0]), 400 - expected / 2);
    window->RemoveFromParent();
}

TEST_F(MenuWindowTest, EntriesOfOneWidthShareFramesAndNumbersPastTheBadgesShowNone) {
    std::string longText;
    for (int i = 0; i < 40; ++i) longText += "長";
    std::vector<Item> items;
    for (int32_t id = 1; id <= 12; ++id) items.push_back({id, id == 3 ? longText.c_str() : "短い", 1});
    ref_ptr<IKCDBNode> menu = MakeMenu(items);
    ref_ptr<AVG_MenuWindow> window = Show(menu.get());
    Open(window.get());
    const auto& entries = window->GetEntries();
    ASSERT_EQ(entries.size(), 12u);
    const auto& first = Look(entries[0])->GetFrames();
    ASSERT_EQ(first.size(), 5u);
    for (size_t i = 0; i < entries.size(); ++i) {
        YornMenuParts* look = Look(entries[i]);
        const auto& frames = look->GetFrames();
        ASSERT_EQ(frames.size(), first.size()) << i;
        // The same width takes the same frame surfaces; the wide label has frames of its own.
        for (size_t cell = 0; cell < frames.size(); ++cell) {
            EXPECT_EQ(frames[cell].get() == first[cell].get(), i != 2) << i << " " << cell;
        }
        // The demo's badge picture holds the numbers 0 to 9: from the tenth entry on, no badge.
        if (i + 1 < 10) {
            ASSERT_NE(look->GetBadge(), nullptr) << i;
            EXPECT_EQ(look->GetBadge()->GetCellRects()[0].left, static_cast<int32_t>(i + 1) * kDemoBadgeWidth) << i;
        } else {
            EXPECT_EQ(look->GetBadge(), nullptr) << i;
        }
        EXPECT_FALSE(look->GetLabel()->GetChars().empty()) << i;
        // The first two lie above the screen (tops at -120 and -60): they are not under the
        // window and their looks are not walked.
        EXPECT_EQ(entries[i].live, i >= 2) << i;
        if (entries[i].live) {
            EXPECT_EQ(look->GetShownFrame(), 1) << i;
        }
    }
    window->RemoveFromParent();
}

// A column longer than the screen has only the entries the screen shows (and the focused one
// with those a key can reach from it) under the window. Drawn beside the same menu with every
// entry under it: the same frames, the same focus for every key, the same choice. Wide labels
// and a disabled entry below the screen make the keys skip entries; the default entry sits on
// the last row the screen shows.
TEST_F(MenuWindowTest, ALongMenuDrawsAndAnswersKeysAsWithEveryEntryUnderIt) {
    std::string wide;
    for (int i = 0; i < 30; ++i) wide += "長";
    std::vector<Item> items;
    // 40 entries: tops from -960 by 60; the screen shows entries 16 to 25.
    for (int32_t id = 1; id <= 40; ++id) {
        const bool isWide = id == 28 || id == 31 || id == 32 || id == 14;
        items.push_back({id, isWide ? wide.c_str() : "短い", id == 30 ? 2 : 1, id == 25 ? 1 : 0});
    }
    ref_ptr<IKCDBNode> menu = MakeMenu(items);
    const char* const keys[] = {"down", "down", "down", "down", "down", "down", "up", "up", "up", "up",
                                "up",   "up",   "up",   "up",   "up",   "up",   "up", "up", "down", "return"};
    struct Run {
        std::vector<std::vector<uint32_t>> frames;
        std::vector<int32_t> focus;  // the focused entry after each key, -1 none
        int32_t chosen = 0;
        size_t live = 0;  // entries under the window after opening
    };
    auto run = [&](bool everyEntry) {
        Run out;
        ref_ptr<AVG_MenuWindow> window(new AVG_MenuWindow(director.get()));
        window->KeepEveryEntry(everyEntry);
        window->SetMenu(menu.get());
        Root()->AddChild(window.get(), 110);
        KestRunFrame();
        Open(window.get());
        SettleInput();
        for (const auto& entry : window->GetEntries()) out.live += entry.live ? 1 : 0;
        auto record = [&] {
            std::vector<uint32_t> pixels;
            int32_t w = 0, h = 0;
            EXPECT_TRUE(kp::headless::LastFrame(pixels, w, h));
            out.frames.push_back(pixels);
            int32_t focus = -1;
            const auto& entries = window->GetEntries();
            for (size_t i = 0; i < entries.size(); ++i) {
                if (entries[i].button->HasFocus()) focus = static_cast<int32_t>(i);
            }
            out.focus.push_back(focus);
        };
        record();
        for (const char* key : keys) {
            kp::headless::LoadScriptText(std::string("+20 key ") + key + " down\n+40 key " + key + " up\n");
            RunScript();
            record();
        }
        if (IKCDBDataLong* chosen = menu->FindLong("result/id")) out.chosen = chosen->Get();
        menu->RemoveChild("result");
        window->RemoveFromParent();
        KestRunFrame();
        return out;
    };
    const Run every = run(true);
    const Run cut = run(false);
    EXPECT_EQ(every.live, 40u);
    EXPECT_LT(cut.live, 16u);
    EXPECT_EQ(cut.focus, every.focus);
    ASSERT_EQ(cut.frames.size(), every.frames.size());
    for (size_t i = 0; i < cut.frames.size(); ++i) EXPECT_TRUE(cut.frames[i] == every.frames[i]) << "after key " << i;
    EXPECT_EQ(cut.chosen, every.chosen);
    EXPECT_NE(every.chosen, 0);
}

}  // namespace
