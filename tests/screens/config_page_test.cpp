// The configuration page on the demo game set-up: both page definitions key by key, the
// layout by its formulas on the demo pictures, the modal run with its edit, restore and save,
// the reset with its question, and the samples.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "data/cdb.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "screens/avg_config_page.h"
#include "screens/config_page.h"
#include "screens/config_samples.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"
#include "tools/common/demo_config.h"

using namespace game_test;

namespace {

// The fixture listens to the page's events and keeps a record of samples, questions, closings and
// the moment of opening, since a modal run hands control back only when the page is gone. Tests
// either inspect a page object directly or load a whole input script, open the page and check the
// records and the global node afterwards. The records grow until a test clears them.
class ConfigPageTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        global = player->GetGlobalNode();
        // The three parts are joined by spaces, so a sample without a speaker leaves a trailing
        // space that the expected strings must contain.
        events.sample = [this](const std::string& name, const std::string& file, const std::string& speaker) {
            samples.push_back(name + " " + file + " " + speaker);
        };
        events.yesNo = [this](const std::string& q, bool yes) { questions.push_back(q + (yes ? " yes" : " no")); };
        events.close = [this](bool ok) { closes.push_back(ok ? "ok" : "cancel"); };
        // Stamped with the headless clock, which lets a test measure the time from the call to the
        // page being open.
        events.opened = [this](AvgConfigPage&) { openedAt = kp::headless::Now(); };
        // The page code gets the address of a fixture member, so TearDown has to withdraw it
        // before the fixture is destroyed.
        AvgSetConfigPageEvents(&events);
    }
    void TearDown() override {
        AvgSetConfigPageEvents(nullptr);
        GameWindowTest::TearDown();
    }
    // -999 marks a missing key and equals no value these tests store or expect. The key passes
    // through kp::Lit because some keys hold Japanese names.
    int32_t Long(const std::string& key) {
        IKCDBDataLong* v = global->FindLong(kp::Lit(key.c_str()));
        return v != nullptr ? v->Get() : -999;
    }
    std::string Text(const std::string& key) {
        IKCDBDataString* v = global->FindString(kp::Lit(key.c_str()));
        return v != nullptr && v->Get() != nullptr ? v->Get() : "<none>";
    }
    // The tests only ask whether this file exists, as the sign that the global data was saved.
    std::filesystem::path GlobalFile() { return GameDir(dir) / "save" / "data0000.sav"; }
    // Screen centre of one of the page's buttons on the settings page (window at 60, 10).
    static std::string Click(int32_t x, int32_t y) {
        // Each step comes 20 ms after the one before: move, press, release.
        return "+20 move " + std::to_string(x) + " " + std::to_string(y) + "\n+20 button left down\n+20 button left up\n";
    }
    // Anchors are measured on the window picture at its own size. Taking off that size and adding
    // the frame's keeps a button's distance to the right and bottom edges, so a frame 100 pixels
    // wider moves it 100 pixels right. The 45 and 18 then move the click from the button's corner
    // to a point inside it.
    static std::string PageButton(const KestDemoRect& anchor, int32_t wx, int32_t wy, int32_t fw, int32_t fh) {
        return Click(wx + fw + anchor.left - kDemoCfgWindowW + 45, wy + fh + anchor.top - kDemoCfgWindowH + 18);
    }

    IKCDBNode* global = nullptr;
    AvgConfigPageEvents events;
    std::vector<std::string> samples, questions, closes;
    // Stays 0 until a page has opened, then holds the time of the latest opening.
    uint32_t openedAt = 0;
};

// Answers of the reset's question, which opens with "no" focused.
const std::string kYes = "+800 key left down\n+80 key left up\n+80 key return down\n+80 key return up\n";
// Return alone is enough because "no" already has the focus; the 800 ms wait gives the question
// time to appear first.
const std::string kNo = "+800 key return down\n+80 key return up\n";

// One line of a page as the test expects it. Sliders have 0 in options, and their numeric default
// is written as text so that one field serves every kind of row.
struct Expected {
    int32_t line;
    AvgConfigPage::RowKind kind;
    const char* key;       // UTF-8
    size_t options;        // option lists
    const char* def;       // the default a reset writes (text or number)
};

