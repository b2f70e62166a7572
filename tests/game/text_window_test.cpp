// The text window on the game set-up, driven in the page player's calling order: the style of
// each speaker, the viewpoint's styles and cells, the reveal and its finish, the opacity
// setting, overflow, the fixed toolbar through a cancelled configuration change, the page's
// window hide, the wait cursor, the history mode, and a page as long as the page bound allows. The text and ruby fonts draw plain
// pictures of fixed metrics, so layouts are exact.
#include <gtest/gtest.h>

#include "core/page_text.h"
#include "game/text_window.h"
#include "platform/text.h"
#include "tests/game/window_fixture.h"
#include "tests/sprite/text_fixture.h"
#include "tools/common/demo_textwin.h"

namespace {

using game_test::GameWindowTest;

class TextWindowTest : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        text_test::BindAll(FontOf(FONTSET_TextWindowStyles[0].text), 24, 12, 24, 20);
        text_test::BindAll(FontOf(FONTSET_TextWindowStyles[0].ruby), 10, 5, 10, 8);
        window = ref_ptr<AVG_TextWindow>(new AVG_TextWindow(director.get()));
        Root()->AddChild(window.get(), 100);
        KestRunFrame();
    }
    void TearDown() override {
        if (window.get() != nullptr) window->RemoveFromParent();
        KestRunFrame();
        window.release();
        GameWindowTest::TearDown();
    }

    // A page as the page player hands it over, then frames until the window and its plate
    // are idle.
    void Page(const char* name, const char* trueName, const char* text, bool finish = true) {
        window->SetName(kp::Lit(name), kp::Lit(trueName));
        window->SetText(kp::Lit(text));
        window->SetState("text_effect");
        if (finish) window->RequestFinish(3);
        Settle();
    }
    void Settle() {
        for (int i = 0; i < 500 && (window->IsBusy() || window->GetNameWindow()->IsBusy()); ++i) KestRunFrame();
        KestRunFrame();
    }
    // The end of a page.
    void EndPage() {
        window->SetWaitCursor(false);
        window->RequestFinish(3);
        window->ClearText();
    }
    IKCDBNode* Settings() { return player->GetSettingsNode(); }
    IKCDBNode* Global() { return player->GetGlobalNode(); }
    static int32_t Left(KestSpriteBg* s) {
        RECT r{};
        s->GetSourceRect(&r);
        return r.left;
    }

    ref_ptr<AVG_TextWindow> window;
};

TEST_F(TextWindowTest, StyleOfTheSpeakerAndThePlate) {
    const struct {
        const char* name;
        const char* trueName;
        int32_t frameType, person;
        int32_t style;
        bool plate;
    } cases[] = {
        {"", "", 0, 0, 0, false},
        {"ソウマ＠", "", 0, 0, 9, true},
        {"ななし", "＜ソウマ＠名＞", 0, 0, 9, true},
        {"ソウマ", "", 0, 0, 1, true},
        {"ヌエリ", "", 0, 0, 2, true},
        {"ルサネ", "", 0, 0, 3, true},
        {"ミラド", "", 0, 0, 4, true},
        {"ペリセ", "", 0, 0, 5, true},
        {"トバネ", "", 0, 0, 6, true},
        {"ベイロ", "", 0, 0, 8, true},
        {"ルデ", "", 0, 0, 8, true},  // inside the list: the rule says "occurs inside"
        {"灯里", "", 0, 0, 7, true},
        {"堰諭", "", 0, 0, 7, true},  // its bytes hold "＠" across two characters
        {"K", "", 0, 0, 7, true},     // the trail byte of "ガ" in the list
        {"", "ルサネ", 0, 0, 3, false},  // a heroine's true name without a name: no plate
        {"", "ミラド", 1, 1, 2, false},  // viewpoint: the style of "person"
        {"", "", 1, 4, 5, false},
        {"", "ミラド", 1, 7, 0, false},
        {"ペリセ", "", 1, 1, 5, true},  // a name decides in viewpoint mode too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.trueName);
        Settings()->GetLong("avg/viewpoint/frametype")->Set(c.frameType);
        Settings()->GetLong("avg/viewpoint/person")->Set(c.person);
        Page(c.name, c.trueName, "あいう");
        EXPECT_EQ(window->GetStyle(), c.style);
        const KestTextWindowFontSets& sets = FONTSET_TextWindowStyles[c.style];
        EXPECT_TRUE(window->GetTextSprite()->GetCurrentAttrib().main.fontSet == KestGUID(sets.text));
        EXPECT_TRUE(window->GetNameSprite()->GetCurrentAttrib().main.fontSet == KestGUID(sets.name));
        EXPECT_EQ(window->GetTextSprite()->GetCurrentAttrib().main.lineSpacing, 12);
        EXPECT_EQ(window->GetNameWindow()->IsShown(), c.plate);
        EXPECT_EQ(window->GetNameWindow()->GetPlate()->IsVisible(), c.plate);
        EXPECT_TRUE(window->GetWindowPicture()->IsVisible());
        EndPage();
    }
}

