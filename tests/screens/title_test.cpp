// The logo and the title on the demo game set-up, on the virtual clock with scripted input:
// the logo's fade, the music, the scroll, the opening's phases with and without input, the
// buttons' rise, the codes of the buttons, the disabled extras button and a close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/cdb.h"
#include "platform/headless.h"
#include "core/app.h"
#include "platform/message.h"
#include "screens/avg_title.h"
#include "screens/title_screen.h"
#include "sprite/sprite_pattern.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_title.h"
#include "tools/common/recording_music.h"

using namespace game_test;

namespace {

class TitleTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        // The buttons live only while the title runs: what the tests look at is taken here.
        events.waiting = [this](int32_t, int32_t, const std::vector<AvgTitleButton*>& b) {
            waitingAt = kp::headless::Now();
            enabled.clear();
            for (AvgTitleButton* button : b) enabled.push_back(button->IsEnabled());
            KestRunFrame();
            KestRunFrame();
            auto* look = dynamic_cast<KestSpritePattern*>(b[3]->GetParts());
            extrasCell = look != nullptr ? look->GetShownCell() : -1;
        };
        events.built = [this] { builtAt = kp::headless::Now(); };
        AvgSetTitleEvents(&events);
    }
    void TearDown() override {
        AvgSetTitleEvents(nullptr);
        GameWindowTest::TearDown();
    }
    // A click on title button i once the buttons stand (script times relative to now).
    static std::string ClickButton(int32_t i, int32_t at) {
        const int32_t x = kDemoTitleButtonX + kDemoTitleButtonW / 2, y = kDemoTitleButtonY(i) + kDemoTitleButtonH / 2;
        // The pointer moves onto the button (a pointer that does not move focuses nothing).
        return "+" + std::to_string(at) + " move " + std::to_string(x - 1) + " " + std::to_string(y) + "\n+20 move " +
               std::to_string(x) + " " + std::to_string(y) + "\n+20 button left down\n+20 button left up\n";
    }

    AvgTitleEvents events;
    uint32_t waitingAt = 0, builtAt = 0;
    std::vector<bool> enabled;
    int32_t extrasCell = -1;
};

TEST_F(TitleTest, LogoFadesIn900MsAndTheTitlePlaysItsMusicLooped) {
    const uint32_t start = kp::headless::Now();
    AvgShowLogoScreen();
    const uint32_t took = kp::headless::Now() - start;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 1000u);

    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    kp::headless::LoadScriptText(ClickButton(0, 9500));
    EXPECT_EQ(AvgRunTitleScreen(), 1);
    ASSERT_FALSE(music->calls.empty());
    EXPECT_EQ(music->calls[0], "PlayFile music/dravin_song_short_offvocal.wav 1 0 0 0");
    music->Withdraw();
}

TEST_F(TitleTest, ScrollRunsFromAboveTheScreenToZeroIn5000Ms) {
    ref_ptr<TitleScroll> scroll(new TitleScroll());
    Root()->AddChild(scroll.get(), 400);
    KestRunFrame();
    EXPECT_EQ(static_cast<int32_t>(scroll->GetPicture()->GetPosition()[1]), -531) << "waiting: nothing moves";
    scroll->duration = 5000;
    scroll->GetTimer().Reset(0, TitleScroll::kScrolling);
    const struct {
        int32_t ms;
        int32_t y;
    } cases[] = {{0, -531}, {2500, -265}, {5000, 0}};
    for (const auto& c : cases) {
        while (scroll->GetTimer().GetUserValue() == TitleScroll::kScrolling && scroll->GetTimer().GetTime() < c.ms) KestRunFrame();
        KestRunFrame();
        EXPECT_NEAR(scroll->GetPicture()->GetPosition()[1], c.y, 3) << c.ms;
    }
    EXPECT_EQ(scroll->GetTimer().GetUserValue(), TitleScroll::kDone);
    scroll->RemoveFromParent();
}

TEST_F(TitleTest, ButtonsRiseOneAfterAnother) {
    ref_ptr<AvgTitleButton> b(new AvgTitleButton(2));
    Root()->AddChild(b.get(), 210);
    b->x = 560;
    b->y = 300;
    KestRunFrame();
    EXPECT_EQ(static_cast<int32_t>(b->GetPosition()[0]), 800) << "hidden";
    EXPECT_EQ(static_cast<int32_t>(b->GetPosition()[1]), 600);
    EXPECT_EQ(b->GetAlpha(), 0);
    b->GetAppearTimer().Reset(-400, AvgTitleButton::kAppearing);  // button 2 starts after 400 ms
    const struct {
        int32_t ms;  // since the rise of button 0
        int32_t x, y;
        int32_t alpha;  // -1: not checked
    } cases[] = {{300, 800, 300, -1}, {500, 560, 322, -1}, {600, 560, 300 + 10, 127}, {900, 560, 300, 255}};
    for (const auto& c : cases) {
        while (b->GetAppearTimer().GetUserValue() == AvgTitleButton::kAppearing && b->GetAppearTimer().GetTime() < c.ms - 400) KestRunFrame();
        KestRunFrame();
        EXPECT_NEAR(b->GetPosition()[0], c.x, 0.5) << c.ms;
        EXPECT_NEAR(b->GetPosition()[1], c.y, 2) << c.ms;
        if (c.alpha >= 0) {
            EXPECT_NEAR(b->GetAlpha(), c.alpha, 10) << c.ms;
        }
    }
    EXPECT_EQ(b->GetAppearTimer().GetUserValue(), AvgTitleButton::kShown);
    b->RemoveFromParent();
}

TEST_F(TitleTest, OpeningPhasesAndTheButtonsCodes) {
    // The time from the first fade's end (build + 600 ms) to the buttons' rise: the opening
    // (3800 ms without input, or until the input), the flash (1200 or 500 ms), the fade-in
    // (1200 ms). Input during the flash changes nothing.
    const struct {
        std::string input;  // before the click on the button
        int32_t button;
        int32_t code;
        uint32_t opening;  // ms from the build to the buttons' rise, about
    } cases[] = {
        {"", 0, 1, 600 + 3800 + 1200 + 1200},
        {"+1600 button left down\n+20 button left up\n", 1, 2, 600 + 1000 + 500 + 1200},
        {"+5000 button left down\n+20 button left up\n", 4, 11, 600 + 3800 + 1200 + 1200},
    };
    for (const auto& c : cases) {
        kp::headless::LoadScriptText(c.input + ClickButton(c.button, 9500));
        EXPECT_EQ(AvgRunTitleScreen(), c.code);
        const uint32_t opening = waitingAt - builtAt;
        EXPECT_GE(opening + 60, c.opening) << c.code;
        EXPECT_LE(opening, c.opening + 120) << c.code;
    }
}

TEST_F(TitleTest, ExtrasDisabledUntilATrueEnding) {
    for (int32_t total : {0, 1}) {
        player->GetGlobalNode()->GetLong("exitflags/true")->Set(total);
        kp::headless::LoadScriptText(ClickButton(4, 9500));
        EXPECT_EQ(AvgRunTitleScreen(), 11);
        ASSERT_EQ(enabled.size(), 5u);
        EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, total != 0, true})) << total;
        EXPECT_EQ(extrasCell, total != 0 ? 0 : 4) << total << ": the disabled look";
    }
}

}  // namespace
