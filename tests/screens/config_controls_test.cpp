// The configuration page's rows on the demo game set-up: option lists and sliders following
// and writing their settings in the player's global node, the slider's fill and sample
// requests, and the option list's text button with its state looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/cdb.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "game/pattern_button.h"
#include "game/common_menu.h"
#include "screens/cfg_parts.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_config.h"

using namespace game_test;

namespace {

// Each test hangs its rows on one 800 by 600 page sprite and binds them to keys in the player's
// global node. A test writes a key or loads scripted input, lets frames run, then compares the
// row's state with what the node now stores. Rows react during a frame, so a check made straight
// after a write, with no frame between, would still see the old state.
class ConfigControlsTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would go on with a player that may not exist.
        if (HasFatalFailure()) return;
        global = player->GetGlobalNode();
        page = KestCreateSpriteBg();
        page->SetSize(800, 600);
        Root()->AddChild(page.get(), 1000);
    }
    void TearDown() override {
        // The page leaves the tree before the base fixture's tear-down starts.
        page->RemoveFromParent();
        page.release();
        GameWindowTest::TearDown();
    }
    std::string Text(const char* key) {
        IKCDBDataString* s = global->FindString(key);
        return s != nullptr && s->Get() != nullptr ? s->Get() : "<none>";
    }
    void Drain() {
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        // One more frame after the last script line, so that the rows can react to that input
        // before the test looks at them.
        KestRunFrame();
    }

    IKCDBNode* global = nullptr;
    ref_ptr<KestSpriteBg> page;
};

// The row is polled through a series of writes. "high" selects option 0 and makes build 1,
// "normal" selects option 1 and makes build 2, and the repeated "normal" and the unknown "zzz"
// both leave the count at 2. Going back to "high" makes build 3, since the last button built was
// for "normal".
TEST_F(ConfigControlsTest, OptionListFollowsItsKeyAndRebuildsOnlyOnChange) {
    const char* key = "/config/screen/text_speed";
    // Must be stored before SetKey, which remembers the value it finds; WriteValue further down
    // puts this "high" back.
    global->GetString(key)->Set("high");
    ref_ptr<AvgCfgList> list(new AvgCfgList());
    list->SetSize(240, 32);
    list->SetKey(key);
    list->AddOption("fast", "high", false);
    list->AddOption("normal", "normal", true);
    page->AddChild(list.get(), 0);
    const struct {
        const char* write;  // null: nothing written before the frame
        int32_t current;
        int32_t builds;
        bool button;
    } cases[] = {
        {nullptr, 0, 1, true},   {"normal", 1, 2, true}, {"normal", 1, 2, true},  // the same value again: no rebuild
        {"zzz", -1, 2, true},                                                     // unknown: the previous button stays
        {"high", 0, 3, true},    {nullptr, 0, 3, true},
    };
    // Values repeat in the table, so failures are labelled by step number rather than by the value
    // written.
    int step = 0;
    for (const auto& c : cases) {
        if (c.write != nullptr) global->GetString(key)->Set(c.write);
        KestRunFrame();
        EXPECT_EQ(list->GetCurrent(), c.current) << step;
        EXPECT_EQ(list->GetTextButtonBuilds(), c.builds) << step;
        EXPECT_EQ(list->GetTextButton() != nullptr, c.button) << step;
        ++step;
    }
    // The text button is the row's size and is the button's face.
    ASSERT_NE(list->GetTextButton(), nullptr);
    EXPECT_EQ(list->GetTextButton()->GetSize()[0], 240);
    EXPECT_EQ(list->GetButton()->GetParts(), list->GetTextButton());
    EXPECT_EQ(list->GetButton()->GetSize()[1], 32);

    // WriteDefault stores the value of the option added with true, here "normal". WriteValue then
    // goes back to the value from SetKey, whatever has been written since.
    list->WriteDefault();
    EXPECT_EQ(Text(key), "normal");
    list->WriteValue();
    EXPECT_EQ(Text(key), "high") << "the value bound at SetKey";
    EXPECT_FALSE(list->IsBusy());

    // A value matching no option from the start shows no text button at all.
    global->GetString("/config/screen/screen_effect")->Set("fastest");
    // Unlike the "zzz" step above, this row has never matched an option, so there is no earlier
    // button to keep.
    ref_ptr<AvgCfgList> other(new AvgCfgList());
    other->SetSize(240, 32);
    other->SetKey("/config/screen/screen_effect");
    other->AddOption("fast", "high", false);
    page->AddChild(other.get(), 0);
    KestRunFrame();
    EXPECT_EQ(other->GetTextButton(), nullptr);
    EXPECT_EQ(other->GetDefault(), 0) << "no option marked: the first";
    other->WriteDefault();
    // The stored text is the option's second argument, "high", and not its label "fast".
    EXPECT_EQ(Text("/config/screen/screen_effect"), "high");
    KestRunFrame();
    EXPECT_NE(other->GetTextButton(), nullptr) << "a reset shows on the next frame";
}

