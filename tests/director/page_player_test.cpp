// The page player: how a page ends (no text, click, focus, skip, break, request, quit), the
// window's fades and raised order, and the page values it defaults.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/app.h"
#include "core/frame_wait.h"
#include "core/input.h"
#include "core/page_text.h"
#include "director/sc_scene_layer.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Plays single pages through PlayPage, which comes back only when the page is over, so whatever
// has to happen meanwhile is arranged before the call. Script queues timed key presses, and
// app->onFrame runs a callback in the frames that can break the wait, post a request or quit. The
// tests then read the calls list, the frame count, the clock and the window's place in the sprite
// tree. SetUp passes the start gate and starts the director with a window before it empties the
// list, so the list holds the page's own calls.
constexpr uint32_t kAdvance = 0x10000010;

class PageTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        input->AddKey(kAdvance, 0x0D);
        PassStartGate();
        StartWithWindow();
        // The page is like the (empty) previous one: no plane changes unless a test makes them.
        calls.clear();
    }
    // Name and true name are the same here, which is why the call reads "name Mio/Mio".
    void Text(const char* text, const char* name = "") {
        player->page->GetString("text/text")->Set(text);
        player->page->GetString("text/name")->Set(name);
        player->page->GetString("text/true_name")->Set(name);
    }
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
};

TEST_F(PageTest, PageWithoutTextEndsWhenIdle) {
    const int32_t before = app->frames;
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_FALSE(Called("history 1"));
    // No key is scripted and no break is sent, so the small frame count shows that a page without
    // text does not wait for a click.
    EXPECT_LT(app->frames - before, 20);
    // The missing nonwait key was stored as the long 1.
    IKCDBDataLong* nonwait = player->page->FindLong("page_setting/scene_fade/nonwait");
    ASSERT_NE(nonwait, nullptr);
    EXPECT_EQ(nonwait->Get(), 1);
}

TEST_F(PageTest, NonwaitOfAnotherTypeBecomesTheLongOne) {
    // The type decides, not the content: the string "0" is not read as a zero but replaced by the
    // long 1.
    player->page->GetString("page_setting/scene_fade/nonwait")->Set("0");
    director->PlayPage();
    IKCDBDataLong* nonwait = player->page->FindLong("page_setting/scene_fade/nonwait");
    ASSERT_NE(nonwait, nullptr);
    EXPECT_EQ(nonwait->Get(), 1);
}

TEST_F(PageTest, ClickEndsThePageOnceTheTextIsShown) {
    Text("hello", "Mio");
    // Each time counts from the line before, so the release comes 850 ms in. The page is over
    // before 800 ms, which means that the press ends it and not the release.
    Script("+400 key enter down\n+450 key enter up\n");
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    // The whole list is compared, so the order counts: the history comes before the window gets
    // its name and text, and the wait cursor goes off before the text is cleared. An unwanted
    // plane change would show here as well.
    const std::vector<std::string> expected = {"history 1", "name Mio/Mio", "text hello", "cursor 1", "cursor 0",
                                               "clear"};
    EXPECT_EQ(calls, expected);
    EXPECT_GE(counter->GetTime(), 640);
    EXPECT_LT(counter->GetTime(), 800);
}

// A page's text past the page bound is cut at a whole character, in the page too, with one
// report; a text of exactly the bound stays whole.
TEST_F(PageTest, ATextPastTheBoundIsCutWithOneReport) {
    auto repeat = [](const std::string& piece, size_t n) {
        std::string out;
        for (size_t i = 0; i < n; ++i) out += piece;
        return out;
    };
    const std::string a = "\x82\xA0";  // "あ"
    // The first text is 32768 characters of two bytes, exactly 65536. The second is 1 + 80000
    // bytes: after the "x" and 32767 whole characters 65535 bytes are used, and the one byte left
    // cannot hold another character.
    const struct {
        std::string text;
        size_t kept;
        bool reported;
    } cases[] = {
        {repeat(a, KEST_PAGE_TEXT_LIMIT / 2), KEST_PAGE_TEXT_LIMIT, false},
        // The last byte of the bound would split a character: it goes with it.
        {"x" + repeat(a, 40000), KEST_PAGE_TEXT_LIMIT - 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        calls.clear();
        Text(c.text.c_str());
        // Enter every 500 ms: the page ends at the first press after its text is shown.
        std::string presses;
        for (int i = 0; i < 10; ++i) presses += "+450 key enter down\n+50 key enter up\n";
        Script(presses);
        EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
        // The presses left over are spent here, not in the next page or test.
        for (int i = 0; i < 1000 && kp::headless::ScriptLinesLeft() > 0; ++i) KestRunFrame();
        std::vector<std::string> texts, logs;
        for (const std::string& call : calls) {
            // A search from position 0 matches only at the start, so a text that contains "log "
            // is not taken for a report.
            if (call.rfind("text ", 0) == 0) texts.push_back(call.substr(5));
            if (call.rfind("log ", 0) == 0) logs.push_back(call.substr(4));
        }
        // Exactly one text call: the window gets the cut text and never the long one first.
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0], c.text.substr(0, c.kept));
        EXPECT_EQ(std::string(player->page->GetString("text/text")->Get()), texts[0]);
        ASSERT_EQ(logs.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(logs[0], kp::Lit("テキストが長すぎるため65536バイトで切りました"));
        }
    }
}