// Defines each page without opening it, resets it and compares every row with the tables. A row
// added, removed or moved in a page definition needs the same change here.
TEST_F(ConfigPageTest, BothPagesDefineTheirRowsKeyByKey) {
    using K = AvgConfigPage::RowKind;
    const std::vector<Expected> settings = {
        {0, K::kList, "/config/screen/screen", 3, "window"},
        {1, K::kList, "/config/screen/text_speed", 2, "normal"},
        {2, K::kList, "/config/screen/screen_effect", 2, "normal"},
        {3, K::kList, "/config/screen/textwindow_alpha", 3, "0"},
        {4, K::kList, "/config/screen/mouse_move", 2, "disable"},
        {5, K::kList, "/config/screen/mouse_hide", 4, "5sec"},
        {6, K::kList, "/config/avg/message_skip", 2, "readonly"},
        {7, K::kList, "/config/history/screen_replay", 2, "enable"},
        {8, K::kList, "/config/history/voice_auto_replay", 2, "enable"},
        {9, K::kSlider, "/config/avg/autoplay_speed", 0, "0"},
        {10, K::kList, "/config/system/cpu_share", 6, "0"},
        {11, K::kList, "/config/system/max_save/history", 6, "100"},
        {12, K::kList, "/config/system/max_save/autosave", 6, "20"},
        {13, K::kList, "/config/key_config/right_button", 6, "system_menu"},
        {14, K::kList, "/config/key_config/middle_button", 6, "autoplay"},
    };
    const std::vector<Expected> volume = {
        {0, K::kSlider, "/config/volume/bgm", 0, "-5"},
        {1, K::kSample, "/config/volume/se", 0, "-2"},
        {2, K::kSample, "/config/volume/voice", 0, "-2"},
        {3, K::kSample, "/config/volume/name/ヌエリ", 0, "0"},
        {4, K::kSample, "/config/volume/name/ルサネ", 0, "0"},
        {5, K::kSample, "/config/volume/name/ミラド", 0, "0"},
        {6, K::kSample, "/config/volume/name/ペリセ", 0, "0"},
        {7, K::kSample, "/config/volume/name/トバネ", 0, "0"},
        {8, K::kSample, "/config/volume/name/その他女性", 0, "0"},
        {9, K::kSample, "/config/volume/name/その他男性", 0, "0"},
        {10, K::kList, "/config/avg/music_over_voice", 3, "disable"},
    };
    for (const char* name : {"", "volume"}) {
        // The empty name means the settings page.
        const std::vector<Expected>& expected = *name == '\0' ? settings : volume;
        AvgConfigPage page;
        AvgDefineConfigPage(page, name);
        const auto& rows = page.GetRows();
        // 15 lines give 30 rows on the settings page, and 11 lines give 22 on the volume page.
        ASSERT_EQ(rows.size(), expected.size() * 2) << name << ": a heading and a setting per line";
        // Everything at an outside value first, so that the reset's writes show.
        for (const Expected& e : expected) {
            // "zz" and -77 are no defaults, so a row that the reset skipped would keep them and
            // fail the comparison.
            if (e.kind == K::kList)
                global->GetString(kp::Lit(e.key))->Set("zz");
            else
                global->GetLong(kp::Lit(e.key))->Set(-77);
        }
        page.ResetToDefaults();
        for (size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            const AvgConfigPage::Row& heading = rows[2 * i];
            const AvgConfigPage::Row& row = rows[2 * i + 1];
            EXPECT_EQ(heading.kind, K::kHeading);
            EXPECT_EQ(heading.line, e.line);
            EXPECT_EQ(heading.column, 0);
            EXPECT_EQ(row.line, e.line) << e.key;
            EXPECT_EQ(row.kind, e.kind) << e.key;
            EXPECT_EQ(row.key, kp::Lit(e.key));
            // Settings start at column 18 on the settings page and at 12 on the volume page.
            EXPECT_EQ(row.column, *name == '\0' ? 18 : 12);
            if (e.kind == K::kList) {
                // Checks that the row object really is an option list and not merely labelled as
                // one, and gives access to its options.
                auto* list = dynamic_cast<AvgCfgList*>(row.row.get());
                ASSERT_NE(list, nullptr);
                EXPECT_EQ(list->GetOptions().size(), e.options) << e.key;
                EXPECT_EQ(Text(e.key), e.def) << e.key;
            } else {
                EXPECT_EQ(std::to_string(Long(e.key)), e.def) << e.key;
            }
        }
    }
}