// Each case opens the popup with a click, checks where it sits, then ends it by keyboard. From
// "5sec", one step down and Return store "10sec"; Escape leaves "5sec" in place.
TEST_F(ConfigControlsTest, PopupOpensBelowOrRaisedAndOnlyAChoiceWrites) {
    const char* key = "/config/screen/mouse_hide";
    const struct {
        int32_t rowY;
        bool raised;
        const char* keys;  // after the popup has opened
        const char* stored;
    } cases[] = {
        {100, false, "+300 key down down\n+80 key down up\n+80 key return down\n+80 key return up\n", "10sec"},
        {560, true, "+300 key escape down\n+80 key escape up\n", "5sec"},  // cancelled: nothing written
    };
    for (const auto& c : cases) {
        global->GetString(key)->Set("5sec");
        ref_ptr<AvgCfgList> list(new AvgCfgList());
        list->SetSize(240, 32);
        list->SetKey(key);
        // Label and value are the same string here, and the list order matters: "10sec" directly
        // follows "5sec", so a single down key reaches it.
        for (const char* v : {"2sec", "5sec", "10sec", "disable"}) list->AddOption(v, v, false);
        list->SetPosition(100, c.rowY, 0);
        page->AddChild(list.get(), 0);
        KestRunFrame();
        // Baseline taken after the first frame has built the button for "5sec", so later
        // differences come from the popup alone.
        const int32_t builds = list->GetTextButtonBuilds();
        // The middle of the row: 100 + 240 / 2 = 220 across and half of the 32 pixel height down,
        // which gives y 116 for the first case and 576 for the second.
        const std::string x = std::to_string(220), y = std::to_string(c.rowY + 16);
        kp::headless::LoadScriptText("+300 move " + x + " " + y + "\n+40 move 221 " + y + "\n+40 button left down\n+80 button left up\n");
        Drain();
        // The popup takes some frames to open. The limit of 20 turns a popup that never opens into
        // a failed assertion instead of an endless loop.
        for (int i = 0; i < 20 && list->GetPopupState() != AvgCfgList::kOpen; ++i) KestRunFrame();
        ASSERT_EQ(list->GetPopupState(), AvgCfgList::kOpen);
        EXPECT_TRUE(list->IsBusy());
        AvgCommonMenu* menu = list->GetPopup();
        ASSERT_NE(menu, nullptr);
        const int32_t mw = menu->GetSize()[0], mh = menu->GetSize()[1];
        // Menu positions are relative to the row, so 240 - mw lines up the right edges of menu and
        // row.
        EXPECT_EQ(static_cast<int32_t>(menu->GetPosition()[0]), 240 - mw);
        // How far a menu placed directly below the row would pass the page's bottom at 600. For
        // the row at 560 that is 592 + mh - 600 = mh - 8, so the menu moves up by that much and
        // ends exactly at the bottom edge.
        const int32_t over = std::max(0, c.rowY + 32 + mh - 600);
        EXPECT_EQ(static_cast<int32_t>(menu->GetPosition()[1]), 32 - over);
        EXPECT_EQ(over > 0, c.raised);
        kp::headless::LoadScriptText(c.keys);
        Drain();
        // Gives the popup time to close after the last key before the idle state is checked.
        for (int i = 0; i < 10; ++i) KestRunFrame();
        EXPECT_EQ(list->GetPopupState(), AvgCfgList::kIdle);
        EXPECT_EQ(Text(key), c.stored);
        // A choice changes the stored value and so costs one rebuild; a cancelled popup must cost
        // none.
        EXPECT_EQ(list->GetTextButtonBuilds(), builds + (std::string(c.stored) == "5sec" ? 0 : 1));
        // The old row goes before the next case binds a new row to the same key.
        list->RemoveFromParent();
        KestRunFrame();
    }
}

