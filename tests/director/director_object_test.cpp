// The director object: start and stop of the stage, the system requests, the windows, layer
// enumeration and table, and the text window's fade.
#include <gtest/gtest.h>

#include "director/sc_scene_layer.h"
#include "tests/director/director_fixture.h"

namespace {

using namespace director_test;

// Takes a director through Init, Start, Stop and Term with a test player and checks what each step
// leaves behind: registered requests, a stage under the root job, and layers and windows hung on
// that stage. The player's calls land in the shared calls list, which is cleared when earlier
// entries would spoil a comparison. Parents in the job tree are the evidence of what is attached.
// The fade curves are tested as plain functions, without a director.
TEST_F(DirectorTest, InitRegistersTheEightRequestsInOrder) {
    director->Init(player.get());
    const std::vector<std::string> expected = {"register win_hide",       "register quit",
                                               "register skip_to_menu",   "register autoplay",
                                               "register autoplay_begin", "register autoplay_end",
                                               "register history",        "register mute"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(director->GetPlayer(), player.get());
    // Bound virtually: the derived director's handler answers; "savetest" is not registered.
    calls.clear();
    player->PostRequest("history", "");
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_CONTINUE);
    player->PostRequest("quit", "");
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_END);
    player->PostRequest("savetest", "");
    EXPECT_EQ(player->ProcessRequest(), KEST_SC_SEQ_FAILED);
    // Only history reaches a handler that records itself, so it leaves two entries; quit and
    // savetest leave the request alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"request history", "handled history", "request quit",
                                               "request savetest"}));
    EXPECT_EQ(director->ExecCommand(player->page.get()), KEST_SC_SEQ_CONTINUE);
    director->Term();
    EXPECT_EQ(director->GetPlayer(), nullptr);
}

TEST_F(DirectorTest, StopAndStartLeaveOneStage) {
    director->Init(player.get());
    EXPECT_EQ(director->GetRootSprite(), nullptr);
    director->Start();
    EXPECT_TRUE(director->IsStarted());
    KestSprite* first = director->GetRootSprite();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetParent(), root.get());
    IKScLayer* bg = director->GetLayer("bg");
    ref_ptr<IKScLayer> keep(bg);  // held, so that the new stage's layer cannot take its address
    director->Stop();
    EXPECT_FALSE(director->IsStarted());
    // IsStarted is checked right after Stop, but the old stage's parent only once a frame has run.
    Frame();
    EXPECT_FALSE(first->HasParent());
    EXPECT_EQ(director->GetLayerCount(), 0);
    director->Start();
    KestSprite* second = director->GetRootSprite();
    EXPECT_NE(second, first);
    int32_t stages = 0;
    // Each match adds 1, so a first stage left beside the second would bring the sum to 2.
    for (KestJob* child : Children(root.get())) stages += child == second || child == first;
    EXPECT_EQ(stages, 1);
    EXPECT_NE(director->GetLayer("bg"), bg);
    EXPECT_EQ(director->GetLayer("bg")->GetParent(), second);
}

TEST_F(DirectorTest, LayerEnumerationAndTable) {
    director->Init(player.get());
    director->Start();
    struct Case {
        int32_t index;
        const char* name;
    };
    // Indexes -1 and 3 lie just outside the three layers; a null name here means that both lookups
    // must give null.
    const Case cases[] = {{-1, nullptr}, {0, "bg"}, {1, "cg"}, {2, "ov"}, {3, nullptr}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        const char* name = director->GetLayerName(k.index);
        if (k.name == nullptr) {
            EXPECT_EQ(name, nullptr);
            EXPECT_EQ(director->GetLayerAt(k.index), nullptr);
        } else {
            EXPECT_STREQ(name, k.name);
            EXPECT_EQ(director->GetLayerAt(k.index), director->GetLayer(k.name));
        }
    }
    // Drawing order follows the orders 0, 12, 15.
    KestSprite* stage = director->GetRootSprite();
    EXPECT_EQ(director->GetLayer("bg")->GetOrder(), 0);
    EXPECT_EQ(director->GetLayer("cg")->GetOrder(), 12);
    EXPECT_EQ(director->GetLayer("ov")->GetOrder(), 15);

    // A second "bg": the table holds the new layer, the old one stays on the stage.
    IKScLayer* old = director->GetLayer("bg");
    IKScLayer* fresh = director->CreateLayer("bg", 0);
    EXPECT_EQ(director->GetLayer("bg"), fresh);
    EXPECT_EQ(old->GetParent(), stage);
    // Removing an unknown name returns 0 and takes nothing out. The count of 3 also shows that the
    // second "bg" took over the first one's entry instead of adding a fourth.
    EXPECT_EQ(director->RemoveLayer("nothing"), 0);
    EXPECT_EQ(director->GetLayerCount(), 3);
    // "st" names go to the stand manager, which has no layers yet.
    EXPECT_EQ(director->GetLayer("st2"), nullptr);
    director->RemoveLayer("cg");
    EXPECT_EQ(director->GetLayer("cg"), nullptr);
    EXPECT_EQ(director->GetLayerCount(), 2);
}

