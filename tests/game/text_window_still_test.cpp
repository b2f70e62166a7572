// A long page of the text window once it has settled: its groups of character sprites sleep
// (they leave the frame walk and are painted by their group), and every frame must still be
// the frame the job tree draws with every character in it. One run of the same steps with the
// groups' sleep off gives the reference frames; the run with it on must match them pixel for
// pixel, through the reveal, the wait cursor, a hidden and shown window, a window fading, a
// coloured character appended to the settled page, and the next page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/text_window.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"
#include "tests/game/window_fixture.h"
#include "tests/sprite/text_fixture.h"

namespace {

using game_test::GameWindowTest;

struct StillFrame {
    std::string step;
    std::vector<uint32_t> pixels;
};

class TextWindowStill : public GameWindowTest {
protected:
    void SetUp() override {
        GameWindowTest::SetUp();
        if (HasFatalFailure()) return;
        text_test::BindAll(FontOf(FONTSET_TextWindowStyles[2].text), 24, 12, 24, 20);
        text_test::BindAll(FontOf(FONTSET_TextWindowStyles[2].ruby), 10, 5, 10, 8);
    }
    void TearDown() override {
        KestTextSprite::SetGroupSleep(true);
        GameWindowTest::TearDown();
    }

    void Capture(std::vector<StillFrame>& frames, const char* step) {
        IKDrawTarget* target = Root()->GetDrawTarget();
        IKBg* picture = target != nullptr ? target->GetPicture() : nullptr;
        ASSERT_NE(picture, nullptr);
        const RECT r = *picture->GetRect();
        StillFrame f{step, {}};
        for (int32_t y = r.top; y < r.bottom; ++y) {
            const uint32_t* row = picture->GetRowTable()[y];
            f.pixels.insert(f.pixels.end(), row + r.left, row + r.right);
        }
        frames.push_back(std::move(f));
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) KestRunFrame();
    }

    // The same steps for both runs; sleep says whether settled groups may leave the walk.
    std::vector<StillFrame> Run(bool sleep) {
        KestTextSprite::SetGroupSleep(sleep);
        std::vector<StillFrame> frames;
        // Whatever the last run left on the screen is painted over: the first frame redraws it all.
        Root()->GetDrawTarget()->GetPicture()->Fill(0xFF00FF00u, nullptr);
        Root()->GetDrawTarget()->GetDirtyRects()->AddRect(nullptr);
        ref_ptr<AVG_TextWindow> window(new AVG_TextWindow(director.get()));
        Root()->AddChild(window.get(), 100);
        KestRunFrame();
        KestTextSprite* text = window->GetTextSprite();
        // 700 characters: three groups, the last one partly filled.
        std::string page;
        while (page.size() < 1400) page += kp::Lit("春の風が吹き抜ける町で、二人は約束を交わした。");
        page.resize(1400);
        window->SetName(kp::Lit("ヌエリ"), "");
        window->SetText(page.c_str());
        window->SetState("text_effect");
        Frames(3);
        Capture(frames, "revealing");
        Frames(20);
        Capture(frames, "revealing later");
        window->RequestFinish(3);
        for (int i = 0; i < 100 && window->IsBusy(); ++i) KestRunFrame();
        Capture(frames, "shown whole");
        window->SetWaitCursor(true);
        Frames(2);
        Capture(frames, "wait cursor");
        Frames(30);
        Capture(frames, "still");
        if (sleep) {
            for (const ref_ptr<KestTextGroup>& g : text->GetGroups()) EXPECT_TRUE(g->IsAsleep());
        }
        window->SetVisible(false);
        Frames(2);
        Capture(frames, "hidden");
        window->SetVisible(true);
        Frames(2);
        Capture(frames, "shown again");
        Frames(10);
        window->GetGroup()->SetAlpha(120);
        Frames(1);
        Capture(frames, "window faded");
        window->GetGroup()->SetAlpha(255);
        Frames(10);
        // A coloured character and a line appended to the settled page: the last group wakes.
        window->SetWaitCursor(false);
        text->AddText(kp::Lit("<#FF0000>赤"));
        Frames(1);
        Capture(frames, "appended");
        window->RequestFinish(3);
        Frames(40);
        Capture(frames, "appended shown");
        // A character of a sleeping group changes: its group wakes.
        text->GetChars()[5].container->SetFadeAlpha(100);
        Frames(1);
        Capture(frames, "one character faded");
        text->GetChars()[5].container->SetFadeAlpha(255);
        Frames(30);
        Capture(frames, "settled again");
        // The next page.
        window->SetWaitCursor(false);
        window->ClearText();
        window->SetName(kp::Lit("ヌエリ"), "");
        window->SetText(kp::Lit("次のページ。"));
        window->SetState("text_effect");
        Frames(2);
        Capture(frames, "next page");
        window->RequestFinish(3);
        Frames(40);
        Capture(frames, "next page shown");
        window->RemoveFromParent();
        KestRunFrame();
        return frames;
    }
};

TEST_F(TextWindowStill, ASettledLongPageDrawsTheFramesOfTheWholeTree) {
    const std::vector<StillFrame> reference = Run(false);
    const std::vector<StillFrame> sleeping = Run(true);
    ASSERT_EQ(reference.size(), sleeping.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        const std::vector<uint32_t>& a = reference[i].pixels;
        const std::vector<uint32_t>& b = sleeping[i].pixels;
        ASSERT_EQ(a.size(), b.size());
        size_t differ = 0, first = a.size();
        for (size_t p = 0; p < a.size(); ++p) {
            if (a[p] == b[p]) continue;
            if (differ++ == 0) first = p;
        }
        EXPECT_EQ(differ, 0u) << reference[i].step << ": first differing pixel " << first;
    }
    // The changes show at all in the reference run.
    EXPECT_NE(reference[6].pixels, reference[7].pixels);    // shown again / window faded
    EXPECT_NE(reference[9].pixels, reference[10].pixels);   // appended shown / one character faded
}

}  // namespace
