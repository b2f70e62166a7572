// The name entry on the demo game set-up: the query window's layout, fades and answers on the
// virtual clock with scripted input, the dialog's wait, and "$name_entry" with the real screens.
#include <string>
#include <vector>

#include "core/app.h"
#include "core/window.h"
#include "game/avg_director.h"
#include "platform/dialog.h"
#include "platform/dialog_box.h"
#include "platform/headless.h"
#include "platform/ime.h"
#include "platform/window.h"
#include "screens/name_dialog.h"
#include "screens/name_query.h"
#include "tests/game/window_fixture.h"
#include "tools/common/demo_common.h"

using namespace game_test;

namespace {

// Runs the name query, the name dialog and the "$name_entry" command against scripted input on the
// virtual clock. QuerySize lays out a throwaway query to learn how large a prompt makes it, and
// ClickButton turns that size into screen coordinates for a script. A script is loaded before the
// call it serves, because that call runs frames until it has its answer. The later tests then read
// the database nodes, the job tree and the window handles to see what the run left behind.
class NameEntryTest : public GameWindowTest {
protected:
    // Positions are floats; the cast lets the layout checks compare whole pixels exactly.
    static int32_t X(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[0]); }
    static int32_t Y(KestSprite* s) { return static_cast<int32_t>(s->GetPosition()[1]); }
    static HWND Main() { return KestIfSingleton<IKWindow>::Get(IID_KestWindowInstance)->GetHandle(); }

    // The size of the query built for the prompt.
    std::pair<int32_t, int32_t> QuerySize(const std::string& prompt) {
        // The size is read only after a frame has run with the query in the tree. The second
        // frame, after the removal, lets the tree settle before the caller opens its own query.
        ref_ptr<NameEnteryQueryWindow> q(new NameEnteryQueryWindow());
        q->SetText(prompt.c_str());
        Root()->AddChild(q.get(), 100000);
        KestRunFrame();
        const std::pair<int32_t, int32_t> size{q->GetSize()[0], q->GetSize()[1]};
        q->RemoveFromParent();
        KestRunFrame();
        return size;
    }
    // A click at the centre of button i of a centred query of that size.
    static std::string ClickButton(std::pair<int32_t, int32_t> size, int32_t i, int32_t after) {
        // Button 1 stands in the left-hand rectangle's column, 0 and 2 in the other one; buttons 1
        // and 2 sit 40 pixels above the row of button 0.
        const KestDemoRect& r = i == 1 ? kDemoCmnYesNoYes : kDemoCmnYesNoNo;
        const int32_t dy = i == 0 ? 0 : -40;
        // Window's left edge when centred on 800, plus the button's place, plus the growth over
        // the base picture. A query 20 pixels wider than the picture starts 10 further left but
        // moves its buttons 20 right, so the click lands 10 further right.
        const int32_t x = (800 - size.first) / 2 + r.left + size.first - kDemoCmnYesNoW + kDemoCmnButtonW / 2;
        const int32_t y = (600 - size.second) / 2 + r.top + size.second - kDemoCmnYesNoH + dy + kDemoCmnButtonH / 2;
        return "+" + std::to_string(after) + " move " + std::to_string(x) + " " + std::to_string(y) +
               "\n+20 button left down\n+20 button left up\n";
    }
    static bool QueryInTree(KestRootJob* root) {
        bool found = false;
        KestJobEnumHandle h = root->BeginEnum();
        // The loop runs to the end even after a match, so EndEnum is reached with the enumeration
        // finished.
        for (KestJob* j = root->NextEnum(h); j != nullptr; j = root->NextEnum(h))
            found = found || dynamic_cast<NameEnteryQueryWindow*>(j) != nullptr;
        root->EndEnum(h);
        return found;
    }
};

