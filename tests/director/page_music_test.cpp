// The music ramp and the page music, on a recording music manager: the sub-volume over a
// ramp, a zero-time ramp, Finish during a ramp and before any, and which pieces pages start,
// stop or only make quieter.
#include <gtest/gtest.h>

#include "director/sc_music_mng.h"
#include "tests/director/director_fixture.h"
#include "tools/common/recording_music.h"

namespace {

using namespace director_test;
using Calls = std::vector<std::string>;

// Reads the effect of the music ramp and of PlayPageMusic from a recording music manager, which
// keeps the last sub-volume it was given and a list of the calls made to it. MusicTest hangs a
// ramp under the root sprite, so time reaches it only through Frame, and Run passes time in 10 ms
// steps. PageMusicTest adds a table with two pieces and pairs of page nodes, because what a page
// starts or stops depends on the page before it. The manager is published before the ramp is made
// and withdrawn after its reference is dropped.
class MusicTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before its objects are used.
        if (HasFatalFailure()) return;
        music = ref_ptr<KestRecordingMusic>(new KestRecordingMusic());
        music->Publish();
        music->subVolume = 77;  // not a value any step sets
        ramp = ref_ptr<KestScMusicMng>(new KestScMusicMng());
        root->AddChild(ramp.get(), 0);
        Frame();
    }
    void TearDown() override {
        ramp.release();
        music->Withdraw();
        DirectorTest::TearDown();
    }
    // Frames of 10 ms until ms have passed.
    void Run(int32_t ms) {
        // A time that is no multiple of 10 is rounded up: Run(15) gives two frames, 20 ms.
        for (int32_t t = 0; t < ms; t += 10) Frame(10);
    }
    ref_ptr<KestRecordingMusic> music;
    ref_ptr<KestScMusicMng> ramp;
};

TEST_F(MusicTest, RampMovesTheSubVolume) {
    ramp->Start(0, -3000, 1000);
    EXPECT_EQ(music->subVolume, 77);  // untouched until the next frame
    Run(500);
    EXPECT_EQ(music->subVolume, -1500);
    // Passes the end by 20 ms: the value has to stop at -3000 and not run on to -3060.
    Run(520);
    EXPECT_EQ(music->subVolume, -3000);
    music->subVolume = 77;
    Run(20);
    EXPECT_EQ(music->subVolume, 77) << "the ramp is idle after its end";

    // With no duration and no time passed there is no fraction to compute, so the end value has to
    // come from a rule of its own.
    ramp->Start(-500, -200, 0);
    Frame(0);
    EXPECT_EQ(music->subVolume, -200) << "duration 0: the first step sets the end";
    Frame(10);
    music->subVolume = 77;
    Frame(10);
    EXPECT_EQ(music->subVolume, 77);
}

TEST_F(MusicTest, FinishJumpsToTheEnd) {
    // This ramp is neither started nor in the sprite tree, so the 0 can only come from Finish
    // itself, without a frame.
    ref_ptr<KestScMusicMng> fresh(new KestScMusicMng());
    fresh->Finish();
    EXPECT_EQ(music->subVolume, 0) << "before any ramp: 0";

    ramp->Start(0, -3000, 1000);
    // After 200 of 1000 ms the ramp stands near -600; Finish writes -3000 at once.
    Run(200);
    ramp->Finish();
    EXPECT_EQ(music->subVolume, -3000);
    music->subVolume = 77;
    Run(300);
    EXPECT_EQ(music->subVolume, 77) << "later frames change nothing";
}

class PageMusicTest : public MusicTest {
protected:
    void SetUp() override {
        MusicTest::SetUp();
        if (HasFatalFailure()) return;
        director->Init(player.get());
        Frame();
        IKCDBNode* table = player->table.get();
        table->GetString("music/1/filename")->Set("bgm01.wav");
        table->GetLong("music/1/loop")->Set(1);
        table->GetLong("music/1/start_pos")->Set(44100);
        table->GetString("music/2/filename")->Set("bgm02.wav");
        table->GetLong("music/2/loop")->Set(0);
        table->GetLong("music/2/start_pos")->Set(0);
    }
    // The three times differ, so a mixed-up one shows in the recorded call. A start frame of 0
    // leaves the choice to the table's start_pos.
    static void Music(IKCDBNode* page, int32_t no, int32_t volume = 0, int32_t from = 0) {
        page->GetLong("music/no")->Set(no);
        page->GetLong("music/volume")->Set(volume);
        page->GetLong("music/from")->Set(from);
        page->GetLong("page_setting/music_fade/fadein_time")->Set(500);
        page->GetLong("page_setting/music_fade/fadeout_time")->Set(300);
        page->GetLong("page_setting/music_fade/volchange_time")->Set(1000);
    }
};

