// The music manager over the real device and streams on the headless virtual device.
#include <gtest/gtest.h>

#include "audio/music_mng_impl.h"
#include "tests/audio/manager_fixture.h"

namespace {

// Fixture for the music manager, with a game folder holding four long pieces and one short one.
// The four long files have the same contents, so only their names tell them apart. The front track
// of the manager's list is the newest; a replaced or stopped track stays behind it while it fades.
class MusicTest : public audio_test::ManagerTest {
protected:
    // The base set-up comes first because Put writes into the game folder and Init takes the
    // device it prepares.
    void SetUp() override {
        ManagerTest::SetUp();
        for (const char* name : {"bgm/m01.wav", "bgm/m02.wav", "bgm/m03.wav", "bgm/m04.wav"}) Put(name, Piece());
        Put("bgm/short.wav", audio_test::ShortSound(4410));
        music = ref_ptr<KestMusicMng>(new KestMusicMng());
        music->Init(device.get());
    }
    // The manager is released before the base class takes down the sound set-up it was initialised
    // with.
    void TearDown() override {
        music.release();
        ManagerTest::TearDown();
    }
    // Built once and shared by the tests: 8 seconds of stereo, which is the 8000 ms that GetLength
    // reports.
    static const kestwave::Bytes& Piece() {
        static const kestwave::Bytes file = kestwave::PcmWave16(kestwave::Sine(44100 * 8, 2, 44100, 441, 8000), 2, 44100);
        return file;
    }
    // The newest track's stream, or null when there is none. The pointer holds no reference, so it
    // is good only while the track stays in the list.
    KestPcmStream* Current() {
        if (music->GetTracks().empty()) return nullptr;
        return static_cast<KestPcmStream*>(music->GetTracks().front().stream.get());
    }
    ref_ptr<KestMusicMng> music;
};

// The "wav2" pair makes sure a name that is only the beginning of another does not match it.
TEST(MusicName, EqualIgnoringAsciiCaseOutsideDoubleByteCharacters) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"bgm/M01.WAV", "bgm/m01.wav", true},
        {"m01.wav", "m02.wav", false},
        {"m01.wav", "m01.wav2", false},
        {"\x83\x41.wav", "\x83\x41.WAV", true},   // the same double-byte character
        {"\x83\x41.wav", "\x83\x61.wav", false},  // trail bytes 'A' and 'a' are not letters
    };
    for (const auto& c : cases) EXPECT_EQ(KestMusicMng::SameName(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST_F(MusicTest, TheSamePieceGoesOnAndAStoppedOneStartsAgain) {
    ASSERT_EQ(music->PlayFile("BGM/M01.WAV", true, 0, 0, 0), S_OK);
    KestPcmStream* first = Current();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    // The fourth argument is the fade of the previous piece in ms. Here it has no effect, since
    // the piece asked for is already current.
    EXPECT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 1000, 0), S_OK);
    EXPECT_EQ(music->GetTracks().size(), 1u);
    EXPECT_EQ(Current(), first);

    // After Stop the track is no longer the asked-for piece: the same name starts again.
    EXPECT_EQ(music->Stop(1000), S_OK);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_TRUE(first->IsPlaying());  // still fading
    EXPECT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 0, 0), S_OK);
    EXPECT_EQ(music->GetTracks().size(), 2u);
    // The old stream is still in the list, so its address cannot have been reused and a different
    // pointer proves a new stream.
    EXPECT_NE(Current(), first);
    PumpFor(1200);
    // The 1000 ms fade has ended by now, but the finished track leaves the list only when the
    // manager updates.
    music->Update();
    EXPECT_EQ(music->GetTracks().size(), 1u);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(MusicTest, AtMostThreeTracksAndTheOldestIsCutOff) {
    const char* names[] = {"bgm/m01.wav", "bgm/m02.wav", "bgm/m03.wav", "bgm/m04.wav"};
    kp::SoundBuffer* firstRing = nullptr;
    for (const char* name : names) {
        // The long fade keeps replaced tracks alive, so the limit is what removes one.
        ASSERT_EQ(music->PlayFile(name, true, 0, 2000, 0), S_OK);
        ToNextTick();
        if (firstRing == nullptr) {
            firstRing = Current()->GetBuffer();
            // This extra reference keeps the buffer readable after its track is dropped; the
            // Release below pairs with it.
            firstRing->AddRef();
        }
        EXPECT_LE(music->GetTracks().size(), 3u);
    }
    EXPECT_EQ(music->GetTracks().size(), 3u);
    // Starts with the playing bit set, so the check passes only if GetStatus really writes a
    // status.
    DWORD status = 1;
    firstRing->GetStatus(&status);
    EXPECT_FALSE(status & kp::DSBSTATUS_PLAYING);
    firstRing->Release();
    EXPECT_EQ(music->GetTracks().back().fileName, "bgm/m02.wav");
}

TEST_F(MusicTest, UnknownTrackNumbersFadeOutAndStartNothing) {
    music->SetTrackFile(1, "bgm/m01.wav");
    music->SetTrackFile(2, "bgm/m02.wav");
    music->SetTrackFile(2, nullptr);
    ASSERT_EQ(music->PlayTrack(1, true, 0, 0, 0), S_OK);
    EXPECT_EQ(music->GetTracks().front().fileName, "bgm/m01.wav");
    ToNextTick();
    // Number 2 was cleared with a null name, so the call succeeds, fades the current piece over
    // 300 ms and adds no track.
    EXPECT_EQ(music->PlayTrack(2, true, 0, 300, 0), S_OK);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->GetTracks().size(), 1u);
    PumpFor(400);
    music->Update();
    EXPECT_TRUE(music->GetTracks().empty());
}