TEST_F(TextWindowTest, RevealFinishOpacityCellsAndOverflow) {
    // Revealing: a request to finish shows the whole text in that frame and ends the state.
    window->SetName(kp::Lit("ヌエリ"), "");
    window->SetText(kp::Lit("あいうえおかきくけこさしすせそ"));
    window->SetState("text_effect");
    KestRunFrame();
    KestRunFrame();
    EXPECT_FALSE(window->GetTextSprite()->IsRevealComplete());
    window->RequestFinish(3);
    KestRunFrame();
    EXPECT_TRUE(window->GetTextSprite()->IsRevealComplete());
    EXPECT_FALSE(window->IsBusy());
    window->RequestFinish(3);  // a second click finds the window idle
    KestRunFrame();
    EXPECT_FALSE(window->IsBusy());
    EndPage();
    // Unhurried, the state ends once every character is shown.
    Page("ヌエリ", "", "あいうえお", false);
    EXPECT_FALSE(window->IsBusy());
    EXPECT_TRUE(window->GetTextSprite()->IsRevealComplete());

    // Opacity: background and plate only.
    for (const auto& [setting, alpha] : {std::pair{"-1", 159}, std::pair{"2", 255}, std::pair{"-5", 0}, std::pair{"1", 255}}) {
        Global()->GetString("/config/screen/textwindow_alpha")->Set(setting);
        KestRunFrame();
        EXPECT_EQ(window->GetWindowPicture()->GetAlpha(), alpha) << setting;
        EXPECT_EQ(window->GetNameWindow()->GetPlate()->GetAlpha(), alpha) << setting;
        EXPECT_EQ(window->GetTextSprite()->GetAlpha(), 255) << setting;
        EXPECT_EQ(window->GetNameSprite()->GetAlpha(), 255) << setting;
    }

    // The viewpoint frame switches both cells in the next frame; other values keep them.
    for (const auto& [frameType, cell] : {std::pair{1, 1}, std::pair{5, 1}, std::pair{0, 0}}) {
        Settings()->GetLong("avg/viewpoint/frametype")->Set(frameType);
        KestRunFrame();
        EXPECT_EQ(Left(window->GetWindowPicture()), cell * (kDemoTextWinPos.right - kDemoTextWinPos.left)) << frameType;
        EXPECT_EQ(Left(window->GetNameWindow()->GetPlate()), cell * (kDemoNameWinPos.right - kDemoNameWinPos.left))
            << frameType;
    }
    EndPage();

    // 29 characters to a line, three lines fit the area.
    const struct {
        int32_t characters;
        bool fits;
    } texts[] = {{87, true}, {88, false}, {200, false}};
    for (const auto& t : texts) {
        std::string text;
        for (int32_t i = 0; i < t.characters; ++i) text += kp::Lit("あ");
        window->SetName("", "");
        window->SetText(text.c_str());
        EXPECT_EQ(window->IsTextDone(), t.fits) << t.characters;
        EXPECT_TRUE(window->IsNameDone());
        window->ClearText();
    }
}