TEST_F(PageMusicTest, PagesAgainstTheirPreviousPage) {
    const struct {
        const char* what;
        int32_t no, volume, from;
        int32_t prevNo, prevVolume;  // prevNo -1: no previous page
        // A PlayFile line holds the file, the loop flag, the fade-in time, the fade-out time and
        // the start frame, so 500 and 300 come from the page while the loop flag comes from the
        // table.
        Calls calls;
    } cases[] = {
        {"first page without music, null previous", 0, 0, 0, -1, 0, {"Stop 300"}},
        {"no music after no music", 0, 0, 0, 0, 0, {}},
        {"music ends", 0, 0, 0, 1, 0, {"Stop 300"}},
        {"same piece and volume", 1, -500, 0, 1, -500, {}},
        {"a new piece from the table's start", 1, 0, 0, 0, 0, {"PlayFile music/bgm01.wav 1 500 300 44100"}},
        {"a start frame of the page", 1, 0, 22050, 2, 0, {"PlayFile music/bgm01.wav 1 500 300 22050"}},
        {"a piece that does not loop", 2, 0, 0, -1, 0, {"PlayFile music/bgm02.wav 0 500 300 0"}},
        {"a number without table entry", 9, 0, 0, 1, 0, {"Stop 300"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        music->calls.clear();
        ref_ptr<IKCDBNode> page = KestCreateCDBNode();
        ref_ptr<IKCDBNode> prev = KestCreateCDBNode();
        Music(page.get(), c.no, c.volume, c.from);
        Music(prev.get(), c.prevNo, c.prevVolume);
        // A null previous page differs from one with number 0: without music the first gives a
        // Stop, the second no call.
        director->PlayPageMusic(page.get(), c.prevNo < 0 ? nullptr : prev.get());
        EXPECT_EQ(music->calls, c.calls);
    }
}

TEST_F(PageMusicTest, NewPieceAndVolumeChangeRamp) {
    ref_ptr<IKCDBNode> first = KestCreateCDBNode();
    ref_ptr<IKCDBNode> second = KestCreateCDBNode();
    ref_ptr<IKCDBNode> empty = KestCreateCDBNode();
    Music(first.get(), 1, -2000);
    director->PlayPageMusic(first.get(), empty.get());
    Frame(10);
    EXPECT_EQ(music->subVolume, -2000) << "a new piece plays at its page's level from the next frame";

    // The ramp starts from the previous page's volume, not from the -2000 still set: halfway from
    // 0 to -1000 is -500, while a start at -2000 would give -1500.
    Music(first.get(), 1, 0);
    Music(second.get(), 1, -1000);
    music->calls.clear();
    director->PlayPageMusic(second.get(), first.get());
    EXPECT_TRUE(music->calls.empty()) << "the piece keeps playing";
    Run(500);
    EXPECT_EQ(music->subVolume, -500);
    Run(520);
    EXPECT_EQ(music->subVolume, -1000) << "10 dB quieter after one second";

    // A volume from a script outside the device's range is held: -10000 at the most.
    Music(first.get(), 1, -20000);
    director->PlayPageMusic(first.get(), second.get());
    Run(1100);
    EXPECT_EQ(music->subVolume, -10000);
}

TEST_F(PageMusicTest, FirstPageThroughThePagePlayer) {
    // The player's previous page before the first is its empty node: number 0, so a first
    // page without music stops nothing.
    director->SetTextWindow(new TestWindow());
    director->Start();
    music->calls.clear();
    director->PlayPage();
    EXPECT_TRUE(music->calls.empty());
    // Only the current page gets the number; the previous one still has 0, so piece 1 counts as
    // new.
    Music(player->page.get(), 1);
    director->PlayPage();
    EXPECT_EQ(music->calls, Calls{"PlayFile music/bgm01.wav 1 500 300 44100"});
}

}  // namespace