TEST_F(NameEntryTest, QueryGrowsWithThePromptAndTheButtonsFollowTheEdges) {
    std::string longPrompt;
    // One line of 40 characters tests the width, and the short lines after it test the height.
    for (int i = 0; i < 40; ++i) longPrompt += kp::Lit("あ");
    longPrompt += "\n";
    for (int i = 0; i < 3; ++i) longPrompt += kp::Lit("い\n");
    int32_t shortHeight = 0;
    // The short prompt must come first: its height is the lower bound for the long one.
    for (const std::string& prompt : {std::string("?"), longPrompt}) {
        ref_ptr<NameEnteryQueryWindow> q(new NameEnteryQueryWindow());
        q->SetText(prompt.c_str());
        Root()->AddChild(q.get(), 100000);
        KestRunFrame();
        const int32_t w = q->GetSize()[0], h = q->GetSize()[1];
        if (prompt == "?") {
            EXPECT_EQ(w, kDemoCmnYesNoW) << "a short prompt keeps the picture's width";
            shortHeight = h;
        } else {
            // (The fixture has no glyph fonts: the prompt may be no wider than the text area.)
            EXPECT_GE(w, kDemoCmnYesNoW);
            EXPECT_GE(h, shortHeight);
        }
        // Growth over the base picture. Every button shifts by the whole of it, which keeps its
        // distance to the right and bottom edges.
        const int32_t dx = w - kDemoCmnYesNoW, dy = h - kDemoCmnYesNoH;
        EXPECT_EQ(X(q->GetButton(0)), kDemoCmnYesNoNo.left + dx);
        EXPECT_EQ(Y(q->GetButton(0)), kDemoCmnYesNoNo.top + dy);
        EXPECT_EQ(X(q->GetButton(1)), kDemoCmnYesNoYes.left + dx);
        EXPECT_EQ(Y(q->GetButton(1)), kDemoCmnYesNoYes.top + dy - 40);
        EXPECT_EQ(X(q->GetButton(2)), kDemoCmnYesNoNo.left + dx);
        EXPECT_EQ(Y(q->GetButton(2)), kDemoCmnYesNoNo.top + dy - 40);
        EXPECT_EQ(q->GetButton(1)->GetSize()[0], kDemoCmnButtonW) << "parts 8 of the buttons picture";
        q->RemoveFromParent();
        KestRunFrame();
    }
}

TEST_F(NameEntryTest, QueryFadesInAndOut) {
    ref_ptr<NameEnteryQueryWindow> q(new NameEnteryQueryWindow());
    const struct {
        const char* state;
        int32_t ms;
        int32_t alpha;
    } cases[] = {{"open", 0, 0},     {"open", 150, 191},  {"open", 300, 255},
                 {"close", 199, 255}, {"close", 400, 63}, {"close", 600, 0}};
    // The query is never added to the tree, so only UpdateState sets its time, counted from the
    // start of the state. Halfway through the 300 ms opening the alpha is three quarters of 255,
    // 191.25, truncated to 191; at 400 ms of closing it is a quarter, 63.75, giving 63.
    for (const auto& c : cases) {
        q->SetState(c.state);
        q->UpdateState(c.ms);
        EXPECT_EQ(q->GetAlpha(), c.alpha) << c.state << " " << c.ms;
    }
}

TEST_F(NameEntryTest, QueryAnswersByClickAndByConfirmKey) {
    const std::string prompt = "?";
    // One measurement serves all the clicks below, since they use the same prompt.
    const auto size = QuerySize(prompt);
    for (int32_t i = 0; i < 3; ++i) {
        kp::headless::LoadScriptText(ClickButton(size, i, 400));
        // The return value is the index of the button that fired. The query is still in the tree
        // at this point and leaves it during the following frame.
        EXPECT_EQ(AvgRunNameQueryWindow(prompt.c_str(), 100000, nullptr), i);
        EXPECT_TRUE(QueryInTree(Root())) << "dropped at the next step";
        KestRunFrame();
        EXPECT_FALSE(QueryInTree(Root()));
    }
    // The pointer over a button focuses it; the confirm key fires it.
    std::string script = ClickButton(size, 2, 100);
    // The loop's last click left the pointer on button 2, so it first moves away to 5, 5. Only the
    // move line of ClickButton's script is kept, so the answer can come from the key alone.
    script = "+300 move 5 5\n" + script.substr(0, script.find("\n") + 1) + "+40 key return down\n+40 key return up\n";
    kp::headless::LoadScriptText(script);
    EXPECT_EQ(AvgRunNameQueryWindow(prompt.c_str(), 100000, nullptr), 2);
}

