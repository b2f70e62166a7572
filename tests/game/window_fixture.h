// The game's windows on the game set-up: a demo game folder (without its glyph files), the
// application started and its init step run (the folder's aliases, SetupFonts, the player),
// an engine director that lends the windows the application's player, and the font sets'
// fonts: after the glyph pictures of the demo are checked, a test binds plain pictures to
// every code of the text font and the ruby font so that layouts are exact.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "core/frame_wait.h"
#include "core/guids.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "director/kest_sc_director.h"
#include "game/font_sets.h"
#include "render/fade_wait.h"
#include "sprite/font.h"
#include "platform/headless.h"
#include "tests/game/game_fixture.h"
#include "tests/sprite/text_fixture.h"

namespace game_test {

class GameWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        MakeGameFolder(dir);
        if (HasFatalFailure()) return;
        game.emplace(GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
        player = AvgGetScPlayer();
        ASSERT_NE(player, nullptr);
        KestSkipFade();  // the logo froze the screen
        maker = KestIfSingleton<IKFontMaker>::Get(IID_KestFontMakerInstance);
        ASSERT_NE(maker, nullptr);
        director = ref_ptr<KestScDirector>(new KestScDirector());
        director->Init(player);
    }
    void TearDown() override {
        if (director.get() != nullptr) director->Term();
        director.release();
        game.reset();
    }

    // The font of a registered font set (held by the font maker); null when unknown.
    IKFont* FontOf(const GUID& set) {
        IKFont* font = nullptr;
        KestFontStyle style;
        if (FAILED(maker->GetFontSet(set, &font, &style)) || font == nullptr) return nullptr;
        font->Release();
        return font;
    }

    KestRootJob* Root() { return KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance); }

    // The menus' and dialogs' label font (double-byte glyphs 24 x 24, single bytes 12 wide)
    // and the default ruby font as plain pictures, so that their layouts are exact.
    void BindLabelFonts() {
        text_test::BindAll(FontOf(FONTSET_MenuLabel), 24, 12, 24, 20);
        text_test::BindAll(FontOf(FONTSET_DefaultRuby), 10, 5, 10, 8);
    }
    // Frames for 300 ms: keys are not read in the first 200 ms after the window became active.
    static void SettleInput() {
        const uint32_t start = kp::headless::Now();
        while (kp::headless::Now() - start < 300) KestRunFrame();
    }

    kest_test::TempDir dir;
    std::optional<KestGameSetup> game;
    IKScPlayer* player = nullptr;
    IKFontMaker* maker = nullptr;
    ref_ptr<KestScDirector> director;
};

}  // namespace game_test