TEST_F(TextWindowTest, ToolbarHidePageCursorAndHistory) {
    // The fixed toolbar raises the window; a cancelled change of the settings lowers it.
    player->BeginConfigEdit();
    Global()->GetString("/config/screen/toolbar_fix")->Set("fix");
    KestRunFrame();
    EXPECT_EQ(window->GetGroup()->GetPosition()[1], -14.0f);
    player->ApplyConfig(true);
    KestRunFrame();
    EXPECT_EQ(window->GetGroup()->GetPosition()[1], 0.0f);

    // Hidden by a page: a plate left from the previous page closes.
    Page("ルサネ", "", "あいう");
    ASSERT_TRUE(window->GetNameWindow()->IsShown());
    EndPage();
    window->SetVisible(false);
    player->GetPageNode()->GetLong("page_setting/window/hide")->Set(1);
    KestRunFrame();  // the window closes the plate in its frame; the fade runs on
    EXPECT_TRUE(window->GetNameWindow()->IsBusy());
    Settle();
    EXPECT_FALSE(window->GetNameWindow()->IsShown());
    EXPECT_FALSE(window->GetNameWindow()->GetPlate()->IsVisible());
    player->GetPageNode()->GetLong("page_setting/window/hide")->Set(0);
    window->SetVisible(true);

    // The wait cursor stands where the next character would.
    Page("", "", "あいう");
    window->SetWaitCursor(true);
    KestRunFrame();
    EXPECT_TRUE(window->IsWaitCursor());
    EXPECT_TRUE(window->GetWaitCursor()->IsVisible());
    EXPECT_EQ(window->GetWaitCursor()->GetPosition()[0], 72.0f);
    EXPECT_EQ(window->GetWaitCursor()->GetPosition()[1], static_cast<float>(window->GetTextSprite()->GetEndPosition()[1]));
    window->SetText(kp::Lit("えお"));
    window->RequestFinish(3);
    window->SetState("text_effect");
    window->RequestFinish(3);
    Settle();
    EXPECT_EQ(window->GetWaitCursor()->GetPosition()[0], 120.0f);
    EndPage();
    EXPECT_FALSE(window->GetWaitCursor()->IsVisible());

    // History mode: past pages show whole, without a request to finish.
    player->GetLocalNode()->GetLong("/system/history/active")->Set(1);
    window->SetName(kp::Lit("トバネ"), "");
    window->SetText(kp::Lit("かきくけこさしすせそ"));
    KestRunFrame();
    EXPECT_TRUE(window->GetTextSprite()->IsRevealComplete());
}

// A page of the most text a page keeps, in the rooted window: it shows, finishes and clears
// like a short one, and the next page starts on an empty window.
TEST_F(TextWindowTest, APageAsLongAsTheBoundShowsAndClears) {
    std::string text;
    while (text.size() + 2 <= KEST_PAGE_TEXT_LIMIT) text += "\x82\xA0";  // "あ"
    window->SetName("", "");
    window->SetText(text.c_str());
    window->SetState("text_effect");
    window->RequestFinish(3);
    Settle();
    KestTextSprite* sprite = window->GetTextSprite();
    ASSERT_EQ(sprite->GetChars().size(), KEST_PAGE_TEXT_LIMIT / 2);
    ref_ptr<KestTextSpriteContainer> first = sprite->GetChars().front().container;
    ref_ptr<KestTextSpriteContainer> last = sprite->GetChars().back().container;
    EXPECT_NE(first->GetGlyphSprite(), nullptr);  // realised in the rooted tree
    EXPECT_FALSE(window->IsTextDone());           // far more than the window holds
    EndPage();
    KestRunFrame();
    EXPECT_TRUE(sprite->GetChars().empty());
    EXPECT_FALSE(first->HasParent());
    EXPECT_FALSE(last->HasParent());
    Page("", "", "短い頁");
    EXPECT_EQ(sprite->GetChars().size(), 3u);
    EXPECT_TRUE(window->IsTextDone());
}

// What the window holds keeps its bounds whoever hands it the text (a save's history too):
// pages without a page break add their text to the window's, and together they keep the page
// bound, so a run of them costs one page at most; the next page after a clear shows whole. A
// name keeps the label bound.
TEST_F(TextWindowTest, TheWindowKeepsThePageAndNameBounds) {
    const std::string part(40000, 'a');
    window->SetName(std::string(100000, 'n').c_str(), "");
    EXPECT_EQ(window->GetNameSprite()->GetChars().size(), KEST_LABEL_TEXT_LIMIT);
    for (int i = 0; i < 5; ++i) window->SetText(part.c_str());
    KestTextSprite* sprite = window->GetTextSprite();
    EXPECT_EQ(sprite->GetChars().size(), KEST_PAGE_TEXT_LIMIT);
    window->ClearText();
    KestRunFrame();
    window->SetText(part.c_str());
    EXPECT_EQ(sprite->GetChars().size(), part.size());
}

}  // namespace