TEST_F(NameEntryTest, EnterTypeKeepWritesTheNamesAndDefaultKeepDisablesThem) {
    IKCDBNode* local = player->GetLocalNode();
    IKCDBNode* global = player->GetGlobalNode();
    local->GetString("namemod/default/first")->Set(kp::Lit("ソウマ"));
    local->GetString("namemod/default/last")->Set(kp::Lit("カザミ"));
    // Nothing entered before: the dialog starts with empty edits.
    global->GetString("namemod/last_enter/first")->Set("");
    global->GetString("namemod/last_enter/last")->Set("");
    ref_ptr<AvgDirector> avg(new AvgDirector(false));
    avg->Init(player);
    ref_ptr<IKCDBNode> command = KestCreateCDBNode();
    command->GetString("sequence/command")->Set("$name_entry");

    // The query's size with the current names decides where its buttons are.
    const std::string prompt = std::string(kp::Lit("主人公の名前を決定してください。\n現在の名前は「　」です。"));
    // Measured before the script is built, because the script holds fixed screen coordinates.
    const auto size = QuerySize(prompt);
    // The wait gives the dialog time to open after the click. Typing starts in the family edit,
    // Tab moves to the given name, and Return accepts both.
    const std::string typed = "+1500 text 山田\n+40 key tab down\n+20 key tab up\n+40 text 太郎\n"
                              "+40 key return down\n+20 key return up\n";
    // The second query shows the new names: another prompt, the same size in the demo.
    const std::string prompt2 = std::string(kp::Lit("主人公の名前を決定してください。\n現在の名前は「山田　太郎」です。"));
    const auto size2 = QuerySize(prompt2);
    // ExecCommand returns only after the whole exchange, so one script covers it: enter on the
    // first query, the dialog, then keep on the second.
    kp::headless::LoadScriptText(ClickButton(size, 1, 400) + typed + ClickButton(size2, 0, 1500));
    EXPECT_EQ(avg->ExecCommand(command.get()), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(kp::SjisToUtf8Lossy(global->FindString("namemod/last_enter/last")->Get()), "山田");
    EXPECT_EQ(kp::SjisToUtf8Lossy(global->FindString("namemod/last_enter/first")->Get()), "太郎");
    // Keeping an entered name switches the replacement on; the default name further down switches
    // it off again.
    EXPECT_EQ(local->FindLong("namemod/enable")->Get(), 1);
    EXPECT_EQ(kp::SjisToUtf8Lossy(local->FindString("namemod/current/first")->Get()), "太郎");
    EXPECT_EQ(player->GetSettingsNode()->FindLong("win_dialog/hwnd")->Get(), 0);
    // Each context fetched is given back with the same window handle.
    HIMC context = kp::ImmGetContext(Main());
    EXPECT_FALSE(kp::ImmGetOpenStatus(context)) << "the main window's input method is off after";
    kp::ImmReleaseContext(Main(), context);
    EXPECT_EQ(kp::GetForegroundWindow(), Main());

    const auto size3 = QuerySize(kp::Lit("主人公の名前を決定してください。\n現在の名前は「カザミ　ソウマ」です。"));
    // The second run opens with the names entered before, hence size2 for the first click. Button
    // 2 returns to the default names, which changes the prompt, and button 0 then keeps them.
    kp::headless::LoadScriptText(ClickButton(size2, 2, 400) + ClickButton(size3, 0, 1500));
    EXPECT_EQ(avg->ExecCommand(command.get()), KEST_SC_SEQ_CONTINUE);
    EXPECT_EQ(local->FindLong("namemod/enable")->Get(), 0);
    avg->Term();
}

TEST_F(NameEntryTest, WaitKeepsOkDisabledWhileAnEditIsEmptyAndAQuitLeavesNothing) {
    // The family name comes first and is left empty, which is what holds OK disabled.
    AvgSetNameDialogNames("", kp::Lit("太郎"));
    const int32_t id = AvgOpenNameDialog();
    ASSERT_NE(id, 0);
    HWND dialog = AvgNameDialogWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(kp::GetWindowText(dialog), kp::Lit("名前を入力してください"));
    RECT r{}, m{};
    kp::GetWindowRect(dialog, &r);
    kp::GetWindowRect(Main(), &m);
    // The dialog is centred on the 800 by 600 game picture. One pixel of tolerance covers the
    // halving of an odd sum: edges 100 and 401 give 250, not 250.5.
    EXPECT_NEAR((r.left + r.right) / 2, m.left + 400, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, m.top + 300, 1);
    HIMC context = kp::ImmGetContext(dialog);
    EXPECT_TRUE(kp::ImmGetOpenStatus(context));
    kp::ImmReleaseContext(dialog, context);
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(dialog, 1001));
    IKCDBNode* settings = player->GetSettingsNode();
    // The dialog was opened directly, so the test fills in these settings itself. Without nonzero
    // values here, the zeros checked at the end would not show that the wait clears them.
    settings->GetLong("win_dialog/active")->Set(1);
    settings->GetLong("win_dialog/hwnd")->Set(id);
    // Enter while the family edit is empty does nothing (OK stays disabled); a click on the
    // game gives it the keyboard, and its close button ends the program during the wait.
    kp::headless::LoadScriptText("+200 key return down\n+20 key return up\n+400 move 10 10\n"
                                 "+20 button left down\n+20 button left up\n+100 answer ok\n+0 close\n");
    // Catching the exception lets the cleanup checks run. If quit stays false, the wait ended in
    // some other way, for example by taking the empty name. The "answer ok" line stands before
    // "close" so that the reply is ready when the close question appears.
    bool quit = false;
    try {
        AvgWaitNameDialog();
    } catch (const KestAppQuitException&) {
        quit = true;
    }
    EXPECT_TRUE(quit);
    // The handle saved earlier is tested as well as the accessor, so a window that outlived its
    // cleared pointer would be noticed.
    EXPECT_FALSE(kp::IsWindow(dialog));
    EXPECT_EQ(AvgNameDialogWindow(), nullptr);
    EXPECT_EQ(settings->FindLong("win_dialog/active")->Get(), 0);
    EXPECT_EQ(settings->FindLong("win_dialog/hwnd")->Get(), 0);
}

}  // namespace