TEST_F(DirectorTest, WindowsAttachAndDetach) {
    director->Init(player.get());
    director->Start();
    EXPECT_EQ(director->SetTextWindow(nullptr), 0);
    // The test's own references keep both windows alive once the director has let go, so their
    // parents can still be read.
    ref_ptr<TestWindow> a(new TestWindow());
    ref_ptr<TestWindow> b(new TestWindow());
    director->SetTextWindow(a.get());
    EXPECT_EQ(a->GetParent(), director->GetRootSprite());
    EXPECT_EQ(a->GetOrder(), 100);
    director->SetTextWindow(b.get());
    EXPECT_EQ(a->GetParent(), director->GetRootSprite());  // only the reference went
    EXPECT_EQ(director->GetTextWindow(), b.get());
    // Null takes the current window off the stage, unlike the replacement above, which left a
    // attached.
    director->SetTextWindow(nullptr);
    EXPECT_FALSE(b->HasParent());
    EXPECT_EQ(director->GetTextWindow(), nullptr);

    // The window and the stand manager held before Start join the stage at Start.
    ref_ptr<TestDirector> early(new TestDirector());
    ref_ptr<TestWindow> c(new TestWindow());
    early->SetTextWindow(c.get());
    EXPECT_FALSE(c->HasParent());
    early->Init(player.get());
    early->Start();
    EXPECT_EQ(c->GetParent(), early->GetRootSprite());
    EXPECT_EQ(early->GetStandMng()->GetParent(), early->GetRootSprite());
    early->Stop();
    early->Term();
}

TEST(DirectorFade, CurvesOfTheTextWindow) {
    struct Case {
        int32_t t;
        int out;
        int in;
    };
    // Times before 0 and past 700 hold the end values. Halfway, at 350, the results fit a squared
    // curve: 255 * 0.25 = 63.75 is cut to 63 and 255 * 0.75 = 191.25 to 191, where a straight line
    // would give 127 for both.
    const Case cases[] = {{-1, 255, 0}, {0, 255, 0}, {350, 63, 191}, {700, 0, 255}, {900, 0, 255}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.t);
        EXPECT_EQ(KestScDirectorFadeOutAlpha(k.t, 700), k.out);
        EXPECT_EQ(KestScDirectorFadeInAlpha(k.t, 700), k.in);
    }
}

TEST_F(DirectorTest, FadeTextWindowRunsFramesOnlyForAChange) {
    StartWithWindow();
    window->SetVisible(false);
    const int32_t before = app->frames;
    director->FadeTextWindow(true, 700);  // already hidden: nothing
    EXPECT_EQ(app->frames, before);
    // A time of 0 still counts as a change: alpha goes from 10 to 255 at once, without a frame.
    window->SetAlpha(10);
    director->FadeTextWindow(false, 0);
    EXPECT_EQ(app->frames, before);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetAlpha(), 255);

    director->FadeTextWindow(true, 700);
    EXPECT_FALSE(window->IsVisible());
    EXPECT_EQ(window->GetAlpha(), 0);
    // No frame has run since before was read, so the difference belongs to this fade alone; 700 /
    // 16 is 43 in integers, the fewest frames it may take.
    EXPECT_GE(app->frames - before, 700 / 16);
    director->FadeTextWindow(false, 700);
    EXPECT_TRUE(window->IsVisible());
    EXPECT_EQ(window->GetAlpha(), 255);
}

TEST_F(DirectorTest, ReportErrorGoesToThePlayersLog) {
    director->Init(player.get());
    calls.clear();
    // The argument itself holds format signs. They must reach the log as plain text, which fails
    // if the finished message is used as a format a second time.
    director->ReportError("page %d: %s", 3, "%s%n");
    EXPECT_EQ(calls, (std::vector<std::string>{"log page 3: %s%n"}));
}

}  // namespace
