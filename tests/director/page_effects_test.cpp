// The page effects: the running-effect table over page sequences (kept, restarted, ended), the
// sound effect's states and fades, and the speaker-driven lowering of a sound.
#include <gtest/gtest.h>

#include "director/sc_effect.h"
#include "tests/director/effect_fixture.h"

namespace {

using namespace director_test;

TEST(EffectSeFades, VolumesFollowTheQuarterCosine) {
    struct Case {
        int32_t volume, t, expected;
    };
    // Fade-in over 1000 ms to 0 and to -1000.
    const Case in[] = {{0, 250, -6467},    {0, 500, -4949},    {0, 750, -2678},   {-1000, 250, -6543},
                       {-1000, 500, -5242}, {-1000, 750, -3296}, {0, 0, -7000},     {0, 1000, 0},
                       {-7000, 500, -7000}, {0, -1, -7000}};
    for (const Case& c : in) EXPECT_EQ(Effect_Se::FadeInVolume(c.volume, c.t, 1000), c.expected) << c.volume << " " << c.t;
    // Fade-out over 1000 ms from 0.
    const Case out[] = {{0, 250, -532}, {0, 500, -2050}, {0, 750, -4321}, {0, 1000, -7000}, {0, -1, 0}, {-7000, 10, -7000}};
    for (const Case& c : out) EXPECT_EQ(Effect_Se::FadeOutVolume(c.volume, c.t, 1000), c.expected) << c.t;
}

TEST_F(EffectTest, SeEntryKeepsPlayingAcrossPagesAndEndsWithItsEntry) {
    RunPage({Line("se", {{"file", "a.wav"}, {"id", "one"}, {"fadeout", "0"}})});
    // The line stored the entry; the entry step of the same page started the effect.
    ASSERT_NE(player->page->FindNode("effect/continual/one"), nullptr);
    Frames(3);
    ASSERT_EQ(se->played, std::vector<std::string>{"se/a.wav"});
    EXPECT_EQ(CtrlId("one"), 1);
    se->playing[1] = false;  // a one-shot that ran out is not started again
    NextPage();
    RunPage({});
    Frames(3);
    EXPECT_EQ(se->played.size(), 1u);
    // "stop" removes the entry: the effect fades out over its fade-out (0 here) and goes.
    NextPage();
    RunPage({Line("stop", {{"id", "one"}})});
    EXPECT_EQ(player->page->FindNode("effect/continual/one"), nullptr);
    Frames(4);
    EXPECT_EQ(se->stopped, std::vector<int32_t>{1});
}

TEST_F(EffectTest, LoopStoppedFromOutsideRestartsOnTheNextPage) {
    RunPage({Line("se_loop", {{"file", "rain.wav"}})});
    Frames(2);
    ASSERT_EQ(se->played, std::vector<std::string>{"se/rain.wav loop"});
    EXPECT_EQ(CtrlId("env_se"), 1);
    NextPage();
    RunPage({});
    Frames(2);
    EXPECT_EQ(se->played.size(), 1u);  // still playing: unchanged
    se->playing[1] = false;
    NextPage();
    RunPage({});
    Frames(2);
    EXPECT_EQ(se->played.size(), 2u);
    EXPECT_EQ(CtrlId("env_se"), 2);
}

TEST_F(EffectTest, SameIdStoredAgainFadesTheOldSoundWhileTheNewStarts) {
    RunPage({Line("se_loop", {{"file", "a.wav"}, {"id", "bg"}, {"fadeout", "500"}})});
    Frames(3);
    NextPage();
    RunPage({Line("se_loop", {{"file", "b.wav"}, {"id", "bg"}})});
    Frames(3);
    ASSERT_EQ(se->played, (std::vector<std::string>{"se/a.wav loop", "se/b.wav loop"}));
    EXPECT_LT(se->volumes[1], 0);  // fading out
    EXPECT_GT(se->volumes[1], -7000);
    EXPECT_TRUE(se->stopped.empty());
    Frames(40);
    EXPECT_EQ(se->stopped, std::vector<int32_t>{1});
    EXPECT_TRUE(se->IsPlaying(2));
}

TEST_F(EffectTest, StopEndsALoopAtOnceAndSeStopFadesOver1500Ms) {
    struct Case {
        const char* word;
        int32_t minFrames;  // frames the sound keeps playing after the end request
    };
    for (const Case& c : {Case{"stop", 0}, Case{"se_stop", 1500 / 16 - 1}}) {
        SCOPED_TRACE(c.word);
        player->page->DeleteNode("effect");
        se->stopped.clear();
        RunPage({Line("se_loop", {{"file", "a.wav"}, {"id", "x"}})});
        Frames(3);
        const int32_t id = se->nextId - 1;
        NextPage();
        RunPage({Line(c.word, {{"id", "x"}})});
        int32_t frames = 0;
        while (se->IsPlaying(id) && frames < 200) {
            KestRunFrame();
            ++frames;
        }
        EXPECT_GE(frames, c.minFrames);
        EXPECT_LE(frames, c.minFrames + 6);
        NextPage();
    }
}

TEST_F(EffectTest, UnknownCommandMakesNoRecordAndCtrlIdGoesBackToMinusOne) {
    const size_t stage = Children(director->GetRootSprite()).size();
    player->page->CreateNode("effect/continual/odd")->GetString("command")->Set("sparkle");
    RunPage({Line("se", {{"file", "a.wav"}, {"id", "s"}, {"fadeout", "0"}})});
    Frames(2);
    EXPECT_EQ(CtrlId("s"), 1);
    EXPECT_EQ(Children(director->GetRootSprite()).size(), stage + 1);  // one effect
    NextPage();
    player->page->DeleteNode("effect/continual/s");
    RunPage({});
    Frames(4);
    EXPECT_EQ(Children(director->GetRootSprite()).size(), stage);
}

TEST_F(EffectTest, AutoFaderLowersTheTargetWhileAnyListedSpeakerTalks) {
    RunPage({Line("se_loop", {{"file", "a.wav"}, {"id", "env"}}),
             Line("se_auto_mute", {{"target_id", "env"}, {"true_name", "Mio"}})});
    Frames(3);
    ASSERT_TRUE(se->IsPlaying(1));
    EXPECT_EQ(se->volumes[1], 0);  // first page: driven to the start volume, 0
    NextPage();
    player->page->GetString("text/true_name")->Set("Ren\x81\x97Mio");  // "Ren＠Mio"
    RunPage({});
    // The pending state is applied at the next frame; then the ramp runs 1000 ms.
    KestRunFrame();
    KestTimeCounter clock;
    clock.Reset(0, 0);
    std::vector<std::pair<int32_t, int32_t>> samples;
    while (clock.GetTime() < 1100) {
        KestRunFrame();
        samples.emplace_back(clock.GetTime(), se->volumes[1]);
    }
    // Anchors at 250, 500, 750 ms (to one frame) and the floor at the end.
    auto at = [&samples](int32_t ms) {
        for (const auto& [t, v] : samples) {
            if (t >= ms) return v;
        }
        return 1;
    };
    EXPECT_NEAR(at(250), -1025, 60);
    EXPECT_NEAR(at(500), -3500, 200);
    EXPECT_NEAR(at(750), -5974, 200);
    EXPECT_EQ(samples.back().second, -7000);
    // The speaker gone: back to full over 1000 ms.
    NextPage();
    player->page->GetString("text/true_name")->Set("Ren");
    RunPage({});
    Frames(70);
    EXPECT_EQ(se->volumes[1], 0);
}

TEST_F(EffectTest, AutoFaderWithoutItsTargetChangesNothing) {
    RunPage({Line("se_auto_mute", {{"target_id", "none"}, {"true_name", "Mio"}})});
    player->page->GetString("text/true_name")->Set("Mio");
    Frames(10);
    EXPECT_TRUE(se->volumes.empty());
}

TEST_F(EffectTest, StopEmptiesTheRunningTable) {
    RunPage({Line("se_loop", {{"file", "a.wav"}, {"id", "bg"}})});
    Frames(2);
    director->Stop();
    KestRunFrame();
    EXPECT_EQ(se->stopped, std::vector<int32_t>{1});
    director->Start();
    // The entry goes on into the next run: a new effect starts it again.
    NextPage();
    RunPage({});
    Frames(2);
    EXPECT_EQ(se->played.size(), 2u);
}

}  // namespace
