// The sound-effect manager over the real device and sounds on the headless virtual device.
// A frame here is one Update followed by 20 ms of the clock.
#include <gtest/gtest.h>

#include "audio/se_mng_impl.h"
#include "tests/audio/manager_fixture.h"

namespace {

class SeTest : public audio_test::ManagerTest {
protected:
    void SetUp() override {
        ManagerTest::SetUp();
        Put("se/long.wav", audio_test::ShortSound(44100));  // 1 s
        Put("se/short.wav", audio_test::ShortSound(2205));  // 50 ms
        se = ref_ptr<KestSeMng>(new KestSeMng());
        se->Init(device.get());
    }
    void TearDown() override {
        se.release();
        ManagerTest::TearDown();
    }
    void Frame() {
        se->Update();
        PumpFor(20);
    }
    int32_t Play(int32_t key, bool loop = false) {
        int32_t id = 99;
        EXPECT_EQ(se->Play(key, loop, &id), S_OK);
        return id;
    }
    ref_ptr<KestSeMng> se;
};

TEST_F(SeTest, OneStartPerKeyAndFrame) {
    se->Register(1, "se/long.wav", 4);
    EXPECT_EQ(Play(1), 0);
    EXPECT_EQ(Play(1), -1);
    EXPECT_EQ(Play(1), -1);
    EXPECT_EQ(se->GetPlayingCount(), 1u);
    Frame();
    EXPECT_EQ(Play(1), 1);
    EXPECT_TRUE(se->IsPlaying(0));
    EXPECT_TRUE(se->IsPlaying(1));
    EXPECT_TRUE(se->IsKeyPlaying(1));
    // Looping requests bypass the voices and the rule: two streams in one frame.
    EXPECT_EQ(Play(1, true), 2);
    EXPECT_EQ(Play(1, true), 3);
    ToNextTick();
    EXPECT_TRUE(se->IsPlaying(2));
    EXPECT_TRUE(se->IsPlaying(3));
}

TEST_F(SeTest, TheEarliestVoiceIsStolenUnderANewIdentifier) {
    se->Register(1, "se/long.wav", 2);
    const int32_t a = Play(1);
    Frame();
    const int32_t b = Play(1);
    se->SetSoundVolume(a, -700);
    Frame();
    const int32_t c = Play(1);
    EXPECT_EQ(c, 2);
    EXPECT_FALSE(se->IsPlaying(a));
    EXPECT_EQ(se->GetSoundVolume(a), 0);  // no longer known
    EXPECT_TRUE(se->IsPlaying(b));
    EXPECT_TRUE(se->IsPlaying(c));
    // The stolen voice keeps its own volume.
    EXPECT_EQ(se->GetSoundVolume(c), -700);
    EXPECT_EQ(se->GetPlayingCount(), 2u);
}

TEST_F(SeTest, VoiceCountsAndCopies) {
    const struct {
        int32_t asked;
        size_t voices;
    } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {3, 3}};
    for (const auto& c : cases) {
        se->Register(7, "se/short.wav", c.asked);
        const auto& entry = se->GetRegistered().at(7);
        ASSERT_EQ(entry.voices.size(), c.voices) << c.asked;
        for (const auto& voice : entry.voices) {
            ASSERT_NE(voice->sound.get(), nullptr);
            EXPECT_EQ(static_cast<IKPcmMem*>(voice->sound.get())->GetSize(), 2205u * 4);
            // The first voice is the device's own sound; the others are copies outside its list.
            EXPECT_EQ(device->IsRegistered(voice->sound.get()), voice.get() == entry.voices.front().get());
        }
    }
}

TEST_F(SeTest, FinishedSoundsLeaveAtTheNextUpdate) {
    se->Register(1, "se/short.wav", 1);
    const int32_t id = Play(1);
    EXPECT_TRUE(se->IsPlaying(id));
    PumpFor(100);
    EXPECT_EQ(se->GetPlayingCount(), 1u);
    se->Update();
    EXPECT_EQ(se->GetPlayingCount(), 0u);
    EXPECT_FALSE(se->IsPlaying(id));
    EXPECT_EQ(se->Stop(id), S_OK);
    // A looping stream stays until stopped.
    const int32_t loop = Play(1, true);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_TRUE(se->IsPlaying(loop));
    EXPECT_EQ(se->Stop(loop), S_OK);
    EXPECT_FALSE(se->IsPlaying(loop));
}

