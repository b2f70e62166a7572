// The message box and the yes/no dialog on the demo game set-up: frame choice and wrapping,
// sizes and button places from the demo pictures, the modal runs on the virtual clock with
// scripted input, and the picture button's tips and cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/common_dialog.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg_mng.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"

using namespace game_test;

namespace {

// Watches the root's dialogs from a job stepped after them: where each stood and its alpha,
// frame by frame, with the clock.
class DialogProbe : public KestJob {
public:
    struct Look {
        uint32_t ms;
        int32_t x, y, w, h;
        uint8_t alpha;
    };
    void OnFrame() override {
        KestRootJob* root = GetRoot();
        if (root == nullptr) return;
        KestJobEnumHandle h = root->BeginEnum();
        for (KestJob* j = root->NextEnum(h); j != nullptr; j = root->NextEnum(h)) {
            auto* s = dynamic_cast<KestScWindow*>(j);
            if (s == nullptr || (dynamic_cast<AvgCommonMsgBox*>(j) == nullptr && dynamic_cast<AvgCommonYesNo*>(j) == nullptr))
                continue;
            looks.push_back({kp::headless::Now(), static_cast<int32_t>(s->GetPosition()[0]),
                             static_cast<int32_t>(s->GetPosition()[1]), s->GetSize()[0], s->GetSize()[1], s->GetAlpha()});
        }
        root->EndEnum(h);
    }
    std::vector<Look> looks;
};

class CommonDialogTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        BindLabelFonts();
        SettleInput();
        probe = ref_ptr<DialogProbe>(new DialogProbe());
        Root()->AddChild(probe.get(), 1000000);
    }
    void TearDown() override {
        if (probe.get() != nullptr) probe->RemoveFromParent();
        KestRunFrame();
        probe.release();
        GameWindowTest::TearDown();
    }
    // Clicks at (x, y): the root job gives hover focus only when the pointer moves, so the
    // pointer is nudged before the press.
    static std::string Click(int32_t x, int32_t y, int32_t after = 400) {
        return "+" + std::to_string(after) + " move " + std::to_string(x) + " " + std::to_string(y) + "\n+20 move " +
               std::to_string(x + 1) + " " + std::to_string(y) + "\n+20 button left down\n+20 button left up\n";
    }
    ref_ptr<DialogProbe> probe;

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

TEST_F(CommonDialogTest, MessageFrameWrapsAt700AndSwitchesToSmallCorners) {
    const struct {
        std::string text;
        const char* picture;
        int32_t textW, textH;
    } cases[] = {
        // 36 x 24 + 10 = 874 wide: wraps at 700 (29 characters a line), two lines.
        {Repeat(kp::Lit("あ"), 36), "pic/parts/common/cmn_window.pgx", 700, 0},
        // 10 x 24 + 10 = 250: the base frame grows around it.
        {Repeat(kp::Lit("あ"), 10), "pic/parts/common/cmn_window.pgx", 250, 0},
        // Too small for the base picture's corners.
        {"?", "pic/parts/common/cmn_window2.pgx", 22, 0},
    };
    for (const auto& c : cases) {
        ref_ptr<AvgCommonMsgBox> box(new AvgCommonMsgBox());
        box->SetText(c.text.c_str());
        box->SetButtonMode(0);
        EXPECT_EQ(box->GetFramePicture(), c.picture) << c.text.size();
        EXPECT_EQ(box->GetTextSprite()->GetSize()[0], c.textW) << c.text.size();
        const bool small = std::string(c.picture).find("window2") != std::string::npos;
        const int32_t mx = small ? kDemoCmnWindow2W - (kDemoCmnWindow2Text.right - kDemoCmnWindow2Text.left)
                                 : kDemoCmnWindowW - (kDemoCmnWindowText.right - kDemoCmnWindowText.left);
        const int32_t my = small ? kDemoCmnWindow2H - (kDemoCmnWindow2Text.bottom - kDemoCmnWindow2Text.top)
                                 : kDemoCmnWindowH - (kDemoCmnWindowText.bottom - kDemoCmnWindowText.top);
        EXPECT_EQ(box->GetSize()[0], c.textW + mx) << c.text.size();
        EXPECT_EQ(box->GetSize()[1], box->GetTextSprite()->GetSize()[1] + my) << c.text.size();
        EXPECT_EQ(X(box->GetTextSprite()), small ? kDemoCmnWindow2Text.left : kDemoCmnWindowText.left);
    }
    // The wrapped text has two lines: taller than the one-line one.
    ref_ptr<AvgCommonMsgBox> one(new AvgCommonMsgBox());
    one->SetText(Repeat(kp::Lit("あ"), 10).c_str());
    ref_ptr<AvgCommonMsgBox> two(new AvgCommonMsgBox());
    two->SetText(Repeat(kp::Lit("あ"), 36).c_str());
    EXPECT_GT(two->GetTextSprite()->GetSize()[1], one->GetTextSprite()->GetSize()[1]);
}