// Computes the expected geometry from the demo picture's constants instead of reading it back from
// the page. The line heights fit the text areas: 480 / 15 lines = 32, and 332 / 11 lines = 30 with
// the remainder dropped.
TEST_F(ConfigPageTest, LayoutFollowsTheFormulasOnTheDemoPictures) {
    const struct {
        const char* name;
        int32_t width, height;  // the text area Run lays out
        int32_t x, y;
        int32_t lineHeight;
    } cases[] = {{"", 660, 480, 60, 10, 32}, {"volume", 660, 332, 50, 100, 30}};
    for (const auto& c : cases) {
        AvgConfigPage page;
        AvgDefineConfigPage(page, c.name);
        int32_t w = 0, h = 0;
        page.ContentSize(&w, &h);
        EXPECT_EQ(w, c.width) << c.name;
        EXPECT_EQ(h, c.height) << c.name;
        page.Layout(w, h);
        // The frame is the text area plus the picture's borders, meaning everything in the window
        // picture outside its text rectangle.
        const int32_t fw = w + kDemoCfgWindowW - (kDemoCfgWindowText.right - kDemoCfgWindowText.left);
        const int32_t fh = h + kDemoCfgWindowH - (kDemoCfgWindowText.bottom - kDemoCfgWindowText.top);
        EXPECT_EQ(page.FrameWidth(), fw);
        EXPECT_EQ(page.FrameHeight(), fh);
        EXPECT_EQ(page.GetPageSprite()->GetSize()[0], fw);
        EXPECT_EQ(page.GetPageSprite()->GetSize()[1], fh);
        EXPECT_EQ(static_cast<int32_t>(page.GetPageSprite()->GetPosition()[0]), c.x);
        EXPECT_EQ(static_cast<int32_t>(page.GetPageSprite()->GetPosition()[1]), c.y);
        for (const AvgConfigPage::Row& r : page.GetRows()) {
            const int32_t rowH = r.row->GetSize()[1];
            EXPECT_EQ(static_cast<int32_t>(r.row->GetPosition()[1]),
                      r.line * c.lineHeight + c.lineHeight / 2 + kDemoCfgWindowText.top - rowH / 2);
        }
        const struct {
            KestBasicButton* button;
            KestDemoRect anchor;
        } buttons[] = {{page.GetDefaultButton(), kDemoCfgDefault}, {page.GetOkButton(), kDemoCfgOk}, {page.GetCancelButton(), kDemoCfgCancel}};
        for (const auto& b : buttons) {
            // Buttons hang on the frame's right and bottom edges, so they move with the frame's
            // size and not with the rows.
            EXPECT_EQ(static_cast<int32_t>(b.button->GetPosition()[0]), fw + b.anchor.left - kDemoCfgWindowW);
            EXPECT_EQ(static_cast<int32_t>(b.button->GetPosition()[1]), fh + b.anchor.top - kDemoCfgWindowH);
        }
    }
    // Rows that fit keep the least size.
    AvgConfigPage small;
    // These four fields are set by hand because this page has no definition. The single heading of
    // 100 by 20 is far below 500 by 400, so the result must be exactly that minimum.
    small.contentWidth = 500;
    small.contentHeight = 400;
    small.headingWidth = 100;
    small.headingHeight = 20;
    small.AddHeading("a");
    int32_t w = 0, h = 0;
    small.ContentSize(&w, &h);
    EXPECT_EQ(w, 500);
    EXPECT_EQ(h, 400);
}