TEST_F(MusicTest, AFinishedPieceLeavesAtTheNextUpdate) {
    ASSERT_EQ(music->PlayFile("bgm/short.wav", false, 0, 0, 0), S_OK);
    EXPECT_EQ(music->GetLength(), 100);
    PumpFor(300);
    music->Update();
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->GetPosition(), 0);
    EXPECT_EQ(music->GetLength(), 0);
    EXPECT_TRUE(music->GetTracks().empty());
}

TEST_F(MusicTest, BothVolumesCombineIntoTheMusicVolume) {
    music->SetVolume(-1000);
    music->SetSubVolume(-5000);
    ASSERT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 0, 0), S_OK);
    // The volumes are not summed, which would give -6000. The result fits multiplying their
    // heights above -10000: 9000 * 5000 / 10000 = 4500, and 4500 - 10000 = -5500.
    EXPECT_EQ(Current()->GetVolume(), -5500);
    // The stream reports the new volume at once, while the buffer is checked after the next tick.
    ToNextTick();
    EXPECT_EQ(VolumeOf(Current()->GetBuffer()), -5500);
    music->SetSubVolume(0);
    EXPECT_EQ(Current()->GetVolume(), -1000);
    // An older, fading track keeps its volume.
    KestPcmStream* old = Current();
    ASSERT_EQ(music->PlayFile("bgm/m02.wav", true, 0, 1000, 0), S_OK);
    music->SetVolume(-3000);
    EXPECT_EQ(old->GetVolume(), -1000);
    EXPECT_EQ(Current()->GetVolume(), -3000);
    EXPECT_EQ(music->GetVolume(), -3000);
    EXPECT_EQ(music->GetSubVolume(), 0);
}

TEST_F(MusicTest, DisabledMusicFadesOutAndNewPiecesNeverSound) {
    ASSERT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 0, 0), S_OK);
    ToNextTick();
    KestPcmStream* playing = Current();
    music->SetEnabled(false);
    EXPECT_FALSE(music->IsEnabled());
    // The two waits bracket the fade: still sounding after 450 ms, silent after 600 ms.
    PumpFor(450);
    EXPECT_TRUE(playing->IsPlaying());
    PumpFor(150);
    EXPECT_FALSE(playing->IsPlaying());
    EXPECT_EQ(music->PlayFile("bgm/m02.wav", true, 0, 0, 0), S_OK);
    EXPECT_FALSE(music->IsPlaying());
    // No Update ran here, so PlayFile itself cleared out the finished track.
    EXPECT_TRUE(music->GetTracks().empty());
    // Enabled again, the current piece would start; there is none left.
    music->SetEnabled(true);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->PlayFile("bgm/m02.wav", true, 0, 0, 0), S_OK);
    EXPECT_TRUE(music->IsPlaying());
}

TEST_F(MusicTest, FailedLoadsStillFadeThePreviousPiece) {
    ASSERT_EQ(music->PlayFile("bgm/m01.wav", true, 0, 0, 0), S_OK);
    ToNextTick();
    KestPcmStream* previous = Current();
    // The load fails, yet the previous piece is already given up: nothing counts as playing and
    // the position reads 0, though its track stays listed until Update.
    EXPECT_EQ(music->PlayFile("bgm/none.wav", true, 0, 0, 0), E_FAIL);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(music->GetPosition(), 0);
    PumpFor(100);
    EXPECT_FALSE(previous->IsPlaying());
    music->Update();
    EXPECT_TRUE(music->GetTracks().empty());
}

TEST_F(MusicTest, PlayInfoCopiesOnlyTheSelectedFields) {
    KestPcmPlayInfo info{};
    info.flags = 0x1F;
    info.position = 5;
    EXPECT_EQ(music->GetPlayInfo(nullptr), 1);
    EXPECT_EQ(music->GetPlayInfo(&info), S_OK);  // no tracks: left as it is
    EXPECT_EQ(info.position, 5);

    ref_ptr<IKStream> source = audio_test::StreamOf(Piece());
    ASSERT_EQ(music->PlayStream(source.get(), true, 0, 0, 0), S_OK);
    EXPECT_EQ(music->PlayStream(source.get(), true, 0, 0, 0), S_OK);  // the same stream goes on
    EXPECT_EQ(music->GetTracks().size(), 1u);
    // Waits for the next 50 ms tick counted from initTime, then 120 ms more. At 30 ms past a tick
    // that is 20 + 120 = 140 ms, so the position comes out as exactly 120.
    PumpFor(50 - (kp::GetTime() - initTime) % 50 + 120);
    info = KestPcmPlayInfo{};
    info.flags = KestPcmPlayInfo::kPosition | KestPcmPlayInfo::kChannels;
    // A marker in a field whose flag is not set; it must survive the call.
    info.peak100[0] = 42;
    EXPECT_EQ(music->GetPlayInfo(&info), S_OK);
    EXPECT_EQ(info.position, 120);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.peak100[0], 42);
    EXPECT_EQ(music->GetPosition(), 120);
    EXPECT_EQ(music->GetLength(), 8000);
}

}  // namespace
