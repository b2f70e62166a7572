// Configuration editing: the defaults, begin / reset / apply with the backup, the mouse-button
// assignment and the key tables of the input actions, the mouse hide delay, the frame
// intervals and the screen mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "scenario/sc_actions.h"
#include "services_fixture.h"

using namespace kest_scenario_test;

namespace {

using Config = ServicesTest;

// Writes the value into the player's global node only; the tests below see its effect once
// ApplyConfig runs. The key is relative to "config/", so "screen/mouse_hide" sets
// "config/screen/mouse_hide".
void SetConfig(KestScenario* player, const char* key, const char* value) {
    player->GetGlobalNode()->GetString((std::string("config/") + key).c_str())->Set(value);
}

// Picks the recorded calls that start with "display.SetMode", in order, then empties the whole
// record, calls of other kinds included. A second call right after it therefore returns an empty
// list.
std::vector<std::string> SetModeCalls() {
    std::vector<std::string> out;
    for (const std::string& call : app_test::Calls()) {
        if (call.rfind("display.SetMode", 0) == 0) out.push_back(call);
    }
    app_test::Calls().clear();
    return out;
}

TEST_F(Config, DefaultsAndReset) {
    IKCDBNode* config = player->GetGlobalNode()->FindNode("config");
    ASSERT_NE(config, nullptr);
    // The dump serves as the reference image of the untouched defaults, so it has to be taken
    // before BeginConfigEdit adds a node of its own.
    ref_ptr<KestMemStream> dump(new KestMemStream());
    config->Dump(dump.get(), 0);
    const std::string fresh = Contents(dump.get());
    EXPECT_EQ(TextAt(config, "screen/display"), "window");
    EXPECT_EQ(TextAt(config, "key_config/right_button"), "system_menu");
    EXPECT_EQ(TextAt(config, "system/max_save/autosave"), "20");
    EXPECT_EQ(LongAt(config, "volume/bgm"), -4);
    EXPECT_EQ(LongAt(config, "avg/autoplay_speed"), 0);
    size_t values = 0;
    // Counts the values of a node, then descends into each child. It is a std::function rather
    // than auto because the lambda has to call itself through its own name.
    std::function<void(IKCDBNode*)> count = [&](IKCDBNode* node) {
        values += ValueNames(node).size();
        KestCDBNodeEnum* position = node->BeginNodeEnum();
        while (IKCDBNode* child = node->NextNode(position)) count(child);
        node->EndEnum(position);
    };
    count(config);
    // The total guards the defaults not named above: one added or dropped changes the count even
    // when every single check still passes.
    EXPECT_EQ(values, 25u);

    player->BeginConfigEdit();  // adds "screen/screen"
    EXPECT_EQ(TextAt(config, "screen/screen"), "window");
    SetConfig(player.get(), "screen/text_speed", "fast");
    config->GetLong("volume/se")->Set(9);
    // The dump after the reset must equal the first one, so the reset has to undo both edits and
    // also drop the "screen/screen" node that the begin added.
    EXPECT_EQ(player->ResetConfig(), S_OK);
    // A new stream is needed, since the old one already holds the first dump and would give both
    // texts together.
    dump = new KestMemStream();
    config->Dump(dump.get(), 0);
    EXPECT_EQ(Contents(dump.get()), fresh);
}

TEST_F(Config, BeginRecordsTheScreenMode) {
    // In full screen 16 bits give "full16", while 24 and 32 both give "full32". In a window the
    // depth plays no part: 16 bits still give "window".
    struct Case {
        int32_t bits;
        bool full;
        const char* screen;
    } cases[] = {{16, true, "full16"}, {32, true, "full32"}, {24, true, "full32"}, {16, false, "window"}};
    for (const Case& c : cases) {
        display->SetCurrentMode(800, 600, c.bits, c.full);
        player->BeginConfigEdit();
        EXPECT_EQ(TextAt(player->GetGlobalNode(), "config/screen/screen"), c.screen) << c.bits << c.full;
    }
}

TEST_F(Config, CancelRestoresAndAcceptSaves) {
    const std::filesystem::path file = dir / "save/data0000.sav";
    // The file must be gone at the start, so that its absence after the cancel and its presence
    // after the accept can only come from the two ApplyConfig calls.
    std::filesystem::remove(file);
    player->BeginConfigEdit();
    player->GetGlobalNode()->GetLong("config/volume/bgm")->Set(-20);
    // True cancels: the value goes from -20 back to the -4 held when the edit began, and no save
    // file is written.
    ASSERT_EQ(player->ApplyConfig(true), S_OK);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "config/volume/bgm"), -4);
    EXPECT_FALSE(std::filesystem::exists(file));

    player->BeginConfigEdit();
    player->GetGlobalNode()->GetLong("config/volume/bgm")->Set(-20);
    // False accepts: -20 stays, the save file is written and the backup is used up, which is why
    // the later cancel leaves -30 in place.
    ASSERT_EQ(player->ApplyConfig(false), S_OK);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "config/volume/bgm"), -20);
    ASSERT_TRUE(std::filesystem::exists(file));
    // Without a backup a cancel changes nothing.
    player->GetGlobalNode()->GetLong("config/volume/bgm")->Set(-30);
    player->ApplyConfig(true);
    EXPECT_EQ(LongAt(player->GetGlobalNode(), "config/volume/bgm"), -30);
}

