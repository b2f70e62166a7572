// Free play: the rows of the select screen from the table, the choice when buttons are on in
// the same frame, the game each choice starts, and the title music after a game.
#include <gtest/gtest.h>

#include "audio/music_mng.h"
#include "core/frame_wait.h"
#include "minigame/free_play.h"
#include "tests/minigame/run_fixture.h"

using namespace minigame_run_test;

namespace {

class FreePlay : public MinigameRun {
protected:
    void SetUp() override {
        MinigameRun::SetUp();
        if (HasFatalFailure()) return;
        IKCDBNode* table = player->GetTableNode();
        for (int n : {101, 120, kFixtureSong, kNoNotesSong}) table->DeleteNode(("music/" + std::to_string(n)).c_str());
    }

    // Runs free play; while a select screen is open and nothing is chosen yet, `choose` gets
    // the visit's number and the screen's buttons in root order (easy, hard per row, then
    // close) after every frame, and turns buttons on (the screen reads them once its fade-in
    // is over).
    void Run(std::function<void(int, std::vector<PatternButton*>&)> choose) {
        app->hook = [&] {
            const size_t rows = Starting("rows").size();
            if (rows == 0 || rows <= Starting("choice").size()) return;
            std::vector<PatternButton*> buttons = RootChildren<PatternButton>(root);
            choose(static_cast<int>(rows) - 1, buttons);
        };
        PressesFrom(0, 60000);
        AvgRunFreePlay();
        app->hook = nullptr;
    }
};

TEST_F(FreePlay, RowsFromTheTableAndTheChoices) {
    Song(100, "fx.wav", "fx", "Song A");
    Song(105, "fx.wav", "fx", nullptr);  // no title: an empty label
    Song(120, "fx.wav", "fx", "Song C");
    std::vector<std::pair<int, int>> labels, easy, hard;
    bool titleMusic = false;
    Run([&](int visit, std::vector<PatternButton*>& b) {
        ASSERT_EQ(b.size(), 7u);
        if (visit == 0) {
            labels.clear();
            easy.clear();
            hard.clear();
            for (ZB_SongSp* row : RootChildren<ZB_SongSp>(root)) {
                labels.emplace_back(static_cast<int>(row->GetPosition()[0]), static_cast<int>(row->GetPosition()[1]));
            }
            for (int i = 0; i < 3; ++i) {
                easy.emplace_back(static_cast<int>(b[2 * i]->GetPosition()[0]), static_cast<int>(b[2 * i]->GetPosition()[1]));
                hard.emplace_back(static_cast<int>(b[2 * i + 1]->GetPosition()[0]), static_cast<int>(b[2 * i + 1]->GetPosition()[1]));
            }
            b[0]->SetOn(true);  // easy and hard of song 100 together: easy
            b[1]->SetOn(true);
        } else {
            IKMusicMng* music = KestIfSingleton<IKMusicMng>::Get(IID_KestMusicMngInstance);
            titleMusic = music != nullptr && music->IsPlaying();
            b[5]->SetOn(true);  // a row button with close: close
            b[6]->SetOn(true);
        }
    });
    // "%bgm" is 80,100 .. 480,460: a pitch of 120; the buttons 6 px above their row.
    EXPECT_EQ(labels, (std::vector<std::pair<int, int>>{{80, 100}, {80, 220}, {80, 340}}));
    EXPECT_EQ(easy, (std::vector<std::pair<int, int>>{{500, 100}, {500, 220}, {500, 340}}));
    EXPECT_EQ(hard, (std::vector<std::pair<int, int>>{{620, 100}, {620, 220}, {620, 340}}));
    EXPECT_EQ(Starting("rows"), (std::vector<std::string>{"rows 100 105 120", "rows 100 105 120"}));
    EXPECT_EQ(Starting("choice"), (std::vector<std::string>{"choice 200", "choice 0"}));
    EXPECT_EQ(Starting("start"), (std::vector<std::string>{"start mode 1 song 100 bg 5131 hard 0 option 1"}));
    EXPECT_TRUE(Saw("notes 1")) << "the easy chart";
    EXPECT_TRUE(titleMusic);
    EXPECT_EQ(player->GetTableNode()->FindString("music/105/title"), nullptr);
    EXPECT_EQ(RootLayout(root), "") << "a frame after the end";
}

TEST_F(FreePlay, HardOnTheLastSongAndAScreenWithoutSongs) {
    Song(199, "fx.wav", "fx", "Last");
    std::vector<std::string> layouts;
    Run([&](int visit, std::vector<PatternButton*>& b) {
        if (visit == 0) {
            b[1]->SetOn(true);
        } else {
            b.back()->SetOn(true);
        }
    });
    EXPECT_EQ(Starting("choice"), (std::vector<std::string>{"choice 199", "choice 0"}));
    EXPECT_EQ(Starting("start"), (std::vector<std::string>{"start mode 1 song 199 bg 5131 hard 1 option 1"}));
    EXPECT_TRUE(Saw("notes 2")) << "the hard chart";

    player->GetTableNode()->DeleteNode("music/199");
    events.clear();
    layouts.clear();
    Run([&](int, std::vector<PatternButton*>& b) {
        if (layouts.empty()) layouts.push_back(RootLayout(root));
        ASSERT_EQ(b.size(), 1u);
        b.front()->SetOn(true);
    });
    EXPECT_EQ(layouts, (std::vector<std::string>{"10 picture|20 button"}));
    EXPECT_EQ(Starting("rows"), (std::vector<std::string>{"rows"}));
    EXPECT_EQ(Starting("choice"), (std::vector<std::string>{"choice 0"}));
}

}  // namespace