// Checks both directions of the binding: writes to the key move the thumb, and a mouse drag writes
// the key. The 3 stored before SetKey is what WriteValue restores at the end.
TEST_F(ConfigControlsTest, SliderFollowsItsKeyClampsOutsideValuesAndDragWritesEveryValue) {
    const char* key = "/config/avg/autoplay_speed";
    global->GetLong(key)->Set(3);
    ref_ptr<AvgCfgSlider> row(new AvgCfgSlider());
    row->SetKey(key);
    row->GetSlider()->SetRangeXInt(-5, 5, 1);
    row->SetDefault(0);
    row->SetSampleName("autoplay_spd");
    row->SetPosition(100, 200, 0);
    page->AddChild(row.get(), 0);
    EXPECT_EQ(row->GetSize()[0], kDemoCfgTrackW) << "the row takes the slider's size";
    // The fill's two cells; the track is the "%sld_area" rectangle.
    EXPECT_EQ(row->GetFillRect().left, 0);
    EXPECT_EQ(row->GetActiveFillRect().left, kDemoCfgTrackW);

    // The range is -5 to 5, so 9 is shown as 5 and -40 as -5 while the key keeps 9 and -40. Only
    // the display is clamped.
    const struct {
        int32_t write;
        int32_t shown;
        int32_t stored;
    } cases[] = {{3, 3, 3}, {-2, -2, -2}, {9, 5, 9}, {-40, -5, -40}, {0, 0, 0}};
    for (const auto& c : cases) {
        global->GetLong(key)->Set(c.write);
        KestRunFrame();
        KestRunFrame();
        EXPECT_EQ(row->GetSlider()->GetValueXInt(), c.shown) << c.write;
        EXPECT_EQ(global->FindLong(key)->Get(), c.stored) << c.write << ": an outside value is not written back";
        // The fill ends under the thumb.
        RECT source{};
        row->GetFill()->GetSourceRect(&source);
        EXPECT_EQ(source.left, 0);
        // The fill is cut from its cell between 0 and the thumb's x, so its width follows the
        // thumb.
        EXPECT_EQ(source.right, static_cast<int32_t>(row->GetSlider()->GetThumbPosition()[0])) << c.write;
    }

    // A drag from the left end to the right end writes the values on the way.
    global->GetLong(key)->Set(-5);
    KestRunFrame();
    const int32_t y = 200 + 12;
    std::string script = "+20 move 106 " + std::to_string(y) + "\n+20 button left down\n";
    // Moves of 20 pixels up to the row's right edge at 100 + kDemoCfgTrackW, so the drag passes
    // through values between the two ends.
    for (int32_t x = 106; x <= 100 + kDemoCfgTrackW; x += 20) script += "+20 move " + std::to_string(x) + " " + std::to_string(y) + "\n";
    script += "+20 button left up\n";
    kp::headless::LoadScriptText(script);
    std::vector<int32_t> written;
    int32_t requests = 0;
    while (kp::headless::ScriptLinesLeft() > 0) {
        KestRunFrame();
        const int32_t v = global->FindLong(key)->Get();
        // Records a value only when it differs from the last one. The key is sampled once per
        // frame, so the checks ask for at least five rising values and not for every step of the
        // range.
        if (written.empty() || written.back() != v) written.push_back(v);
        if (row->GetSampleRequest() == "autoplay_spd") ++requests;
    }
    // The request may come a frame or so after the script's last line, so a few more frames are
    // watched.
    for (int i = 0; i < 3; ++i) {
        KestRunFrame();
        if (row->GetSampleRequest() == "autoplay_spd") ++requests;
    }
    ASSERT_GE(written.size(), 5u);
    EXPECT_EQ(written.back(), 5);
    for (size_t i = 1; i < written.size(); ++i) EXPECT_GT(written[i], written[i - 1]);
    EXPECT_EQ(requests, 1) << "the end of the drag asks for the sample once";

    row->WriteDefault();
    EXPECT_EQ(global->FindLong(key)->Get(), 0);
    row->WriteValue();
    EXPECT_EQ(global->FindLong(key)->Get(), 3);
}