TEST_F(CommonDialogTest, MessageStandsAroundTheMessagePointAndFades) {
    const std::string text = Repeat(kp::Lit("あ"), 7);
    const uint32_t start = kp::headless::Now();
    AvgShowMessage(text.c_str(), 0, 1000, 300);
    ASSERT_FALSE(probe->looks.empty());
    const DialogProbe::Look& first = probe->looks.front();
    EXPECT_EQ(first.x, 400 - first.w / 2);
    EXPECT_EQ(first.y, 260 - first.h / 2);
    // The opening is linear over 300 ms: about half at 150.
    bool sawHalf = false;
    for (const auto& l : probe->looks) {
        const uint32_t t = l.ms - first.ms;
        if (t >= 140 && t <= 160) {
            EXPECT_NEAR(l.alpha, 127, 10) << t;
            sawHalf = true;
        }
    }
    EXPECT_TRUE(sawHalf);
    EXPECT_EQ(probe->looks.back().alpha, 0);
    // Open 300, shown 1000, closed 200.
    EXPECT_GE(kp::headless::Now() - start, 1500u);
    EXPECT_LT(kp::headless::Now() - start, 1600u);
}

TEST_F(CommonDialogTest, YesNoStandsCentredOrAtThePoint) {
    const std::string q = Repeat(kp::Lit("あ"), 20);
    const POINT at{37, 41};
    for (const POINT* position : {static_cast<const POINT*>(nullptr), &at}) {
        probe->looks.clear();
        kp::headless::LoadScriptText("+500 key escape down\n+40 key escape up\n");
        EXPECT_FALSE(AvgAskYesNo(q.c_str(), 0, 100000, position));
        Drain();
        ASSERT_GE(probe->looks.size(), 2u);
        // The first frame builds it hidden; from the next it stands in place.
        const DialogProbe::Look& l = probe->looks[1];
        EXPECT_EQ(l.x, position != nullptr ? 37 : (800 - l.w) / 2);
        EXPECT_EQ(l.y, position != nullptr ? 41 : (600 - l.h) / 2);
    }
}

