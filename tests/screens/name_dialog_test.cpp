// The name checks and the name dialog on the headless platform: the boxes each refusal shows,
// the limits on whole characters, the edits after a refusal, cancel and close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dialog.h"
#include "platform/dialog_box.h"
#include "platform/headless.h"
#include "platform/ime.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/text.h"
#include "platform/window.h"
#include "screens/name_dialog.h"

namespace {

// The code under test takes and returns Shift-JIS bytes, while the expectations here are written
// in UTF-8, so S converts on the way in and U on the way back.
std::string S(const char* utf8) { return kp::Lit(utf8); }

std::string U(const std::string& sjis) { return kp::SjisToUtf8Lossy(sjis); }

// The boxes shown since the last call, as "caption: text" in UTF-8.
std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : kp::headless::MessageBoxes()) {
        out.push_back(U(b.caption) + ": " + U(b.text));
        // Checked for each box read, so every test that calls Boxes also covers the warning icon
        // and the single OK button.
        EXPECT_EQ(b.type, kp::MB_OK | kp::MB_ICONWARNING);
    }
    // Without this, a box from one case would be counted again in the next.
    kp::headless::ClearMessageBoxes();
    return out;
}

// These are joined as "caption: text", the form Boxes builds, so they compare directly with its
// entries.
const std::string kHalf = "半角文字が含まれています: 名前は全角文字で入力してください";
const std::string kSymbol = "使用できない記号です: 次の記号は名前に使用できません\n  ＜,＞,＠,＝";
const std::string kRefused = "使用できない名前です: この名前は使用できません";

TEST(NameChecks, BoxesPerRefusal) {
    // The box lists are compared whole: a case fails on a missing box as well as on an extra one.
    // Two faulty names still give one box, as in the last row.
    const struct {
        const char* given;
        const char* family;
        bool passes;
        std::vector<std::string> boxes;
    } cases[] = {
        {"太郎", "山田", true, {}},
        {"太a", "山田", false, {kHalf}},
        {"太郎", "ｱ", false, {kHalf}},  // half-width katakana is one byte
        {"太＜", "山田", false, {kSymbol}},
        {"≪郎", "山田", false, {kSymbol}},  // also the two symbols the text leaves out
        {"太郎", "≫田", false, {kSymbol}},
        {"＠", "＝", false, {kSymbol}},  // given before family: one box
        {"ヌエリ子", "山田", false, {kRefused}},
        {"太郎", "ヌエリ子", true, {}},  // a given name passes as a family name
        {"太郎", "大ヴァレク", false, {kRefused}},
        {"a", "ｱ", false, {kHalf}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AvgCheckNames(nullptr, S(c.given).c_str(), S(c.family).c_str()), c.passes) << c.given << c.family;
        EXPECT_EQ(Boxes(), c.boxes) << c.given << " " << c.family;
    }
}

TEST(NameChecks, ListEntriesMatchOnlyAtCharacterBoundaries) {
    // The bytes of an entry made of a character's trail byte and the next one's lead byte.
    const std::string name = S("ア") + S("イ");
    // In Shift-JIS "ア" is 83 41 and "イ" is 83 43, so the name is 83 41 83 43 and this takes 41 83.
    // A plain byte search would find that at offset 1 and wrongly refuse the name.
    const std::string across = name.substr(1, 2);
    const char* list[] = {across.c_str(), nullptr};
    EXPECT_TRUE(AvgCheckNameText(nullptr, name.c_str(), list));
    const char* whole[] = {kp::Lit("イ"), nullptr};
    EXPECT_FALSE(AvgCheckNameText(nullptr, name.c_str(), whole));
    // Drops the box of the refusal above; its text is not asked here.
    Boxes();
    EXPECT_TRUE(AvgCheckNameText(nullptr, "", AvgRefusedGivenNames())) << "empty: nothing to refuse";
}

// ---- the dialog ----

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return kp::DefWindowProc(hwnd, message, wParam, lParam);
}

