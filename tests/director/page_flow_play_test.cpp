// Page flow through the page player: skipping past a voice, how far the skip keys reach on
// "pause" and "stop" pages, timed "wait" pages that take no input, auto play switched on
// during a page, the "high" text speed on pages that may not be skipped, auto-wait pages
// waiting for their voice, and pages without page break.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/input.h"
#include "tests/director/sound_director_fixture.h"
#include "tools/common/page_sound_line.h"
#include "tools/common/recording_music.h"

namespace {

using namespace director_test;

constexpr uint32_t kAdvance = 0x10000010;

class PlayFlowTest : public SoundDirectorTest {
protected:
    void SetUp() override {
        SoundDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        input->AddKey(kAdvance, 0x0D);
        PassStartGate();
        StartWithWindow();
        calls.clear();
    }
    void Page(const char* flag, const char* text, const char* voice = "") {
        player->page = KestCreateCDBNode();
        if (flag != nullptr) player->page->GetString("page_setting/page_skip/pageflag")->Set(flag);
        player->page->GetString("text/text")->Set(text);
        player->page->GetString("text/voice")->Set(voice);
    }
    // ms of engine time that PlayPage took.
    int32_t Play() {
        const int32_t start = counter->GetTime();
        EXPECT_EQ(director->PlayPage(), KEST_SC_SEQ_CONTINUE);
        return counter->GetTime() - start;
    }
    bool Called(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }
    bool Logged(const std::string& line) const {
        const std::vector<std::string> lines = LogLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
};

TEST_F(PlayFlowTest, HeldMessageSkipPlaysNoVoice) {
    // A voice that is not there logs its name when it is loaded: skipping never loads it.
    Page(nullptr, "hello", "skipped.wav");
    player->skipModes = {3};
    EXPECT_LT(Play(), 200);
    EXPECT_FALSE(Logged("KestScVoiceMng: not found: voice/skipped.wav"));
    player->skipModes = {0};
    Page(nullptr, "hello", "played.wav");
    Script("+300 key enter down\n+350 key enter up\n");
    Play();
    EXPECT_TRUE(Logged("KestScVoiceMng: not found: voice/played.wav"));
}

TEST_F(PlayFlowTest, SkipKeysStopAtStopPages) {
    player->skipModes = {2};
    Page("pause", "hello");
    EXPECT_LT(Play(), 200) << "skip level 2 ends a page without page break";
    Page("stop", "hello");
    Script("+1000 key enter down\n+1050 key enter up\n");
    EXPECT_GE(Play(), 1000) << "skipping stops at a stop page until a click";
}

TEST_F(PlayFlowTest, TimedPagesTakeNoInput) {
    const struct {
        const char* flag;
        int32_t atLeast, below;
    } cases[] = {
        {"w", 700, 900},
        {"w,1500", 1500, 1700},
        {"w,0", 100, 300},  // ends once its text is shown (the window reveals for 100 ms)
        {"w,-5", 100, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        calls.clear();
        Page(c.flag, "hello");
        player->PostRequest("history", nullptr);
        Script("+200 key enter down\n+250 key enter up\n");
        const int32_t ms = Play();
        EXPECT_GE(ms, c.atLeast);
        EXPECT_LT(ms, c.below);
        EXPECT_FALSE(Called("request history"));
        player->pending.clear();
    }
    // The page's flow is read twice; the held time is logged once.
    EXPECT_EQ(LogLines(), std::vector<std::string>{"KestScDirector: page wait time -5 ms held to 0 ms"});
}

TEST_F(PlayFlowTest, AutoPlaySwitchedOnDuringThePageStartsItsWaitThen) {
    Page(nullptr, "abc");  // 1970 ms at speed 0
    int32_t switchedAt = -1;
    const int32_t start = counter->GetTime();
    app->onFrame = [&](int32_t) {
        if (switchedAt < 0 && counter->GetTime() - start > 1000) {
            player->settings->GetLong("avg/auto_play/state")->Set(1);
            switchedAt = counter->GetTime();
        }
    };
    Play();
    ASSERT_GE(switchedAt, 0);
    const int32_t end = counter->GetTime();
    EXPECT_GE(end - switchedAt, 1970);
    EXPECT_LT(end - switchedAt, 2100);
}

TEST_F(PlayFlowTest, HighTextSpeedOnlyWhereSkippingIsAllowed) {
    player->global->GetString("config/screen/text_speed")->Set("high");
    window->revealMs = 600;
    for (const auto& [flag, fast] : {std::pair{"page", true}, std::pair{"pause,false", false}}) {
        SCOPED_TRACE(flag);
        Page(flag, "hello");
        int32_t shownAt = -1;
        const int32_t start = counter->GetTime();
        app->onFrame = [&](int32_t) {
            if (shownAt < 0 && window->cursor) {
                shownAt = counter->GetTime() - start;
                director->BreakWait();
            }
        };
        Play();
        ASSERT_GE(shownAt, 0);
        EXPECT_EQ(shownAt < 300, fast) << shownAt;
    }
}

TEST_F(PlayFlowTest, AutoWaitWaitsForTheVoice) {
    player->settings->GetLong("avg/auto_play/state")->Set(1);
    PutWave("voice/long.wav", 2500);
    PutWave("voice/short.wav", 300);
    Page(nullptr, "a", "long.wav");  // 1790 ms of auto wait
    const int32_t withLong = Play();
    EXPECT_GE(withLong, 2500);
    EXPECT_LT(withLong, 2800);
    Page(nullptr, "a", "short.wav");
    const int32_t withShort = Play();
    EXPECT_GE(withShort, 1790);
    EXPECT_LT(withShort, 2000);
}

TEST_F(PlayFlowTest, SoundLineOfAPlayingPage) {
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    player->table->GetString("music/4/filename")->Set("m.wav");
    player->settings->GetLong("avg/auto_play/state")->Set(1);
    PutWave("voice/v.wav", 1000);
    Page(nullptr, "a", "v.wav");  // auto wait 1790 ms
    player->page->GetLong("music/no")->Set(4);
    player->page->GetLong("music/volume")->Set(-1000);
    std::vector<std::string> lines;
    const int32_t start = counter->GetTime();
    app->onFrame = [&](int32_t) {
        const int32_t t = counter->GetTime() - start;  // the voice ends about 1000 ms in
        if ((lines.empty() && window->cursor) || (lines.size() == 1 && t > 1400)) {
            lines.push_back(KestPageSoundLine(director.get(), player->page.get()));
        }
    };
    Play();
    EXPECT_EQ(lines, (std::vector<std::string>{"music 4 -1000 voice on wait 1790", "music 4 -1000 voice off wait 1790"}));
    music->Withdraw();
}

TEST_F(PlayFlowTest, PageWithoutBreakKeepsItsText) {
    // One click for each page (a new script would drop the first click's key-up).
    Script("+300 key enter down\n+320 key enter up\n+1500 key enter down\n+1520 key enter up\n");
    Page("p", "first");
    Play();
    EXPECT_TRUE(Called("history 0"));
    EXPECT_FALSE(Called("clear"));
    calls.clear();
    Page(nullptr, "second");
    Play();
    EXPECT_TRUE(Called("history 1"));
    EXPECT_TRUE(Called("clear"));
}

}  // namespace
