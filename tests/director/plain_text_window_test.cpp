// The plain text window of the developer tools: how its states end, the wait mark, and the
// fit of its text; and the play director that brings it along with the default layers.
#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/director/director_fixture.h"
#include "tools/common/default_fonts.h"
#include "tools/common/plain_text_window.h"
#include "tools/common/play_director.h"

namespace {

using namespace director_test;

class PlainWindowTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        ASSERT_TRUE(KestPublishDefaultFonts(error)) << error;
        window = ref_ptr<PlainTextWindow>(new PlainTextWindow());
        root->AddChild(window.get(), 100);
        Frame(16);
    }
    void TearDown() override {
        window->RemoveFromParent();
        Frame(16);
        window.release();
        DirectorTest::TearDown();
    }
    // Frames until the window is idle; their number (a limit of 500).
    int32_t FramesWhileBusy() {
        int32_t frames = 0;
        while (window->IsBusy() && frames < 500) {
            Frame(16);
            ++frames;
        }
        return frames;
    }
    bool AllShown() {
        for (const KestTextCharRecord& c : window->GetTextSprite()->GetChars()) {
            if (c.IsBase() && !c.shown) return false;
        }
        return true;
    }

    ref_ptr<PlainTextWindow> window;
};

TEST_F(PlainWindowTest, TextEffectEndsWhenTheRevealIsComplete) {
    const std::string text = kp::Lit("ゆっくり表示される一行のテキストです。");
    struct Case {
        bool finish;
        int32_t minFrames;
        int32_t maxFrames;
    } cases[] = {
        {false, 10, 200},  // about 16 ms per character plus the last one's fade
        {true, 0, 2},
    };
    for (const Case& c : cases) {
        window->ClearText();
        window->SetName(kp::Lit("ミオ"), kp::Lit("ミオ"));
        window->SetText(text.c_str());
        window->SetState("text_effect");
        Frame(16);
        EXPECT_FALSE(AllShown());
        if (c.finish) window->RequestFinish(3);
        const int32_t frames = FramesWhileBusy();
        EXPECT_GE(frames, c.minFrames) << c.finish;
        EXPECT_LE(frames, c.maxFrames) << c.finish;
        EXPECT_TRUE(AllShown()) << c.finish;
        EXPECT_TRUE(window->IsTextDone());
        EXPECT_TRUE(window->IsNameDone());
    }
    // Any other state ends in its first frame.
    window->SetState("open");
    EXPECT_EQ(FramesWhileBusy(), 1);
}

TEST_F(PlainWindowTest, WaitMarkAndOverflow) {
    EXPECT_FALSE(window->GetWaitMark()->IsVisible());
    window->SetWaitCursor(true);
    EXPECT_TRUE(window->IsWaitCursor());
    EXPECT_TRUE(window->GetWaitMark()->IsVisible());
    window->SetWaitCursor(false);
    EXPECT_FALSE(window->GetWaitMark()->IsVisible());

    // Six lines do not fit: the reveal still ends, with the last character that fits.
    std::string lines;
    for (int i = 0; i < 6; ++i) lines += kp::Lit("一行\\n");
    window->SetText(lines.c_str());
    window->SetState("text_effect");
    EXPECT_LT(FramesWhileBusy(), 500);
    EXPECT_FALSE(window->IsTextDone());
    EXPECT_TRUE(window->IsNameDone());
}

TEST_F(DirectorTest, PlayDirectorBringsItsTextWindow) {
    std::string error;
    ASSERT_TRUE(KestPublishDefaultFonts(error)) << error;
    ref_ptr<PlayDirector> play(new PlayDirector());
    play->Init(player.get());
    play->Start();
    KestScTextWindow* window = play->GetTextWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParent(), play->GetRootSprite());
    EXPECT_NE(play->GetLayer("bg"), nullptr);
    play->Stop();
    EXPECT_EQ(play->GetTextWindow(), nullptr);
    EXPECT_EQ(play->GetLayer("bg"), nullptr);
    play->Term();
}

}  // namespace