TEST_F(Config, InputActionsAndMouseButtons) {
    using Keys = std::map<uint32_t, std::vector<int32_t>>;
    // The keys bound whatever the mouse buttons are set to. The lists are compared as vectors, so
    // their order counts, and one key may serve several actions, as 27 and 107 do.
    const Keys base = {
        {KEST_SC_ACTION_NEXT, {13, 1}},          {KEST_SC_ACTION_SKIP, {16}},
        {KEST_SC_ACTION_MESSAGE_SKIP, {17, 96}}, {KEST_SC_ACTION_HISTORY, {34, 33, 136, 137}},
        {KEST_SC_ACTION_HISTORY_UP, {33, 136}},  {KEST_SC_ACTION_HISTORY_DOWN, {34, 137}},
        {KEST_SC_ACTION_WIN_HIDE, {32, 107}},    {KEST_SC_ACTION_SKIP_TO_MENU, {9}},
        {KEST_SC_ACTION_AUTOPLAY, {80}},         {KEST_SC_ACTION_SYSTEM, {27, 109, 107}},
        {KEST_SC_ACTION_CANCEL, {27, 2}},
    };
    // Names are matched by exact case: "System_menu" adds no key, while "system_menu" binds 2 to
    // KEST_SC_ACTION_RCSYS.
    struct Case {
        const char* right;
        const char* middle;
        Keys added;  // the buttons on top of the base keys
    } cases[] = {
        {"system_menu", "autoplay", {{KEST_SC_ACTION_RCSYS, {2}}, {KEST_SC_ACTION_AUTOPLAY, {4}}}},
        {"window_hide", "mute_switch", {{KEST_SC_ACTION_WIN_HIDE, {2}}, {KEST_SC_ACTION_MUTE, {4}}}},
        {"message_skip", "skip_to_menu", {{KEST_SC_ACTION_MESSAGE_SKIP, {2}}, {KEST_SC_ACTION_SKIP_TO_MENU, {4}}}},
        {"System_menu", "", {}},
    };
    // The exact sequence of action ids expected in input->removed after each apply; a changed
    // order fails as much as a missing id.
    const std::vector<uint32_t> order = {0x10000011, 0x10000010, 0x10000020, 0x10000014, 0x10000015,
                                         0x10000016, 0x10000018, 0x10000019, 0x10000013, 0x10000012,
                                         0x10000017, 0x1000001a, 0x1000001b};
    for (const Case& c : cases) {
        SetConfig(player.get(), "key_config/right_button", c.right);
        SetConfig(player.get(), "key_config/middle_button", c.middle);
        for (int pass = 0; pass < 2; ++pass) {  // applying twice binds the same keys
            // Only this list is cleared between passes. The bound keys are left alone, so an apply
            // that added keys without dropping the old ones would show them doubled in the second
            // pass.
            input->removed.clear();
            player->ApplyConfig(false);
            EXPECT_EQ(input->removed, order);
            Keys expected = base;
            for (const auto& [action, keys] : c.added) {
                // Button keys follow the base keys: "autoplay" on the middle button turns {80}
                // into {80, 4}. An action missing from the base, such as KEST_SC_ACTION_MUTE, gets
                // a new list here.
                for (int32_t key : keys) expected[action].push_back(key);
            }
            EXPECT_EQ(input->keys, expected) << c.right << " " << c.middle << " pass " << pass;
        }
    }
    // Repeat is expected for three actions only. at() throws for an id without an entry, so an
    // action whose repeat flag was never set fails too.
    for (uint32_t action : order) {
        const bool repeats = action == KEST_SC_ACTION_NEXT || action == KEST_SC_ACTION_HISTORY_UP ||
                             action == KEST_SC_ACTION_HISTORY_DOWN;
        EXPECT_EQ(input->repeat.at(action), repeats) << std::hex << action;
    }
}

