// The game's push button: the select sound when it gains the focus, the confirm sound when it
// fires, nothing for a sound id of -1 (the application's sound-effect manager, keys 0 and 1).
#include "audio/se_mng.h"
#include "platform/headless.h"
#include "game/avg_button.h"
#include "sprite/sprite_box.h"
#include "tests/game/window_fixture.h"

using namespace game_test;

namespace {

// CheckSounds hangs a button, with the two sound ids as template arguments, under the root job and
// drives it by scripted pointer input; the test runs it with the ids 0 and 1, then with -1 twice.
// Sounds are told apart by which key is playing, so StopAll must come before each phase.
class AvgButtonTest : public GameWindowTest {};

template <int32_t F, int32_t C>
void CheckSounds(AvgButtonTest& t, IKSeMng* se, bool focusPlays, bool firePlays) {
    ref_ptr<KestSpriteParts> look(new KestSpriteParts());
    look->SetSize(100, 40);
    ref_ptr<KestBasicButton> button(new AvgBasicButton<F, C>(look.get(), KestUIButton::kPush, false));
    button->SetPosition(100, 100, 0);
    KestRootJob* root = KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance);
    root->AddChild(button.get(), 0);
    KestRunFrame();
    KestRunFrame();
    se->StopAll();
    // The point lies inside the button's 100 x 40 area at (100, 100), so the move alone gives
    // focus and key 1 must stay silent.
    kp::headless::LoadScriptText("+20 move 150 120\n");
    while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
    KestRunFrame();
    EXPECT_EQ(se->IsKeyPlaying(0), focusPlays) << F << "," << C;
    EXPECT_FALSE(se->IsKeyPlaying(1)) << F << "," << C;
    se->StopAll();
    kp::headless::LoadScriptText("+20 move 152 121\n+20 button left down\n+20 button left up\n");
    while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
    KestRunFrame();
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(se->IsKeyPlaying(1), firePlays) << F << "," << C;
    EXPECT_FALSE(se->IsKeyPlaying(0)) << F << "," << C;
    // Both runs use the same root and place, so the first button must leave before the second
    // comes.
    button->RemoveFromParent();
    KestRunFrame();
}

TEST_F(AvgButtonTest, FocusAndFirePlayTheirSystemSounds) {
    IKSeMng* se = KestIfSingleton<IKSeMng>::Get(IID_KestSeMngInstance);
    ASSERT_NE(se, nullptr);
    CheckSounds<0, 1>(*this, se, true, true);
    CheckSounds<-1, -1>(*this, se, false, false);
}

}  // namespace