TEST_F(SeTest, MasterAndOwnVolumesCombine) {
    se->Register(1, "se/long.wav", 2);
    se->SetDefaultVolume(-5000);
    se->SetVolume(-2000);
    const int32_t first = Play(1);
    EXPECT_EQ(se->GetSoundVolume(first), -6000);
    Frame();
    se->SetDefaultVolume(0);
    const int32_t second = Play(1);
    EXPECT_EQ(se->GetSoundVolume(second), -2000);
    se->SetVolume(0);
    EXPECT_EQ(se->GetSoundVolume(first), -5000);
    EXPECT_EQ(se->GetSoundVolume(second), 0);
    se->SetSoundVolume(second, -3000);
    EXPECT_EQ(se->GetSoundVolume(second), -3000);
    EXPECT_EQ(se->GetVolume(), 0);
    EXPECT_EQ(se->GetDefaultVolume(), 0);

    // A voice whose volume was set, taken again while free, starts with the default volume.
    se->StopKey(1);
    Frame();
    se->SetDefaultVolume(-100);
    const int32_t again = Play(1);
    EXPECT_EQ(se->GetSoundVolume(again), -100);
}

TEST_F(SeTest, UnknownKeysIdentifiersAndFiles) {
    int32_t id = 5;
    EXPECT_EQ(se->Play(9, false, &id), E_FAIL);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(se->StopKey(9), E_FAIL);
    EXPECT_FALSE(se->IsKeyPlaying(9));
    EXPECT_EQ(se->Stop(1234), S_OK);
    EXPECT_FALSE(se->IsPlaying(1234));
    EXPECT_EQ(se->SetSoundVolume(1234, -100), S_OK);
    EXPECT_EQ(se->GetSoundVolume(1234), 0);
    id = 5;
    EXPECT_EQ(se->PlayFile("se/none.wav", false, &id), E_FAIL);
    EXPECT_EQ(id, -1);
    // A registered file that does not load: silent voices get identifiers and leave at once.
    se->Register(2, "se/none.wav", 2);
    const int32_t silent = Play(2);
    EXPECT_GE(silent, 0);
    EXPECT_FALSE(se->IsPlaying(silent));
    se->Update();
    EXPECT_EQ(se->GetPlayingCount(), 0u);
}

TEST_F(SeTest, DisabledSoundsAreEnteredButNeverHeard) {
    se->Register(1, "se/long.wav", 1);
    const int32_t heard = Play(1);
    Frame();
    se->SetEnabled(false);
    EXPECT_FALSE(se->IsEnabled());
    EXPECT_TRUE(se->IsPlaying(heard));  // already playing: goes on
    se->Register(2, "se/long.wav", 1);
    const int32_t quiet = Play(2);
    EXPECT_GE(quiet, 0);
    EXPECT_FALSE(se->IsPlaying(quiet));
    se->Update();
    EXPECT_EQ(se->GetPlayingCount(), 1u);
    EXPECT_EQ(se->StopAll(), S_OK);
    EXPECT_EQ(se->GetPlayingCount(), 0u);
    EXPECT_FALSE(se->IsKeyPlaying(1));
}

TEST_F(SeTest, TermKeepsRegistrationsAndResetsTheRest) {
    se->Register(1, "se/long.wav", 1);
    se->SetVolume(-100);
    Play(1);
    se->Term();
    EXPECT_EQ(se->GetPlayingCount(), 0u);
    EXPECT_EQ(se->GetVolume(), 0);
    EXPECT_EQ(se->GetRegistered().size(), 1u);
    IKPcmDevice* none = nullptr;
    EXPECT_EQ(se->GetDevice(&none), E_FAIL);
    se->Init(device.get());
    se->Update();  // the key was started in this frame
    EXPECT_EQ(Play(1), 0);  // identifiers start again
}

}  // namespace
