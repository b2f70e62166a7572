// The name plate's fades on the virtual clock, the wait cursor's cycle, and the text window's
// opacity setting reaching the plate (never the name) around the plate's own fade. The
// director test frame runs frames of chosen lengths; the plate is a plain picture.
#include <gtest/gtest.h>

#include "game/name_window.h"
#include "game/text_window.h"
#include "platform/text.h"
#include "render/bg.h"
#include "sprite/font_maker.h"
#include "sprite/kest_font.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Text sprites need a published font maker; these tests draw no glyph.
class WithFontMaker : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        maker = ref_ptr<KestFontMaker>(new KestFontMaker());
        KestRegisterInstance(IID_KestFontMakerTextInstance, maker.get());
        KestRegisterInstance(IID_KestFontMakerInstance, maker.get());
        // The text window's font sets on a font without glyphs.
        ref_ptr<KestFont> bare(new KestFont());
        KestFontStyle plain;
        for (const KestTextWindowFontSets& s : FONTSET_TextWindowStyles) {
            for (const GUID& id : {s.text, s.name, s.ruby}) maker->RegisterFontSet(id, bare.get(), &plain);
        }
        for (const GUID& id : {FONTSET_TextGlow, FONTSET_TextGlowRuby}) maker->RegisterFontSet(id, bare.get(), &plain);
    }
    void TearDown() override {
        DirectorTest::TearDown();
        KestRegisterInstance(IID_KestFontMakerTextInstance, nullptr);
        KestRegisterInstance(IID_KestFontMakerInstance, nullptr);
        maker.release();
    }
    ref_ptr<KestFontMaker> maker;
};

class NameWindowTest : public WithFontMaker {
protected:
    void SetUp() override {
        WithFontMaker::SetUp();
        if (HasFatalFailure()) return;
        plateBg = KestCreateBgSized(120, 30, true, false);
        plate = Add(new AVG_NameWindow());
        plate->SetPlate(plateBg.get(), 0);
        name = ref_ptr<KestTextSprite>(new KestTextSprite());
        plate->SetNameSprite(name.get(), 7, 3);
        plate->SetVisible(false);
        Frame(16);
    }
    // Plate visible and alpha, name visible and alpha, busy.
    struct Look {
        bool plateShown;
        int plateAlpha;
        bool nameShown;
        int nameAlpha;
        bool busy;
    };
    Look Now() {
        KestSpriteBg* p = plate->GetPlate();
        return {p->IsVisible(), p->GetAlpha(), name->IsVisible(), name->GetAlpha(), plate->IsBusy()};
    }
    static std::string Text(const Look& l) {
        return std::to_string(l.plateShown) + "/" + std::to_string(l.plateAlpha) + " " + std::to_string(l.nameShown) +
               "/" + std::to_string(l.nameAlpha) + (l.busy ? " busy" : " idle");
    }

    ref_ptr<IKBg> plateBg;
    ref_ptr<AVG_NameWindow> plate;
    ref_ptr<KestTextSprite> name;
};

TEST_F(NameWindowTest, OpenAndCloseFadeOnTheClock) {
    // Each step: an action before the frame, the frame's length, and what shows after it.
    enum Action { kNone, kOpen, kClose, kFinish };
    const struct {
        Action action;
        uint32_t ms;
        Look look;
    } steps[] = {
        {kOpen, 16, {true, 0, true, 0, true}},      // the first frame of "open" gets 0 ms
        {kNone, 80, {true, 127, true, 127, true}},  // halfway, truncated
        {kNone, 80, {true, 255, true, 255, true}},  // 160 ms: still fading
        {kNone, 16, {true, 255, true, 255, false}},
        {kOpen, 16, {true, 255, true, 255, false}},  // shown: no restart
        {kClose, 16, {true, 255, true, 255, true}},
        {kNone, 50, {true, 127, true, 127, true}},
        {kNone, 50, {true, 0, true, 0, true}},
        {kNone, 16, {false, 0, false, 0, false}},  // hidden with its name
        {kOpen, 16, {true, 0, true, 0, true}},
        {kFinish, 16, {true, 255, true, 255, false}},  // RequestFinish: full alpha the next frame
        {kClose, 16, {true, 255, true, 255, true}},
        {kFinish, 16, {false, 0, false, 0, false}},
    };
    int i = 0;
    for (const auto& s : steps) {
        if (s.action == kOpen) plate->Open();
        if (s.action == kClose) plate->Close();
        if (s.action == kFinish) plate->RequestFinish(3);
        Frame(s.ms);
        EXPECT_EQ(Text(Now()), Text(s.look)) << "step " << i;
        ++i;
    }
    // The name stands at its offset; the window keeps its own visibility and alpha.
    EXPECT_EQ(name->GetPosition()[0], 7.0f);
    EXPECT_EQ(name->GetPosition()[1], 3.0f);
    EXPECT_TRUE(plate->KestSprite::IsVisible());
    EXPECT_EQ(plate->KestSprite::GetAlpha(), 255);
    EXPECT_EQ(plate->GetSize()[0], 120);
}