// Every case changes the settings through the reset and then leaves the page another way. OK keeps
// "normal" and saves; cancel, Escape and the right button bring back "high" and write no file.
TEST_F(ConfigPageTest, OkKeepsAndSavesCancelEscapeAndRightButtonRestore) {
    // The 660 by 480 text area plus borders of 20 and 60. The click positions depend on these
    // numbers, so they have to follow any change in the page's layout.
    const int32_t fw = 680, fh = 540;  // the settings page on the demo pictures
    const struct {
        const char* how;
        std::string input;  // after the reset's yes
        bool ok;
    } cases[] = {
        {"ok", PageButton(kDemoCfgOk, 60, 10, fw, fh), true},
        {"cancel", PageButton(kDemoCfgCancel, 60, 10, fw, fh), false},
        {"escape", "+40 key escape down\n+80 key escape up\n", false},
        {"right", "+40 button right down\n+80 button right up\n", false},
    };
    for (const auto& c : cases) {
        // Removes what an earlier case saved; otherwise the existence check after OK would also
        // pass for the cases that follow.
        std::filesystem::remove(GlobalFile());
        // Both values differ from their defaults, "normal" and -5, so a reset of either would be
        // visible. The keys are written without the leading slash here and read back with it; both
        // forms reach the same entry.
        global->GetString("config/screen/text_speed")->Set("high");
        global->GetLong("config/volume/bgm")->Set(-4);
        questions.clear();
        closes.clear();
        // The reset's question opens on "no"; the left arrow moves to "yes".
        std::string script = "+1500 move 0 0\n" + PageButton(kDemoCfgDefault, 60, 10, fw, fh) + kYes + "+800 move 0 0\n" + c.input;
        kp::headless::LoadScriptText(script);
        // Runs modally and returns only after the page has closed, so the whole script has to be
        // loaded beforehand.
        AvgOpenConfigPage("");
        EXPECT_EQ(questions, std::vector<std::string>{"設定を初期設定に戻します。よろしいですか？ yes"}) << c.how;
        EXPECT_EQ(closes, std::vector<std::string>{c.ok ? "ok" : "cancel"}) << c.how;
        EXPECT_EQ(Text("/config/screen/text_speed"), c.ok ? "normal" : "high") << c.how;
        EXPECT_EQ(Long("/config/volume/bgm"), -4) << c.how << ": a row of the other page";
        EXPECT_EQ(std::filesystem::exists(GlobalFile()), c.ok) << c.how << ": only OK writes the global data";
        EXPECT_EQ(Text("/config/screen/screen"), "window") << "the display's actual mode";
        // The master entry is held at 0 although the settings page has no row for it.
        EXPECT_EQ(Long("/config/volume/name/マスターボリューム"), 0);
    }
}

// Answers the reset's question with "no" on each page in turn and then leaves by Escape, so "high"
// must survive both runs.
TEST_F(ConfigPageTest, DefaultAnsweredNoChangesNothingAndBothPagesFadeOver700Ms) {
    global->GetString("config/screen/text_speed")->Set("high");
    for (const char* name : {"", "volume"}) {
        questions.clear();
        // Each page has its own height and position, and the click on the default button needs
        // both: 332 + 60 = 392 for the volume page against 480 + 60 = 540.
        const int32_t fw = 680, fh = *name == '\0' ? 540 : 392;
        const int32_t wx = *name == '\0' ? 60 : 50, wy = *name == '\0' ? 10 : 100;
        kp::headless::LoadScriptText("+1500 move 0 0\n" + PageButton(kDemoCfgDefault, wx, wy, fw, fh) + kNo +
                                     "+800 key escape down\n+80 key escape up\n");
        const uint32_t start = kp::headless::Now();
        AvgOpenConfigPage(name);
        const uint32_t end = kp::headless::Now();
        EXPECT_EQ(questions.size(), 1u) << name;
        // Recorded questions end in " yes" or " no", so the last two characters are enough to tell
        // the answers apart.
        EXPECT_EQ(questions[0].substr(questions[0].size() - 2), "no") << name;
        EXPECT_EQ(Text("/config/screen/text_speed"), "high") << name;
        EXPECT_GE(openedAt - start, 700u) << name;
        // The fade-in takes 700 ms; the room up to 800 is for the page's set-up and the frame in
        // which the fade ends.
        EXPECT_LT(openedAt - start, 800u) << name;
        // The loop ends at the Escape (1500 + 3 x 40 + 800 + 20 + 40 + 800 ms after the fade), then 700 ms.
        EXPECT_GE(end - openedAt, 700u);
    }
}