TEST_F(PageTest, ClickWithAFocusedSpriteDoesNotEndThePage) {
    Text("hello");
    ref_ptr<sprite_test::Probe> button = Add(new sprite_test::Probe("button", 0, 0, 10, 10));
    Frame();
    button->SetFocus();
    Script("+100 key enter down\n+150 key enter up\n");
    // The focused sprite keeps the click from ending the page, so the break in frame 60 is the way
    // out; without it PlayPage would go on waiting.
    app->onFrame = [this](int32_t frame) {
        if (frame == 60) director->BreakWait();
    };
    const int32_t before = app->frames;
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_GE(app->frames, 60);  // only the break ended it
    EXPECT_GT(app->frames, before);
}

TEST_F(PageTest, HeldMessageSkipEndsInTheFirstTurn) {
    Text("skipped");
    // A reveal of 100 seconds cannot run out within 60 frames, so an early end shows that the skip
    // finished it, even with a voice on the page.
    window->revealMs = 100000;
    player->skipModes = {3};
    player->page->GetString("text/voice")->Set("v001");
    const int32_t before = app->frames;
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_GT(window->finishes, 0);
    EXPECT_LT(app->frames - before, 60);
    EXPECT_TRUE(Called("clear"));
}

TEST_F(PageTest, HighTextSpeedRevealsAtOnce) {
    Text("fast");
    window->revealMs = 100000;
    player->global->GetString("config/screen/text_speed")->Set("high");
    // The break in each frame removes the wait for a click. What could still hold the page is the
    // reveal, and its 100 seconds would not fit into 80 frames.
    app->onFrame = [this](int32_t) { director->BreakWait(); };
    const int32_t before = app->frames;
    director->PlayPage();
    EXPECT_LT(app->frames - before, 80);
}

TEST_F(PageTest, RequestAnsweringTwoEndsThePageWithTheEndSteps) {
    Text("asking");
    director->historyResult = KEST_SC_SEQ_END;
    app->onFrame = [this](int32_t frame) {
        if (frame == 70) player->PostRequest("history", "");
    };
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_END);
    EXPECT_TRUE(Called("handled history"));
    // The last call counts: the page still clears its window after the request was answered,
    // unlike a quit, which leaves PlayPage by an exception.
    EXPECT_EQ(calls.back(), "clear");
}

TEST_F(PageTest, HiddenWindowWithUnchangedPlanes) {
    player->page->GetLong("page_setting/window/hide")->Set(1);
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_FALSE(window->IsVisible());
    // Back at its place after being raised above the scene fader.
    EXPECT_EQ(window->GetParent(), director->GetRootSprite());
    EXPECT_EQ(window->GetOrder(), 100);
}

TEST_F(PageTest, ChangedPlanesRaiseTheWindowUntilTheEnd) {
    Text("new place");
    player->page->GetLong("plane/bg/no")->Set(4);
    bool sawRaised = false;
    app->onFrame = [&](int32_t) {
        // Looked at during the frames because the window is back under the director's root, at
        // order 100, by the time PlayPage returns.
        if (window->GetParent() == root.get() && window->GetOrder() == 10001) sawRaised = true;
        director->BreakWait();
    };
    director->PlayPage();
    EXPECT_TRUE(sawRaised);
    EXPECT_TRUE(Called("bg 4 0"));
    EXPECT_EQ(window->GetParent(), director->GetRootSprite());
    EXPECT_EQ(window->GetOrder(), 100);
}

TEST_F(PageTest, WaitingSceneFadeKeepsTheWindowInPlace) {
    Text("waited");
    player->page->GetLong("plane/bg/no")->Set(4);
    // A stored long 0 is a valid value and is kept: the page waits for the scene fade, and the
    // window is not moved to the root.
    player->page->GetLong("page_setting/scene_fade/nonwait")->Set(0);
    bool sawRaised = false;
    app->onFrame = [&](int32_t) {
        sawRaised = sawRaised || window->GetParent() == root.get();
        director->BreakWait();
    };
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_FALSE(sawRaised);
    EXPECT_TRUE(Called("bg 4 0"));
    EXPECT_EQ(player->page->GetLong("page_setting/scene_fade/nonwait")->Get(), 0);
}

TEST_F(PageTest, DynamicPageCrossFadesOnItsLayers) {
    player->page->GetLong("plane/bg/no")->Set(4);
    player->page->GetLong("page_setting/scene_fade/dynamic")->Set(1);
    bool sawFading = false;
    // Collected over the frames, since the fade has to be over again when PlayPage returns.
    app->onFrame = [&](int32_t) { sawFading = sawFading || director->IsAnyLayerFading(); };
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
    EXPECT_TRUE(sawFading);
    EXPECT_FALSE(director->IsAnyLayerFading());
    EXPECT_NE(static_cast<KestScLayer*>(director->GetLayer("bg"))->GetCurrentSprite(), nullptr);
}

TEST_F(PageTest, QuitPassesWithoutTheEndSteps) {
    Text("bye");
    app->onFrame = [this](int32_t frame) {
        if (frame == 50) app->RequestQuit(0);
    };
    EXPECT_THROW(director->PlayPage(), KestAppQuitException);
    EXPECT_FALSE(Called("clear"));
}

TEST_F(PageTest, NoTextWindowStillEndsThePage) {
    // Without a window there is no reveal to wait for, and the click alone has to end the page.
    director->SetTextWindow(nullptr);
    Text("nobody shows this");
    Script("+400 key enter down\n+450 key enter up\n");
    EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
}

}  // namespace