class NameDialog : public ::testing::Test {
protected:
    void SetUp() override {
        kp::WNDCLASS wc;
        wc.proc = MainProc;
        kp::RegisterClass(wc);
        main = kp::CreateWindowEx(0, wc.className.c_str(), "", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr);
        Pump();
        // The names must be set before the dialog is created, because its edits start with them.
        AvgSetNameDialogNames(kp::Lit("佐藤"), kp::Lit("花子"));
        dialog = AvgCreateNameDialog(main);
        ASSERT_NE(dialog, nullptr);
        kp::ShowWindow(dialog, kp::SW_SHOW);
        kp::headless::ClearMessageBoxes();
    }
    // Injected input takes effect only when its messages are dispatched, so the helpers end with
    // this; it returns once the queue is empty.
    static void Pump() {
        kp::MSG m;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
            kp::TranslateMessage(&m);
            kp::DispatchMessage(&m);
        }
    }
    std::string Edit(int32_t id) {
        char buffer[64];
        kp::GetDlgItemText(dialog, id, buffer, sizeof buffer);
        return U(buffer);
    }
    // Replaces the edit's text: it is emptied first, then focused, because injected text goes to
    // the focused window.
    void Type(int32_t id, const char* utf8) {
        kp::SetDlgItemText(dialog, id, "");
        kp::SetFocus(kp::GetDlgItem(dialog, id));
        kp::headless::InjectText(utf8);
        Pump();
    }
    // Confirms with Enter, pressed and released, instead of a click on a button.
    void Ok() {
        kp::headless::InjectKey(kp::VK_RETURN, true);
        kp::headless::InjectKey(kp::VK_RETURN, false);
        Pump();
    }
    // Gives the last accepted names, family name first, which can differ from what the edits show.
    std::pair<std::string, std::string> Names() {
        std::string last, first;
        AvgGetNameDialogNames(last, first);
        return {U(last), U(first)};
    }
    HWND main = nullptr;
    HWND dialog = nullptr;
};

TEST_F(NameDialog, StartsWithTheNamesAndTheFamilyEditFocused) {
    EXPECT_EQ(Edit(1001), "佐藤");
    EXPECT_EQ(Edit(1002), "花子");
    EXPECT_EQ(kp::GetFocus(), kp::GetDlgItem(dialog, 1001));
}

// The first OK shows the limit box, cuts the edit from four characters to three and leaves the
// dialog open with the old names still stored. Only the second OK, on the cut text, stores them
// and closes the window.
TEST_F(NameDialog, FourFamilyCharactersAreCutToThreeAndASecondOkAccepts) {
    Type(1001, "山田太郎");
    Type(1002, "一郎");
    Ok();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"制限文字数を超えています: 姓は3文字以内で入力してください"}));
    EXPECT_EQ(Edit(1001), "山田太");
    EXPECT_TRUE(kp::IsWindow(dialog));
    EXPECT_EQ(Names(), (std::pair<std::string, std::string>{"佐藤", "花子"}));
    Ok();
    EXPECT_TRUE(Boxes().empty());
    EXPECT_FALSE(kp::IsWindow(dialog));
    EXPECT_EQ(AvgNameDialogWindow(), nullptr);
    EXPECT_EQ(Names(), (std::pair<std::string, std::string>{"山田太", "一郎"}));
}

// Exceeding the limits does not end the OK: both limit boxes come first, family before given, then
// the name check's refusal. The refusal decides what the edits show, so they return to the stored
// names and not to the cut text.
TEST_F(NameDialog, BothTooLongGiveTwoBoxesThenTheChecks) {
    Type(1001, "山田山田");
    Type(1002, "ヌエリ子");
    Ok();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"制限文字数を超えています: 姓は3文字以内で入力してください",
                                                 "制限文字数を超えています: 名は3文字以内で入力してください", kRefused}));
    EXPECT_EQ(Edit(1001), "佐藤") << "refused: the last accepted names";
    EXPECT_EQ(Edit(1002), "花子");
}

// The edit holds 16 bytes here and must be cut to the first three whole characters, 6 bytes, with
// no further box from the name checks.
TEST_F(NameDialog, EightFullWidthCharactersShowOnlyTheLimitBox) {
    Type(1001, "山田山田山田山田");
    Type(1002, "一郎");
    Ok();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"制限文字数を超えています: 姓は3文字以内で入力してください"}));
    EXPECT_EQ(Edit(1001), "山田山");
}

// One bad name resets both edits: "山田" is valid, yet it is replaced as well.
TEST_F(NameDialog, AHalfWidthLetterRestoresTheEdits) {
    Type(1001, "山田");
    Type(1002, "太a");
    Ok();
    EXPECT_EQ(Boxes(), (std::vector<std::string>{kHalf}));
    EXPECT_EQ(Edit(1001), "佐藤");
    EXPECT_EQ(Edit(1002), "花子");
    EXPECT_TRUE(kp::IsWindow(dialog));
}

TEST_F(NameDialog, CancelAndTheCloseBoxKeepTheNames) {
    Type(1001, "山田");
    kp::headless::InjectKey(kp::VK_ESCAPE, true);
    Pump();
    EXPECT_FALSE(kp::IsWindow(dialog));
    EXPECT_EQ(Names(), (std::pair<std::string, std::string>{"佐藤", "花子"}));
    // Escape destroyed the first window, so the close box needs a new dialog, and the fixture's
    // handle must follow it for the checks below.
    dialog = AvgCreateNameDialog(main);
    kp::ShowWindow(dialog, kp::SW_SHOW);
    kp::headless::InjectClose();
    Pump();
    EXPECT_FALSE(kp::IsWindow(dialog));
    EXPECT_EQ(AvgNameDialogWindow(), nullptr);
    EXPECT_EQ(Names(), (std::pair<std::string, std::string>{"佐藤", "花子"}));
}

}  // namespace
