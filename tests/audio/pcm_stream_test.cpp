// Streamed sounds on the headless virtual device: the first timer message after Play starts
// the ring, every later one ticks it (fades, refill), all on the virtual clock.
#include <gtest/gtest.h>

#include <vector>

#include "core/root_job.h"
#include "tests/audio/sound_fixture.h"

namespace {

using audio_test::Ramp;
using audio_test::ShortSound;
using audio_test::StreamOf;

class StreamTest : public audio_test::SoundTest {
protected:
    // A stream of the file, played; the clock then stands at the first tick (playback start).
    ref_ptr<IKPcmStream> Started(const kestwave::Bytes& file, bool loop, uint32_t fadeIn = 0, int32_t target = 0) {
        ref_ptr<IKPcmStream> stream = NewStream();
        EXPECT_EQ(stream->Load(StreamOf(file).get(), nullptr), S_OK);
        stream->SetVolume(target);
        stream->SetFadeInTime(fadeIn);
        EXPECT_EQ(stream->Play(loop), S_OK);
        EXPECT_TRUE(stream->IsPlaying());
        ToNextTick();
        EXPECT_NE(Of(stream)->GetBuffer(), nullptr);
        return stream;
    }
    static KestPcmStream* Of(const ref_ptr<IKPcmStream>& s) { return static_cast<KestPcmStream*>(s.get()); }
    void SetUp() override {
        SoundTest::SetUp();
        Init();
    }
};

const kestwave::Bytes& LongSound() {
    static const kestwave::Bytes file = kestwave::PcmWave16(kestwave::Sine(44100 * 12, 2, 44100, 441, 8000), 2, 44100);
    return file;
}

TEST_F(StreamTest, FadeInRisesFromMinus4000OnTheDecibelScale) {
    const struct {
        int32_t target;
        uint32_t fadeIn;
        std::vector<std::pair<uint32_t, int32_t>> volumes;  // ms after the start, buffer volume
    } cases[] = {
        {0, 1000, {{0, -4000}, {500, -2000}, {1000, 0}, {1050, 0}}},
        {-5000, 1000, {{0, -7000}, {500, -6000}, {1000, -5000}}},
        {0, 0, {{0, 0}, {50, 0}}},
        {-2000, 200, {{0, -5200}, {100, -3600}, {200, -2000}}},
    };
    for (const auto& c : cases) {
        ref_ptr<IKPcmStream> stream = Started(LongSound(), true, c.fadeIn, c.target);
        const uint32_t start = kp::GetTime();
        for (const auto& [at, volume] : c.volumes) {
            if (at > 0) PumpFor(start + at - kp::GetTime());
            EXPECT_EQ(VolumeOf(Of(stream)->GetBuffer()), volume) << c.target << " " << c.fadeIn << " at " << at;
        }
        PumpFor(100);
        EXPECT_EQ(Of(stream)->GetFadeState(), KestPcmStream::kHold);
        stream->Close();
    }
}

TEST_F(StreamTest, StopFadesOutFromTheTargetAndEndsTheSound) {
    const struct {
        const char* what;
        uint32_t fadeIn, fadeOut, stopAt;
        std::vector<std::pair<uint32_t, int32_t>> volumes;  // ms after the stop, buffer volume (1: stopped)
    } cases[] = {
        // The tick that sees the request still plays the target; the next one ends it.
        {"fade-out 0", 0, 0, 100, {{50, 0}, {100, 1}}},
        // Stopped during the fade-in: the fade-out starts from the target, not from the
        // fade-in's level (single precision: 0.64 of the way comes out a hair above -3600).
        {"during fade-in", 1000, 1000, 50, {{50, -3599}, {100, -200}, {550, -2000}, {1050, -4000}, {1100, 1}}},
    };
    for (const auto& c : cases) {
        ref_ptr<IKPcmStream> stream = Started(LongSound(), true, c.fadeIn);
        stream->SetFadeOutTime(c.fadeOut);
        PumpFor(c.stopAt);
        EXPECT_EQ(stream->Stop(), S_OK);
        EXPECT_TRUE(stream->IsPlaying()) << c.what;
        const uint32_t stop = kp::GetTime();
        for (const auto& [at, volume] : c.volumes) {
            PumpFor(stop + at - kp::GetTime());
            if (volume == 1) {
                EXPECT_FALSE(stream->IsPlaying()) << c.what << " at " << at;
                EXPECT_EQ(Of(stream)->GetBuffer(), nullptr) << c.what;
            } else {
                EXPECT_EQ(VolumeOf(Of(stream)->GetBuffer()), volume) << c.what << " at " << at;
            }
        }
    }
}

TEST_F(StreamTest, RefillKeepsTheRingWithinItsLimits) {
    ref_ptr<IKPcmStream> stream = Started(LongSound(), true);
    KestPcmStream* s = Of(stream);
    const uint32_t size = s->GetBufferSize();
    EXPECT_EQ(size, 4u * 176400);
    EXPECT_EQ(FlagsOf(s->GetBuffer()), 0x80A8u);  // 0x80AA without STATIC
    EXPECT_EQ(s->GetBytesWritten(), size / 2);    // the prefill
    uint32_t written = s->GetBytesWritten();
    bool refilled = false;
    for (int tick = 0; tick < 200; ++tick) {  // 10 s, past the end of the 12 s file's first pass
        ToNextTick();
        const uint32_t now = s->GetBytesWritten();
        EXPECT_LE(now - written, size / 4) << tick;                               // at most 1 s
        EXPECT_LE(now - s->GetBytesPlayed(), 9 * size / 10) << tick;               // at most 3.6 s
        refilled = refilled || now > written;
        written = now;
    }
    EXPECT_TRUE(refilled);
    EXPECT_TRUE(stream->IsPlaying());
    // The master volume reaches the stream at its next tick.
    stream->SetVolume(-5000);
    device->SetMasterVolume(-2000);
    ToNextTick();
    EXPECT_EQ(VolumeOf(s->GetBuffer()), -6000);
}

TEST_F(StreamTest, ShortSoundWithoutLoopEndsOncePlayedPassesWritten) {
    // 0.5 s: the prefill writes it all; refills come every 100 ms (17640 bytes), and the one
    // at 600 ms finds more played than written.
    ref_ptr<IKPcmStream> stream = Started(ShortSound(22050), false);
    EXPECT_EQ(Of(stream)->GetBytesWritten(), 22050u * 4);
    PumpFor(550);
    EXPECT_TRUE(stream->IsPlaying());
    PumpFor(50);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_EQ(Of(stream)->GetBuffer(), nullptr);
}

TEST_F(StreamTest, UnloadedAndFailedStreamsDoNotPlay) {
    ref_ptr<IKPcmStream> never = NewStream();
    EXPECT_EQ(never->Play(true), E_FAIL);
    EXPECT_FALSE(never->IsPlaying());
    KestPcmPlayInfo info{};
    info.flags = KestPcmPlayInfo::kPosition;
    EXPECT_EQ(never->GetPlayInfo(&info), 1);
    EXPECT_EQ(never->GetPlayInfo(nullptr), 1);
    EXPECT_EQ(never->GetLength(), 0u);
    EXPECT_EQ(never->Load(StreamOf({'x'}).get(), nullptr), E_FAIL);
    EXPECT_EQ(never->Play(false), E_FAIL);

    // Opened but never played: position 0.
    ref_ptr<IKPcmStream> idle = NewStream();
    ASSERT_EQ(idle->Load(StreamOf(ShortSound(44100)).get(), nullptr), S_OK);
    EXPECT_EQ(idle->GetLength(), 1000u);
    info.position = 77;
    EXPECT_EQ(idle->GetPlayInfo(&info), S_OK);
    EXPECT_EQ(info.position, 0);

    // The ring cannot be made: the stream ends at the next tick.
    kp::SetSoundFault(kp::SoundFault::CreateBuffer, true);
    ASSERT_EQ(idle->Play(true), S_OK);
    ToNextTick();
    kp::ClearSoundFaults();
    EXPECT_FALSE(idle->IsPlaying());
}

TEST_F(StreamTest, PlayInfoReadsTheSamplesAtThePlayCursor) {
    // 16-bit stereo: frame f holds left (f + 1) × 10 and right -(f + 1) × 20.
    std::vector<int16_t> wide;
    for (int f = 0; f < 44100; ++f) {
        wide.push_back(static_cast<int16_t>((f % 1000 + 1) * 10));
        wide.push_back(static_cast<int16_t>(-(f % 1000 + 1) * 20));
    }
    // 8-bit mono at 22050 Hz: byte 127 - f % 4, a sample of -(1 + f % 4) × 256.
    kestwave::Bytes narrow;
    for (int f = 0; f < 22050; ++f) narrow.push_back(static_cast<uint8_t>(127 - f % 4));
    const kestwave::Bytes eight =
        kestwave::Writer().Add("fmt ", kestwave::FmtPcm(1, 22050, 8)).Add("data", narrow).Build();
    const struct {
        const char* what;
        kestwave::Bytes file;
        int32_t channels;
        std::vector<int32_t> current, mean10, mean50, mean100, peak10, peak50, peak100;
    } cases[] = {
        {"16-bit stereo", kestwave::PcmWave16(wide, 2, 44100), 2, {10, -20}, {55, 110}, {255, 510}, {505, 1010},
         {100, 200}, {500, 1000}, {1000, 2000}},
        {"8-bit mono", eight, 1, {-256}, {588}, {629}, {640}, {1024}, {1024}, {1024}},
    };
    for (const auto& c : cases) {
        ref_ptr<IKPcmStream> stream = Started(c.file, true);
        KestPcmPlayInfo info{};
        info.flags = 0x1F;
        ASSERT_EQ(stream->GetPlayInfo(&info), S_OK) << c.what;
        EXPECT_EQ(info.channels, c.channels) << c.what;
        EXPECT_EQ(info.position, 0) << c.what;
        for (int32_t ch = 0; ch < c.channels; ++ch) {
            EXPECT_EQ(info.current[ch], c.current[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.mean10[ch], c.mean10[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.mean50[ch], c.mean50[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.mean100[ch], c.mean100[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.peak10[ch], c.peak10[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.peak50[ch], c.peak50[ch]) << c.what << " " << ch;
            EXPECT_EQ(info.peak100[ch], c.peak100[ch]) << c.what << " " << ch;
        }
        // Unselected fields stay as they were.
        KestPcmPlayInfo only{};
        only.flags = KestPcmPlayInfo::kChannels;
        only.current[0] = 99;
        stream->GetPlayInfo(&only);
        EXPECT_EQ(only.current[0], 99) << c.what;
        stream->Close();
    }
}

TEST_F(StreamTest, PositionCountsPlayedBytesAndTimeSinceTheRefill) {
    const struct {
        const char* what;
        kestwave::Bytes file;
        uint32_t at;       // ms after the start
        int32_t position;  // played bytes ÷ bytes per second × 1000, plus ms since the refill
    } cases[] = {
        // Refills every 100 ms (17640 bytes); the last at 100, 20 ms ago.
        {"16-bit stereo", LongSound(), 120, 120},
        // 22050 bytes a second: the first refill (>= 10240 bytes) at 500 ms.
        {"8-bit mono", kestwave::Writer()
                           .Add("fmt ", kestwave::FmtPcm(1, 22050, 8))
                           .Add("data", kestwave::Bytes(22050 * 3, 128))
                           .Build(),
         530, 530},
        {"8-bit mono before its first refill", kestwave::Writer()
                                                    .Add("fmt ", kestwave::FmtPcm(1, 22050, 8))
                                                    .Add("data", kestwave::Bytes(22050 * 3, 128))
                                                    .Build(),
         470, 470},
    };
    for (const auto& c : cases) {
        ref_ptr<IKPcmStream> stream = Started(c.file, true);
        PumpFor(c.at);
        KestPcmPlayInfo info{};
        info.flags = KestPcmPlayInfo::kPosition;
        ASSERT_EQ(stream->GetPlayInfo(&info), S_OK);
        EXPECT_EQ(info.position, c.position) << c.what;
        stream->Close();
    }
}

TEST_F(StreamTest, LoopSeamFollowsTheLastFrameWithTheLoopLabel) {
    // 3000 frames, the "loop" label at 1000: intro 0..2999, then 1000..2999 again and again.
    const std::vector<int16_t> samples = Ramp(3000, 2);
    const kestwave::Bytes file = audio_test::PcmWithLabels(samples, 2, {{"loop", 1000}});
    kp::headless::StartSoundCapture();
    const uint32_t captureStart = kp::GetTime();
    ref_ptr<IKPcmStream> stream = Started(file, true);
    const size_t startFrame = size_t{kp::GetTime() - captureStart} * 44100 / 1000;
    PumpFor(1000);
    stream->Close();
    kp::headless::StopSoundCapture();
    const std::vector<int16_t>& played = kp::headless::SoundCapture();
    ASSERT_GE(played.size(), (startFrame + 44100) * 2);
    for (size_t f = 0; f < startFrame; ++f) ASSERT_EQ(played[f * 2], 0) << f;
    for (size_t j = 0; j < 44000; ++j) {
        const size_t source = j < 3000 ? j : 1000 + (j - 3000) % 2000;
        ASSERT_EQ(played[(startFrame + j) * 2], samples[source * 2]) << j;
        ASSERT_EQ(played[(startFrame + j) * 2 + 1], samples[source * 2 + 1]) << j;
    }
}

// IMA ADPCM blocks of 49,993 samples round the four-second ring down to one block (2.3 s at
// 22050 Hz): the refill still never writes past the play cursor, so no stretch of a constant
// sound (a block header of 0x1234 and codes that keep it) is silenced before it is heard.
TEST_F(StreamTest, ARingOfOneLargeBlockPlaysWithoutGaps) {
    const uint16_t spb = 49993;
    kestwave::Bytes block(kestwave::ImaBlockAlign(1, spb), 0);
    block[0] = 0x34;
    block[1] = 0x12;
    kestwave::Bytes data;
    for (int i = 0; i < 12; ++i) data.insert(data.end(), block.begin(), block.end());
    const kestwave::Bytes file = kestwave::Writer()
                                     .Add("fmt ", kestwave::FmtIma(1, 22050, spb))
                                     .Add("fact", kestwave::Fact(12u * spb))
                                     .Add("data", data)
                                     .Build();
    kp::headless::StartSoundCapture();
    const uint32_t captureStart = kp::GetTime();
    ref_ptr<IKPcmStream> stream = Started(file, true);
    EXPECT_LT(Of(stream)->GetBufferSize(), 22050u * 2 * 4);
    const size_t startFrame = size_t{kp::GetTime() - captureStart} * 44100 / 1000;
    PumpFor(8000);
    stream->Close();
    kp::headless::StopSoundCapture();
    const std::vector<int16_t>& played = kp::headless::SoundCapture();
    ASSERT_GE(played.size(), (startFrame + 44100 * 8) * 2);
    for (size_t f = startFrame; f < startFrame + 44100 * 8; ++f) ASSERT_EQ(played[f * 2], 0x1234) << f;
}

size_t JobsUnder(KestRootJob* root) {
    size_t n = 0;
    KestJobEnumHandle h = root->BeginEnum();
    while (root->NextEnum(h) != nullptr) ++n;
    root->EndEnum(h);
    return n;
}

TEST_F(StreamTest, PlayingAgainRestartsFromTheStartWithOneJob) {
    ref_ptr<IKPcmStream> stream = Started(LongSound(), true);
    PumpFor(500);
    EXPECT_GT(Of(stream)->GetBytesPlayed(), 0u);
    ASSERT_EQ(stream->Seek(0), S_OK);
    ASSERT_EQ(stream->Play(true), S_OK);
    EXPECT_TRUE(stream->IsPlaying());
    ToNextTick();
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_EQ(Of(stream)->GetBytesPlayed(), 0u);
    EXPECT_EQ(JobsUnder(device->GetRootJob()), 1u);
    PumpFor(200);
    EXPECT_EQ(Of(stream)->GetBytesPlayed(), 200u * 176400 / 1000);
}

TEST_F(StreamTest, ReleasingAPlayingStreamStopsItAtOnce) {
    ref_ptr<IKPcmStream> stream = Started(LongSound(), true);
    kp::SoundBuffer* ring = Of(stream)->GetBuffer();
    ring->AddRef();
    PumpFor(100);
    DWORD status = 0;
    ring->GetStatus(&status);
    EXPECT_TRUE(status & kp::DSBSTATUS_PLAYING);
    IKPcmBase* raw = stream.get();
    stream.release();
    EXPECT_FALSE(device->IsRegistered(raw));
    ring->GetStatus(&status);
    EXPECT_FALSE(status & kp::DSBSTATUS_PLAYING);
    ring->Release();
    // The job leaves the root job at its next commit without reaching the freed stream.
    PumpFor(200);
    EXPECT_EQ(JobsUnder(device->GetRootJob()), 0u);
}

}  // namespace