// Return starts the adjustment, the right key raises the value by one step from -5 to -4, and a
// second Return ends it. The sample is requested only at that end.
TEST_F(ConfigControlsTest, KeyAdjustmentShowsTheActiveFillAndRequestsTheSampleAtItsEnd) {
    const char* key = "/config/volume/bgm";
    global->GetLong(key)->Set(-5);
    ref_ptr<AvgCfgSlider> row(new AvgCfgSlider());
    row->SetKey(key);
    row->GetSlider()->SetRangeXInt(-10, 0, 1);
    row->SetSampleName("bgm");
    page->AddChild(row.get(), 0);
    KestRunFrame();
    // Keys count 200 ms after the start.
    row->GetSlider()->SetFocus();
    KestRunFrame();
    ASSERT_TRUE(row->GetSlider()->HasFocus());
    // The closing move changes no value; it keeps frames running for another 80 ms after the last
    // key.
    kp::headless::LoadScriptText("+300 key return down\n+80 key return up\n+80 key right down\n+80 key right up\n+80 move 0 0\n");
    Drain();
    RECT source{};
    row->GetFill()->GetSourceRect(&source);
    // The active cell starts at kDemoCfgTrackW in the picture, right after the normal cell at 0,
    // so the source's left edge tells which of the two is shown.
    EXPECT_EQ(source.left, kDemoCfgTrackW) << "the active fill while the keys adjust";
    EXPECT_EQ(global->FindLong(key)->Get(), -4);
    kp::headless::LoadScriptText("+20 key return down\n+80 key return up\n+80 move 0 0\n");
    std::vector<std::string> requests;
    while (kp::headless::ScriptLinesLeft() > 0) {
        KestRunFrame();
        // Adds one entry for every frame with a request, so the single-entry comparison below also
        // proves that the request lasts one frame.
        if (!row->GetSampleRequest().empty()) requests.push_back(row->GetSampleRequest());
    }
    EXPECT_EQ(requests, std::vector<std::string>{"bgm"}) << "once, at the end of the adjustment";
    row->GetFill()->GetSourceRect(&source);
    EXPECT_EQ(source.left, 0);
}

