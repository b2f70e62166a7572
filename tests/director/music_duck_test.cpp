// The hot-key job's music ducking with the real voice manager and the player's real observe
// job: the four phases against the ramp formula, the level held while the voice plays over the
// observe job's own level, the settings that switch it off, a voice that starts while the
// music comes back, and the order in the root job that lets the duck win.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/frame_wait.h"
#include "tests/director/sound_director_fixture.h"
#include "tools/common/recording_music.h"

namespace {

using namespace director_test;

// A music manager that keeps the first volume, as the real one does.
class VolumeMusic : public KestRecordingMusic {
public:
    HRESULT SetVolume(int32_t level) override {
        volume = level;
        return S_OK;
    }
    int32_t GetVolume() override { return volume; }
    int32_t volume = 0;
};

class DuckDirector : public TestDirector {
public:
    int32_t Phase() const { return hotKeyJob_.get() != nullptr ? hotKeyJob_->GetDuckPhase() : -1; }
};

struct Sample {
    int32_t time, phase, volume;
};

class MusicDuckTest : public SoundDirectorTest {
protected:
    void SetUp() override {
        SoundDirectorTest::SetUp();
        if (HasFatalFailure()) return;
        PassStartGate();
        music = ref_ptr<VolumeMusic>(new VolumeMusic());
        music->Publish();
        // The player's own start: its observe job goes under the root job and sets the music's
        // level from "config/volume/bgm" (-2: -200) every frame; then the director starts.
        ASSERT_EQ(player->Initialize(player->settings.get(), false), S_OK);
        player->KestScenario::GetGlobalNode()->GetLong("config/volume/bgm")->Set(-2);
        director = ref_ptr<TestDirector>(duck = new DuckDirector());
        StartWithWindow();
        player->global->GetString("config/avg/music_over_voice")->Set("down");
        PutWave("voice/long.wav", 2000);
        PutWave("voice/short.wav", 200);
    }
    void TearDown() override {
        SoundDirectorTest::TearDown();
        if (music.get() != nullptr) music->Withdraw();
    }

    void Voice(const char* name) {
        KestScVoiceMng* voices = director->GetVoiceMng();
        ASSERT_EQ(voices->Load(name, "", 0), S_OK);
        ASSERT_EQ(voices->Play(), S_OK);
    }
    // Runs frames while until(sample) is false, at most 400; the samples after each frame.
    std::vector<Sample> Run(const std::function<bool(const Sample&)>& until) {
        std::vector<Sample> out;
        for (int32_t n = 0; n < 400; ++n) {
            KestRunFrame();
            out.push_back({counter->GetTime(), duck->Phase(), music->volume});
            if (until(out.back())) break;
        }
        return out;
    }
    static bool Idle(const Sample& s) { return s.phase == 0; }

    DuckDirector* duck = nullptr;
    ref_ptr<VolumeMusic> music;
};

TEST_F(MusicDuckTest, LowersHoldsAndRestoresOverTheObserveJobsLevel) {
    Run([](const Sample& s) { return s.volume == -200; });
    ASSERT_EQ(music->volume, -200);
    Voice("long.wav");
    const std::vector<Sample> samples = Run([](const Sample& s) { return s.phase == 3; });
    // The frame that sees the voice starts the ramp; every later frame of the ramp is the
    // saved level minus the ramp's depth at its time, then the full 1000 while the voice plays.
    ASSERT_GE(samples.size(), 3u);
    size_t i = 0;
    while (i < samples.size() && samples[i].phase != 2) ++i;
    ASSERT_LT(i, samples.size());
    const int32_t start = samples[i].time;
    EXPECT_EQ(samples[i].volume, -200);
    int32_t held = 0;
    for (++i; i < samples.size(); ++i) {
        const Sample& s = samples[i];
        if (s.phase == 2) {
            EXPECT_EQ(s.volume, -200 - KestScDirectorDuckDepth(s.time - start, 0, 1000)) << s.time - start;
        } else if (s.phase == 1) {
            EXPECT_GE(s.time - start, 700);
            EXPECT_EQ(s.volume, -1200) << s.time - start;
            ++held;
        }
    }
    EXPECT_GT(held, 50);  // about 1.3 s of the voice at 16 ms a frame
    EXPECT_FALSE(director->GetVoiceMng()->IsPlaying());
    // Restored over 700 ms, then the observe job's level again.
    const std::vector<Sample> back = Run(Idle);
    ASSERT_FALSE(back.empty());
    const int32_t from = samples.back().time;
    for (const Sample& s : back) {
        if (s.phase == 3) {
            EXPECT_EQ(s.volume, -200 - KestScDirectorDuckDepth(s.time - from, 1000, 0)) << s.time - from;
        }
    }
    EXPECT_GE(back.back().time - from, 700);
    EXPECT_LT(back.back().time - from, 740);
    EXPECT_EQ(back.back().volume, -200);
}

TEST_F(MusicDuckTest, SettingsOtherThanDownLeaveTheMusicAlone) {
    for (const char* mode : {"disable", ""}) {
        player->global->GetString("config/avg/music_over_voice")->Set(mode);
        Voice("short.wav");
        for (const Sample& s : Run([this](const Sample&) { return !director->GetVoiceMng()->IsPlaying(); })) {
            EXPECT_EQ(s.phase, 0) << mode;
            EXPECT_EQ(s.volume, -200) << mode;
        }
    }
}

TEST_F(MusicDuckTest, SwitchedOffWhileLoweredComesBack) {
    Voice("long.wav");
    Run([](const Sample& s) { return s.phase == 1; });
    player->global->GetString("config/avg/music_over_voice")->Set("disable");
    const std::vector<Sample> back = Run(Idle);
    ASSERT_GE(back.size(), 2u);
    EXPECT_EQ(back.front().phase, 3);  // the frame that sees the switch starts the way back
    EXPECT_TRUE(director->GetVoiceMng()->IsPlaying());
    EXPECT_EQ(back.back().volume, -200);
}

TEST_F(MusicDuckTest, AVoiceStartingWhileTheMusicComesBackWaitsForTheEnd) {
    Voice("short.wav");
    Run([](const Sample& s) { return s.phase == 3; });
    Voice("long.wav");
    const std::vector<Sample> back = Run([](const Sample& s) { return s.phase != 3; });
    ASSERT_FALSE(back.empty());
    EXPECT_EQ(back.back().phase, 0);
    EXPECT_EQ(back.back().volume, -200);
    const std::vector<Sample> again = Run([](const Sample& s) { return s.phase == 2; });
    EXPECT_EQ(again.size(), 1u);  // lowered again from the next frame on
}

TEST_F(MusicDuckTest, TheObserveJobRunsBeforeTheDirectorsStage) {
    // Both set the music's first volume every frame: the later one wins.
    std::vector<KestJob*> jobs = Children(root.get());
    size_t observe = jobs.size(), stage = jobs.size();
    for (size_t i = 0; i < jobs.size(); ++i) {
        if (jobs[i] == player->GetObserveJob()) observe = i;
        if (jobs[i] == director->GetRootSprite()) stage = i;
    }
    ASSERT_LT(observe, jobs.size());
    ASSERT_LT(stage, jobs.size());
    EXPECT_LT(observe, stage);
}

}  // namespace
