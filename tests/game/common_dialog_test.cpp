// The message box and the yes/no dialog on the demo game set-up: frame choice and wrapping,
// sizes and button places from the demo pictures, the modal runs on the virtual clock with
// scripted input, and the picture button's tips and cells.
#include <gtest/gtest.h>

#include <string>

#include "game/common_dialog.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"

using namespace game_test;

namespace {

class CommonDialogTest : public GameWindowTest {
protected:
    static std::string Repeat(const char* s, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += s;
        return out;
    }
    static int32_t X(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[0]); }
    static int32_t Y(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[1]); }
    // Runs frames until the script has played and a little after.
    static void Drain() {
        while (kp::headless::ScriptLinesLeft() > 0) KestRunFrame();
        KestRunFrame();
    }
};

TEST_F(CommonDialogTest, PatternButtonTipsCellsAndNavigation) {
    ref_ptr<IKBg> buttons = KestLoadBg("pic/parts/common/cmn_buttons.pgx", 5);
    ASSERT_NE(buttons.get(), nullptr);
    ref_ptr<PatternButton> b(new PatternButton(buttons.get(), 5, KestUIButton::kMomentary, true));
    EXPECT_EQ(b->GetTipText(0), nullptr);
    const struct {
        const char* set;
        const char* expected;
    } cases[] = {{"OK", "OK"}, {"", nullptr}, {"100%s", "100%s"}, {nullptr, nullptr}};
    for (const auto& c : cases) {
        EXPECT_EQ(b->SetTipText(c.set), 0);
        if (c.expected == nullptr)
            EXPECT_EQ(b->GetTipText(3), nullptr);
        else
            EXPECT_STREQ(b->GetTipText(3), c.expected);
    }
    auto* face = dynamic_cast<AvgPatternSprite*>(b->GetParts());
    ASSERT_NE(face, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(face->GetCells()[i], i);
    EXPECT_TRUE(face->IsCropMode());
    // The face is "%parts" 5 of a cell: one button, not the whole cell.
    EXPECT_EQ(b->GetSize()[0], kDemoCmnButtonW);
    EXPECT_EQ(b->GetSize()[1], kDemoCmnButtonH);
    ASSERT_NE(b->GetKeyNavigation(), nullptr);
    EXPECT_EQ(b->GetKeyNavigation()->left, -1);
    EXPECT_EQ(b->GetKeyNavigation()->down, -1);
    EXPECT_EQ(b->GetKeyNavigation()->flag, 0);
}

TEST_F(CommonDialogTest, MessageEndsAfterItsTimeOrOnAnyInput) {
    // 4000 ms: the open fade (300), the time, then the close (200), without input.
    uint32_t start = kp::headless::Now();
    AvgShowMessage(kp::Lit("クイックセーブしました"), 0, 4000, 300);
    uint32_t took = kp::headless::Now() - start;
    EXPECT_GE(took, 4500u);
    EXPECT_LT(took, 4600u);
    // 0 waits for an input action, however long.
    kp::headless::LoadScriptText("+6000 key return down\n+40 key return up\n");
    start = kp::headless::Now();
    AvgShowMessage("OK", 0, 0, 300);
    took = kp::headless::Now() - start;
    EXPECT_GE(took, 6200u);
    EXPECT_LT(took, 6300u);
    Drain();
    // The box left the tree.
    KestJobEnumHandle h = Root()->BeginEnum();
    for (KestJob* j = Root()->NextEnum(h); j != nullptr; j = Root()->NextEnum(h))
        EXPECT_EQ(dynamic_cast<AvgCommonMsgBox*>(j), nullptr);
    Root()->EndEnum(h);
}

TEST_F(CommonDialogTest, YesNoKeepsTheBaseWidthAndItsButtonsByTheCorner) {
    for (const std::string& q : {std::string("?"), Repeat(kp::Lit("あ"), 30)}) {
        ref_ptr<AvgCommonYesNo> d(new AvgCommonYesNo());
        d->SetQuestion(q.c_str());
        Root()->AddChild(d.get(), 100000);
        KestRunFrame();
        const int32_t w = d->GetSize()[0];
        const int32_t h = d->GetSize()[1];
        EXPECT_GE(w, kDemoCmnYesNoW) << q;
        EXPECT_GT(h, 0);
        const KestDemoRect& y = kDemoCmnYesNoYes;
        const KestDemoRect& n = kDemoCmnYesNoNo;
        EXPECT_EQ(X(d->GetYesButton()), y.left + w - kDemoCmnYesNoW) << q;
        EXPECT_EQ(Y(d->GetYesButton()), y.top + h - kDemoCmnYesNoH) << q;
        EXPECT_EQ(X(d->GetNoButton()), n.left + w - kDemoCmnYesNoW) << q;
        EXPECT_EQ(Y(d->GetNoButton()), n.top + h - kDemoCmnYesNoH) << q;
        d->RemoveFromParent();
        KestRunFrame();
    }
}

}  // namespace