TEST_F(Config, MouseHideAndFrameIntervals) {
    ref_ptr<KestApp> frame(new KestApp());
    // The frame intervals are written to the current application, so a KestApp whose fields can be
    // read stands in for the fixture's until the end of the test.
    KestRegisterCurrentApp(frame.get());
    struct Case {
        const char* value;
        int32_t hide;  // -1: unchanged
    } hides[] = {{"2sec", 2000}, {"5sec", 5000}, {"10sec", 10000}, {"disable", 0}, {"3sec", -1}};
    for (const Case& c : hides) {
        // Reset for each row, so that the unknown "3sec" must leave -1 and cannot pass on the
        // delay of the row before. "disable" is a known value and sets 0.
        mouse->hideDelay = -1;
        SetConfig(player.get(), "screen/mouse_hide", c.value);
        player->ApplyConfig(false);
        EXPECT_EQ(mouse->hideDelay, c.hide) << c.value;
    }
    // Expected intervals of the active and inactive application; they shrink as the share grows,
    // from 50 and 100 at "-2" to 0 and 0 at "max". The -7 of the last row is the preset value,
    // left untouched by an unknown share.
    struct Share {
        const char* value;
        int32_t active;
        int32_t inactive;
    } shares[] = {{"-2", 50, 100}, {"-1", 15, 50}, {"0", 5, 20}, {"1", 5, 10}, {"2", 0, 5}, {"max", 0, 0}, {"3", -7, -7}};
    for (const Share& s : shares) {
        frame->activeFrameInterval = -7;
        frame->inactiveFrameInterval = -7;
        SetConfig(player.get(), "system/cpu_share", s.value);
        player->ApplyConfig(false);
        EXPECT_EQ(frame->activeFrameInterval, s.active) << s.value;
        EXPECT_EQ(frame->inactiveFrameInterval, s.inactive) << s.value;
    }
    // Puts the fixture's application back before the local one goes out of scope.
    KestRegisterCurrentApp(app.get());
}

TEST_F(Config, ScreenModeAndTheDirectorsNotice) {
    // A switch is expected only when the mode differs from the wanted one. 24 bits already count
    // as "full32", but a 16-bit window still has to switch for "full16". Leaving full screen
    // passes a depth of 0, and the unknown name "full" does nothing.
    struct Case {
        const char* screen;
        int32_t bits;
        bool full;
        std::vector<std::string> calls;
    } cases[] = {
        {"full32", 24, true, {}},
        {"full32", 32, true, {}},
        {"full32", 16, true, {"display.SetMode(800,600,32,full)"}},
        {"full16", 32, true, {"display.SetMode(800,600,16,full)"}},
        {"full16", 16, false, {"display.SetMode(800,600,16,full)"}},
        {"full16", 16, true, {}},
        {"window", 32, true, {"display.SetMode(800,600,0,window)"}},
        {"window", 32, false, {}},
        {"full", 32, false, {}},
    };
    for (const Case& c : cases) {
        display->SetCurrentMode(800, 600, c.bits, c.full);
        SetConfig(player.get(), "screen/screen", c.screen);
        // Drops what was recorded before the apply, so that only its own mode changes are
        // compared.
        app_test::Calls().clear();
        player->ApplyConfig(false);
        EXPECT_EQ(SetModeCalls(), c.calls) << c.screen << " " << c.bits << " " << c.full;
    }

    // The director hears of the applied configuration once, while it is held.
    ASSERT_EQ(Append("%line%,%seq%\n1,@start\n2,$apply\n", "main"), S_OK);
    // Applies from inside a script command. No edit was begun in this test, so the notice is
    // expected even from a cancel that has nothing to restore.
    director->onCommand = [&](const std::string&) {
        player->ApplyConfig(true);
        return 0;
    };
    const std::vector<std::string> lines = RunFrom("start");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "config-applied"), 1) << ::testing::PrintToString(lines);
}

}  // namespace