TEST_F(CommonDialogTest, YesNoAnswersByClickEscapeOrTheRightButton) {
    const std::string q = kp::Lit("セーブしてもよろしいですか？");
    // The yes and no buttons' screen places, from a dialog built the same way.
    ref_ptr<AvgCommonYesNo> d(new AvgCommonYesNo());
    d->SetQuestion(q.c_str());
    Root()->AddChild(d.get(), 100000);
    KestRunFrame();
    const int32_t x0 = (800 - d->GetSize()[0]) / 2;
    const int32_t y0 = (600 - d->GetSize()[1]) / 2;
    const int32_t yesX = x0 + X(d->GetYesButton()) + 10, yesY = y0 + Y(d->GetYesButton()) + 10;
    const int32_t noX = x0 + X(d->GetNoButton()) + 10, noY = y0 + Y(d->GetNoButton()) + 10;
    d->RemoveFromParent();
    d.release();
    KestRunFrame();

    // Every case ends with Escape at the latest, so that a lost input fails instead of hanging.
    const std::string fallback = "+3000 key escape down\n+40 key escape up\n";
    const struct {
        const char* what;
        int32_t defaultButton;
        std::string before;  // script lines that take effect before the dialog opens
        std::string script;
        bool yes;
    } cases[] = {
        {"yes click", 0, "", Click(yesX, yesY), true},
        {"no click", 1, "", Click(noX, noY), false},
        // A second click after a mouse press answered: the capture of the first is gone.
        {"yes click again", 0, "", Click(yesX, yesY), true},
        {"escape", 1, "", "+400 key escape down\n+40 key escape up\n", false},
        {"right button", 1, "", "+400 button right down\n+40 button right up\n", false},
        // Escape held from before the dialog: any state of the cancel action answers no.
        {"escape held", 1, "+0 key escape down\n", "+400 key escape up\n", false},
        // Input is open during the opening fade, which keeps the default button focused.
        {"confirm while opening", 1, "", "+100 key return down\n+20 key return up\n", true},
    };
    for (const auto& c : cases) {
        if (!c.before.empty()) {
            kp::headless::LoadScriptText(c.before);
            Drain();
        }
        kp::headless::LoadScriptText(c.script + fallback);
        const uint32_t start = kp::headless::Now();
        EXPECT_EQ(AvgAskYesNo(q.c_str(), c.defaultButton, 100000, nullptr), c.yes) << c.what;
        const uint32_t took = kp::headless::Now() - start;
        // Closing holds 200 ms and fades over 400; the answer came before the fallback.
        EXPECT_GE(took, 600u) << c.what;
        EXPECT_LT(took, 2500u) << c.what;
        Drain();
        // Away from every button for the next case.
        kp::headless::LoadScriptText("+20 move 5 5\n+20 move 6 5\n");
        Drain();
    }
}

TEST_F(CommonDialogTest, YesNoFadesInOver300AndHoldsBeforeFadingOut) {
    ref_ptr<AvgCommonYesNo> d(new AvgCommonYesNo());
    d->SetQuestion("?");
    Root()->AddChild(d.get(), 100000);
    KestRunFrame();
    const struct {
        const char* state;
        int32_t t;
        int32_t alpha;
        bool busy;
        bool locked;
    } cases[] = {
        // Input stays open while it opens.
        {"open", 0, 0, true, false},     {"open", 150, 191, true, false}, {"open", 300, 255, false, false},
        {"close", 0, 255, true, true},   {"close", 199, 255, true, true}, {"close", 400, 63, true, true},
        {"close", 600, 0, false, true},
    };
    for (const auto& c : cases) {
        if (!d->IsBusy()) d->SetState(c.state);
        d->UpdateState(c.t);
        EXPECT_EQ(d->GetAlpha(), c.alpha) << c.state << " " << c.t;
        EXPECT_EQ(d->IsBusy(), c.busy) << c.state << " " << c.t;
        EXPECT_EQ(d->IsInputLocked() != 0, c.locked) << c.state << " " << c.t;
    }
    d->RemoveFromParent();
}

TEST_F(CommonDialogTest, YesNoWithBothButtonsOnAnswersNo) {
    ref_ptr<AvgCommonYesNo> d(new AvgCommonYesNo());
    d->SetQuestion("?");
    Root()->AddChild(d.get(), 100000);
    KestRunFrame();
    d->GetYesButton()->SetOn(true);
    d->GetNoButton()->SetOn(true);
    KestRunFrame();
    EXPECT_EQ(d->GetAnswer(), 0);
    EXPECT_NE(d->IsInputLocked(), 0);
    d->RemoveFromParent();
}

}  // namespace