TEST_F(ConfigControlsTest, SampleSliderRequestsOnlyFromItsButton) {
    ref_ptr<IKBg> buttons = KestLoadBg("pic/parts/common/cmn_buttons.pgx", 5);
    ref_ptr<KestBasicButton> button(new PatternButton(buttons.get(), 7, KestUIButton::kMomentary, true));
    ref_ptr<AvgCfgSlider2> row(new AvgCfgSlider2(button.get(), "se"));
    row->SetKey("/config/volume/se");
    row->GetSlider()->SetRangeXInt(-10, 0, 1);
    row->SetSampleName("se");
    // Relative to the row at (100, 300), so the button's corner is at (370, 291) and the click at
    // (400, 300) lands 30 pixels right and 9 down from it.
    row->SetButtonPosition(270, -9);
    row->SetPosition(100, 300, 0);
    page->AddChild(row.get(), 0);
    KestRunFrame();
    // A drag of the slider requests nothing.
    kp::headless::LoadScriptText("+20 move 110 312\n+20 button left down\n+20 move 200 312\n+20 button left up\n");
    int32_t requests = 0;
    while (kp::headless::ScriptLinesLeft() > 0) {
        KestRunFrame();
        if (!row->GetSampleRequest().empty()) ++requests;
    }
    KestRunFrame();
    EXPECT_EQ(requests, 0);
    // The button does, in the frame it is on.
    kp::headless::LoadScriptText("+20 move 400 300\n+80 button left down\n+80 button left up\n+80 move 0 0\n");
    std::vector<std::string> seen;
    while (kp::headless::ScriptLinesLeft() > 0) {
        KestRunFrame();
        if (!row->GetSampleRequest().empty()) seen.push_back(row->GetSampleRequest());
    }
    EXPECT_EQ(seen, std::vector<std::string>{"se"});
}

// Looks are set per group of three states: SetStateLook(0, ...) serves 0 to 2 and SetStateLook(3,
// ...) serves 3 to 5, which is why the looks in a group share one picture.
TEST_F(ConfigControlsTest, TextButtonStatesAndCompletedLooks) {
    ref_ptr<IKBg> picture = KestLoadBg(AVG_CFG_TEXT_BUTTON, 5);
    ASSERT_NE(picture.get(), nullptr);
    ref_ptr<AvgTextButtonParts> face(new AvgTextButtonParts(picture.get(), 0, false));
    ASSERT_EQ(face->GetLooks().size(), 1u);
    EXPECT_FALSE(face->IsCropMode());
    face->SetStateLook(0, 0, 0, FONTSET_SaveLarge, FONTSET_DefaultRuby);
    face->SetStateLook(3, 4, 2, FONTSET_MenuLabel, FONTSET_DefaultRuby);
    face->SetSize(240, 32);
    face->SetText("abc");
    const auto& looks = face->GetLooks();
    ASSERT_EQ(looks.size(), 6u);
    for (int32_t s : {1, 2}) EXPECT_EQ(looks.at(s).picture.get(), looks.at(0).picture.get()) << s;
    for (int32_t s : {4, 5}) {
        EXPECT_EQ(looks.at(s).picture.get(), looks.at(3).picture.get()) << s;
        EXPECT_EQ(looks.at(s).x, 4);
    }
    EXPECT_NE(looks.at(0).picture.get(), looks.at(3).picture.get()) << "each look renders its own text";
    page->AddChild(face.get(), 0);
    // The number is 0 for "off" or 3 for "on", plus 1 for focus or 2 for disable, so "on|disable"
    // gives 5. "select" alone falls back to 0. The offset (4, 2) belongs to the "on" group only.
    const struct {
        const char* states;
        int32_t number;
        int32_t dx, dy;
    } cases[] = {{"off", 0, 0, 0},      {"off|focus", 1, 0, 0}, {"disable", 2, 0, 0},        {"on", 3, 4, 2},
                 {"on|focus", 4, 4, 2}, {"on|disable", 5, 4, 2}, {"select", 0, 0, 0}};
    for (const auto& c : cases) {
        face->SetState(c.states);
        // Called directly, with no full frame, to apply the state just set.
        face->OnFrame();
        EXPECT_EQ(face->GetShownState(), c.number) << c.states;
        KestSpriteBg* text = face->GetTextFace();
        // The text is centred in the 240 by 32 face and then shifted by the look's offset.
        EXPECT_EQ(static_cast<int32_t>(text->GetPosition()[0]), (240 - text->GetSize()[0]) / 2 + c.dx) << c.states;
        EXPECT_EQ(static_cast<int32_t>(text->GetPosition()[1]), (32 - text->GetSize()[1]) / 2 + c.dy) << c.states;
    }
}

}  // namespace