TEST_F(ConfigPageTest, SamplesByNameTheFirstRowWinsAndTheGeneralVoiceFollowsTheTick) {
    // Left without any rows: PlaySample works from the name alone.
    AvgConfigPage page;
    const struct {
        // The name is what a row's sample request carries. The expected text is the recorded name,
        // file and speaker, where the speaker matches the last part of a "/config/volume/name/"
        // key.
        const char* name;
        std::string expected;  // empty: nothing plays
    } cases[] = {
        {"se", "se se/knock_schoool_toilet.wav "},
        {"dravin", "dravin voice/sample_dravin.wav ヌエリ"},
        {"lusane", "lusane voice/sample_lusane.wav ルサネ"},
        {"mirado", "mirado voice/sample_mirado.wav ミラド"},
        {"pelice", "pelice voice/sample_pelice.wav ペリセ"},
        {"tovane", "tovane voice/sample_tovane.wav トバネ"},
        {"etc", "etc voice/sample_etc.wav その他女性"},
        {"etc_m", "etc_m voice/sample_etc_m.wav その他男性"},
        {"bgm", ""},
        {"autoplay_spd", ""},
    };
    for (const auto& c : cases) {
        samples.clear();
        page.PlaySample(c.name);
        // "bgm" and "autoplay_spd" are valid requests from sliders, yet no sample is reported for
        // them, so the record must stay empty.
        EXPECT_EQ(samples, c.expected.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected}) << c.name;
    }
    for (uint32_t step = 0; step < 5; ++step) {
        samples.clear();
        // Read just before the call because the file is chosen by the clock, as tick modulo 5.
        // Advancing 1 ms per step makes the five steps go through all five entries: ticks 1003,
        // 1004 and 1005 would pick 3, 4 and 0.
        const uint32_t t = kp::headless::Now();
        page.PlaySample("voice");
        ASSERT_EQ(samples.size(), 1u);
        EXPECT_EQ(samples[0], std::string("voice voice/") + AVG_SAMPLE_VOICES[t % 5].file + " マスターボリューム");
        kp::headless::Advance(1);
    }

    // Two rows asking in one turn: the first row's sample plays; "/config/volume/name/
    // マスターボリューム" is held at 0 every turn.
    AvgConfigPage volume;
    AvgDefineConfigPage(volume, "volume");
    auto* voiceRow = dynamic_cast<AvgCfgSlider2*>(volume.GetRows()[5].row.get());
    auto* seRow = dynamic_cast<AvgCfgSlider2*>(volume.GetRows()[3].row.get());
    ASSERT_NE(voiceRow, nullptr);
    ASSERT_NE(seRow, nullptr);
    // The voice button is switched on first on purpose for the check: the order of the rows
    // decides which sample plays, not the order of switching on.
    voiceRow->GetSampleButton()->SetOn(true);
    seRow->GetSampleButton()->SetOn(true);
    // Any value other than 0 would do; it shows that the turn itself writes the 0 checked at the
    // end.
    global->GetLong(kp::Lit("/config/volume/name/マスターボリューム"))->Set(-3);
    samples.clear();
    bool cancelled = false;
    // A single pass of the page's loop, called directly without opening the page. Nothing has
    // asked to leave, so it returns false.
    EXPECT_FALSE(volume.Turn(cancelled));
    EXPECT_EQ(samples, std::vector<std::string>{"se se/knock_schoool_toilet.wav "});
    EXPECT_EQ(Long("/config/volume/name/マスターボリューム"), 0);
}

}  // namespace