TEST_F(NameWindowTest, AnOpenCancelledBeforeItsFirstFrameShowsNothing) {
    plate->Open();
    plate->Close();
    for (int i = 0; i < 3; ++i) Frame(100);
    EXPECT_EQ(Text(Now()), Text({false, 255, true, 255, false}));
    EXPECT_FALSE(plate->IsShown());
}

TEST(WaitCursor, ThreeCellsOf350MsInEveryCycle) {
    const struct {
        int32_t t;
        int32_t cell;
    } cases[] = {{0, 0}, {349, 0}, {350, 1}, {699, 1}, {700, 2}, {1049, 2}, {1050, 0}, {2100 + 351, 1}};
    for (const auto& c : cases) EXPECT_EQ(AvgWaitCursorCell(c.t), c.cell) << c.t;
}

class TextWindowOpacityTest : public WithFontMaker {
protected:
    void SetUp() override {
        WithFontMaker::SetUp();
        if (HasFatalFailure()) return;
        director->Init(player.get());
        window = Add(new AVG_TextWindow(director.get()));
        Frame(16);
    }
    // The window reads its director in every frame: it leaves the tree while the director
    // stands (the game's director takes its windows out when it stops).
    void TearDown() override {
        if (AVG_TextWindow* held = window.get()) held->RemoveFromParent();
        window.release();
        Frame(16);
        WithFontMaker::TearDown();
    }
    ref_ptr<AVG_TextWindow> window;
};

TEST_F(TextWindowOpacityTest, TheSettingReachesBackgroundAndPlateAfterThePlatesFade) {
    player->global->GetString("/config/screen/textwindow_alpha")->Set("0");
    window->SetName("A", "");
    KestSpriteBg* plate = window->GetNameWindow()->GetPlate();
    Frame(16);
    EXPECT_EQ(plate->GetAlpha(), 0);  // the plate's fade runs after the window's frame
    EXPECT_EQ(window->GetWindowPicture()->GetAlpha(), 207);
    Frame(160);
    Frame(16);
    EXPECT_EQ(plate->GetAlpha(), 255);  // the fade's end
    EXPECT_FALSE(window->GetNameWindow()->IsBusy());
    Frame(16);
    EXPECT_EQ(plate->GetAlpha(), 207);  // the setting again
    EXPECT_EQ(window->GetNameSprite()->GetAlpha(), 255);
    EXPECT_EQ(window->GetAlpha(), 255);
}

TEST(TextWindowAlpha, SettingTextsHeldToTheByte) {
    const struct {
        const char* text;
        int alpha;
    } cases[] = {{"1", 255}, {"0", 207}, {"-1", 159}, {" +1", 255}, {"2", 255},   {"-5", 0},
                 {"-4", 15}, {"x", 207}, {"", 207},  {"1x", 255}, {"99999999999", 255}};
    for (const auto& c : cases) EXPECT_EQ(AvgTextWindowAlpha(c.text), c.alpha) << c.text;
}

using PagePlayerTest = WithFontMaker;

TEST_F(PagePlayerTest, ThePagePlayerDrivesTheTextWindow) {
    director->Init(player.get());
    ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director.get()));
    window->SetVisible(false);
    // No layout picture here: the areas are given.
    window->GetTextSprite()->SetSize(600, 120);
    window->GetNameSprite()->SetSize(200, 30);
    director->SetTextWindow(window.get());
    director->Start();
    player->page->GetString("text/text")->Set(kp::Lit("あいう"));
    player->page->GetString("text/name")->Set(kp::Lit("ヌエリ"));
    bool text = false, plate = false, cursor = false;
    app->onFrame = [&](int32_t frame) {
        if (frame > 1000) {  // a page that never ends fails below instead of hanging
            window->RequestFinish(3);
            director->BreakWait();
        }
        text = text || !window->GetTextSprite()->GetChars().empty();
        plate = plate || window->GetNameWindow()->IsShown();
        if (window->IsWaitCursor()) {
            cursor = true;
            director->BreakWait();
        }
    };
    director->PlayPage();
    app->onFrame = nullptr;
    EXPECT_TRUE(text);
    EXPECT_TRUE(plate);
    EXPECT_TRUE(cursor) << "the page waited with the cursor once the text was shown";
    EXPECT_EQ(window->GetStyle(), 2);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_FALSE(window->IsWaitCursor());
    EXPECT_TRUE(window->GetTextSprite()->GetChars().empty()) << "cleared at the page's end";
    EXPECT_FALSE(window->IsBusy());
}

}  // namespace
