// The sound family on the headless virtual device: gains, loops and one-shots on the
// virtual clock, locks, resampling, control flags, limits, fault switches and the
// KEST_AUDIO_OUT file.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/headless.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "support/support.h"

namespace {

using kp::SoundBuffer;
using kp::SoundDevice;

// Make uses this unless told otherwise, so a test can set volume, pan or frequency on its buffers.
// The control test passes fewer bits to see the setters refuse.
constexpr DWORD kAllControls = kp::DSBCAPS_CTRLVOLUME | kp::DSBCAPS_CTRLPAN | kp::DSBCAPS_CTRLFREQUENCY;

// The block size is one frame over all channels, and the byte rate follows from it: 2 channels of
// 16 bits give 2 * 16 / 8 = 4 bytes, so 44100 Hz gives 176400 bytes a second. The integer division
// expects whole bytes per frame.
kp::WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    return kp::WAVEFORMATEX{kp::WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

// Gives each test an initialised device and owns the buffers listed in the vector. A test that
// creates a buffer without Make has to push it there itself, or nothing releases it.
class Sound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(kp::CreateSoundDevice(&device), kp::DS_OK);
        ASSERT_EQ(device->Initialize(nullptr), kp::DS_OK);
    }
    // Buffers go before the device that made them. The device may be null when SetUp failed at its
    // first step. Clearing the faults here keeps a switch left on by an aborted test from reaching
    // the next one.
    void TearDown() override {
        for (SoundBuffer* b : buffers) b->Release();
        if (device) device->Release();
        kp::ClearSoundFaults();
    }
    // A secondary buffer holding 16-bit samples.
    SoundBuffer* Make(const std::vector<int16_t>& samples, kp::WAVEFORMATEX format, DWORD flags = kAllControls) {
        kp::SoundBufferDesc d{20, flags, static_cast<DWORD>(samples.size() * 2), 0, &format};
        SoundBuffer* b = nullptr;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so compiles only
        // in void functions. The null check below does the early return instead.
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), kp::DS_OK);
        if (!b) return nullptr;
        // Stored before filling, so TearDown releases the buffer even when Fill fails.
        buffers.push_back(b);
        Fill(b, samples.data(), samples.size() * 2);
        return b;
    }
    // Overwrites the whole buffer through a lock. A failed ASSERT here ends only Fill, not the
    // calling test, though it still marks that test as failed.
    static void Fill(SoundBuffer* b, const void* bytes, size_t n) {
        void* p = nullptr;
        DWORD got = 0;
        ASSERT_EQ(b->Lock(0, 0, &p, &got, nullptr, nullptr, kp::DSBLOCK_ENTIREBUFFER), kp::DS_OK);
        // The copy below writes n bytes, so the locked region has to be exactly that long.
        ASSERT_EQ(got, n);
        std::memcpy(p, bytes, n);
        ASSERT_EQ(b->Unlock(p, got, nullptr, 0), kp::DS_OK);
    }
    static DWORD PlayCursor(SoundBuffer* b) {
        DWORD play = 0, write = 0;
        EXPECT_EQ(b->GetCurrentPosition(&play, &write), kp::DS_OK);
        return play;
    }
    // Tests the playing bit alone, so a looping buffer, which also has the looping bit set, counts
    // as playing too.
    static bool Playing(SoundBuffer* b) {
        DWORD status = 0;
        b->GetStatus(&status);
        return status & kp::DSBSTATUS_PLAYING;
    }

    SoundDevice* device = nullptr;
    std::vector<SoundBuffer*> buffers;
};

TEST_F(Sound, VolumeIsAGainOfTenToTheVolumeOver2000) {
    struct Case {
        // Both values are hundredths of a decibel. At -10000 the gain is 10^-5, and 32767 * 10^-5
        // is about 0.3, which is silence in 16 bits. A positive pan lowers the left side and a
        // negative one the right.
        LONG volume, pan;
        int32_t left, right;  // of a full-scale sample (32767)
    } cases[] = {
        {0, 0, 32767, 32767},
        {-6000, 0, 33, 33},       // 10^-3
        {-2000, 0, 3277, 3277},   // 10^-1
        {-10000, 0, 0, 0},
        {0, 10000, 0, 32767},     // pan right: the left side takes 10000 off
        {0, -2000, 32767, 3277},
    };
    for (const Case& c : cases) {
        // A constant full-scale signal makes any captured frame show the gain directly. The 4410
        // frames last 100 ms, well past the 10 ms that are captured.
        SoundBuffer* b = Make(std::vector<int16_t>(4410, 32767), Pcm(1, 44100, 16));
        ASSERT_EQ(b->SetVolume(c.volume), kp::DS_OK);
        ASSERT_EQ(b->SetPan(c.pan), kp::DS_OK);
        kp::headless::StartSoundCapture();
        b->Play(0, 0, kp::DSBPLAY_LOOPING);
        kp::Sleep(10);
        // Buffers of earlier cases stay alive until TearDown, so each has to stop or it would be
        // mixed into the next case's capture.
        b->Stop();
        const std::vector<int16_t>& cap = kp::headless::SoundCapture();
        // 10 ms at 44100 Hz is 441 frames, each with a left and a right sample.
        ASSERT_EQ(cap.size(), 441u * 2);
        // Samples 100 and 101 are the left and right of frame 50. The tolerance of 1 allows for
        // rounding of the scaled sample.
        EXPECT_NEAR(cap[100], c.left, 1) << c.volume << " " << c.pan;
        EXPECT_NEAR(cap[101], c.right, 1) << c.volume << " " << c.pan;
    }
}

TEST_F(Sound, CursorsFollowTheVirtualClockLoopingAndOnce) {
    // 100 ms of 16-bit mono at 44100 Hz: 4410 frames, 8820 bytes.
    std::vector<int16_t> ramp(4410);
    // Starting at 1 keeps the first frame distinct from silence. The largest value is 4410, so two
    // buffers summed reach 8820 and stay clear of the 16-bit limit.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
    SoundBuffer* loop = Make(ramp, Pcm(1, 44100, 16));
    SoundBuffer* once = Make(ramp, Pcm(1, 44100, 16));
    kp::headless::StartSoundCapture();
    loop->Play(0, 0, kp::DSBPLAY_LOOPING);
    once->Play(0, 0, 0);
    DWORD status = 0;
    once->GetStatus(&status);
    EXPECT_EQ(status, kp::DSBSTATUS_PLAYING);
    loop->GetStatus(&status);
    EXPECT_EQ(status, kp::DSBSTATUS_PLAYING | kp::DSBSTATUS_LOOPING);
    kp::Sleep(30);
    EXPECT_EQ(PlayCursor(loop), 1323u * 2);  // 30 ms: 1323 frames
    EXPECT_TRUE(Playing(once));
    // Together with the 30 ms above this makes 250 ms. The one-shot ended at 100 ms, so it must
    // have stopped with its cursor back at 0, while the loop stands at frame 11025 - 8820 = 2205,
    // byte 4410.
    kp::Sleep(220);
    // 250 ms: 11025 frames, wrapped twice.
    EXPECT_EQ(PlayCursor(loop), (11025u - 2 * 4410) * 2);
    EXPECT_FALSE(Playing(once));
    EXPECT_EQ(PlayCursor(once), 0u);
    const std::vector<int16_t>& cap = kp::headless::SoundCapture();
    ASSERT_EQ(cap.size(), 11025u * 2);
    // Frame f: the looping ramp (f mod 4410) + 1, plus the one-shot's f + 1 in its first pass.
    for (uint32_t f : {0u, 4409u, 4410u, 4411u, 11024u}) {
        // Frame 4409 ends the first pass of both buffers: 4410 + 4410 = 8820. Frame 4410 has only
        // the loop, back at its start, so it is 1. The last frame, 11024, is 2204 frames into the
        // third pass and gives 2205.
        const int32_t expected = static_cast<int32_t>(f % 4410 + 1) + (f < 4410 ? static_cast<int32_t>(f + 1) : 0);
        EXPECT_EQ(cap[2 * f], expected) << f;
        EXPECT_EQ(cap[2 * f + 1], expected) << f;
    }
}

TEST_F(Sound, ABufferAtHalfTheRateMovesAtHalfSpeed) {
    // 44100 frames last two seconds at 22050 Hz, so the one-shot is still running through both
    // sleeps below.
    std::vector<int16_t> ramp(44100);
    // Neighbouring samples differ by 20, so a midpoint is a whole number: frames 100 and 101 hold
    // 2000 and 2020, and the value between them is 2010.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i % 1000 * 20);
    SoundBuffer* b = Make(ramp, Pcm(1, 22050, 16));
    kp::headless::StartSoundCapture();
    b->Play(0, 0, 0);
    kp::Sleep(1000);
    EXPECT_EQ(PlayCursor(b), 22050u * 2);
    const std::vector<int16_t>& cap = kp::headless::SoundCapture();
    // Even output frames land on source frames, odd ones halfway between two.
    EXPECT_EQ(cap[2 * 200], ramp[100]);
    EXPECT_EQ(cap[2 * 201], (ramp[100] + ramp[101]) / 2);
    // The frequency control doubles the speed back.
    b->SetFrequency(44100);
    kp::Sleep(100);
    // The cursor counts source frames: 22050 from the first second, then 100 ms at the new rate
    // adds 4410, so 26460 frames or 52920 bytes.
    EXPECT_EQ(PlayCursor(b), (22050u + 4410u) * 2);
    DWORD hz = 0;
    EXPECT_EQ(b->GetFrequency(&hz), kp::DS_OK);
    EXPECT_EQ(hz, 44100u);
    // This value selects the rate in the buffer's own format, 22050, rather than the one set last.
    EXPECT_EQ(b->SetFrequency(kp::DSBFREQUENCY_ORIGINAL), kp::DS_OK);
    b->GetFrequency(&hz);
    EXPECT_EQ(hz, 22050u);
}

TEST_F(Sound, LocksHandOutOneOrTwoRegions) {
    std::vector<int16_t> zero(50, 0);
    SoundBuffer* b = Make(zero, Pcm(1, 44100, 16));  // 100 bytes
    void *p1 = nullptr, *p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // Bytes 80 to 119 are asked of a 100-byte buffer, so the first region is the 20 bytes up to
    // the end and the second is the 20 bytes from the start.
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, &p2, &n2, 0), kp::DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    ASSERT_NE(p2, nullptr);
    // The refused call gets p1 and n1 as its outputs, and the memset below still uses them, so a
    // refusal must leave them unchanged.
    EXPECT_EQ(b->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), kp::DSERR_INVALIDCALL) << "one lock at a time";
    std::memset(p1, 0x11, n1);
    std::memset(p2, 0x22, n2);
    ASSERT_EQ(b->Unlock(p1, n1, p2, n2), kp::DS_OK);
    // Without a second pointer the lock stops at the end.
    ASSERT_EQ(b->Lock(80, 40, &p1, &n1, nullptr, nullptr, 0), kp::DS_OK);
    EXPECT_EQ(n1, 20u);
    // Ending a lock with no bytes written is allowed.
    ASSERT_EQ(b->Unlock(p1, 0, nullptr, 0), kp::DS_OK);
    ASSERT_EQ(b->Lock(0, 0, &p1, &n1, &p2, &n2, kp::DSBLOCK_ENTIREBUFFER), kp::DS_OK);
    // The wrapped half of the first lock shows at bytes 0 to 19 and the tail half at 80 to 99,
    // with the zeros from Make between them.
    const auto* bytes = static_cast<const uint8_t*>(p1);
    EXPECT_EQ(bytes[0], 0x22);
    EXPECT_EQ(bytes[19], 0x22);
    EXPECT_EQ(bytes[20], 0);
    EXPECT_EQ(bytes[80], 0x11);
    EXPECT_EQ(bytes[99], 0x11);
    // 200 bytes is more than was locked. The refusal leaves the lock held, which is why the next
    // Unlock can still succeed.
    EXPECT_EQ(b->Unlock(p1, 200, nullptr, 0), kp::DSERR_INVALIDPARAM);
    EXPECT_EQ(b->Unlock(p1, n1, nullptr, 0), kp::DS_OK);
    // Offset 100 is one past the last byte, so even a short lock has nowhere to start.
    EXPECT_EQ(b->Lock(100, 4, &p1, &n1, nullptr, nullptr, 0), kp::DSERR_INVALIDPARAM);
}

TEST_F(Sound, ControlsNeedTheirFlagsAndValuesTheirRange) {
    SoundBuffer* plain = Make(std::vector<int16_t>(100), Pcm(2, 44100, 16), kp::DSBCAPS_CTRLVOLUME);
    SoundBuffer* full = Make(std::vector<int16_t>(100), Pcm(2, 44100, 16));
    // The calls run in order while the table is being built, so the loop below only compares
    // stored results. The volume of -100 set here is what GetVolume reads back afterwards.
    struct Case {
        const char* name;
        HRESULT got, expected;
    } cases[] = {
        {"pan without 0x40", plain->SetPan(100), kp::DSERR_CONTROLUNAVAIL},
        {"frequency without 0x20", plain->SetFrequency(22050), kp::DSERR_CONTROLUNAVAIL},
        {"volume", plain->SetVolume(-100), kp::DS_OK},
        {"volume above 0", full->SetVolume(1), kp::DSERR_INVALIDPARAM},
        {"volume below -10000", full->SetVolume(-10001), kp::DSERR_INVALIDPARAM},
        {"pan past the right", full->SetPan(10001), kp::DSERR_INVALIDPARAM},
        {"frequency 99", full->SetFrequency(99), kp::DSERR_INVALIDPARAM},
        {"frequency 200001", full->SetFrequency(200001), kp::DSERR_INVALIDPARAM},
        {"frequency 200000", full->SetFrequency(200000), kp::DS_OK},
        {"SetFormat on a secondary buffer", full->SetFormat(nullptr), kp::DSERR_INVALIDCALL},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.name;
    LONG v = 0;
    EXPECT_EQ(plain->GetVolume(&v), kp::DS_OK);
    EXPECT_EQ(v, -100);
    kp::SoundBufferCaps caps{sizeof caps, 0, 0, 0, 0};
    EXPECT_EQ(full->GetCaps(&caps), kp::DS_OK);
    EXPECT_EQ(caps.dwFlags, kAllControls);
    EXPECT_EQ(caps.dwBufferBytes, 200u);
}

TEST_F(Sound, BuffersAreCreatedWithinTheDeviceLimits) {
    kp::WAVEFORMATEX pcm = Pcm(2, 44100, 16);
    kp::WAVEFORMATEX eightChannels = Pcm(8, 8000, 24);
    kp::WAVEFORMATEX ima = pcm;
    // Only the tag differs from the accepted PCM format, so the tag alone must cause the refusal.
    ima.wFormatTag = kp::WAVE_FORMAT_IMA_ADPCM;
    kp::WAVEFORMATEX slow = Pcm(1, 99, 8);
    struct Case {
        const char* name;
        DWORD flags, bytes;
        kp::WAVEFORMATEX* format;
        HRESULT expected;
    } cases[] = {
        {"4 bytes", 0, 4, &pcm, kp::DS_OK},
        {"3 bytes", 0, 3, &pcm, kp::DSERR_INVALIDPARAM},
        {"0x10000000 bytes", 0, 0x10000000, &pcm, kp::DSERR_INVALIDPARAM},
        {"8 channels of 24 bits", 0, 4800, &eightChannels, kp::DS_OK},
        {"not PCM", 0, 400, &ima, kp::DSERR_BADFORMAT},
        {"99 Hz", 0, 400, &slow, kp::DSERR_BADFORMAT},
        {"no format", 0, 400, nullptr, kp::DSERR_INVALIDPARAM},
        {"primary with bytes", kp::DSBCAPS_PRIMARYBUFFER, 400, nullptr, kp::DSERR_INVALIDPARAM},
        {"primary", kp::DSBCAPS_PRIMARYBUFFER, 0, nullptr, kp::DS_OK},
    };
    for (const Case& c : cases) {
        kp::SoundBufferDesc d{20, c.flags, c.bytes, 0, c.format};
        SoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), c.expected) << c.name;
        // A refused creation must leave the output pointer null.
        EXPECT_EQ(b != nullptr, c.expected == kp::DS_OK) << c.name;
        if (b) buffers.push_back(b);
    }
    // The primary buffer records its format; the output stays 44100 Hz 16-bit stereo.
    SoundBuffer* primary = buffers.back();
    kp::WAVEFORMATEX asked = Pcm(1, 22050, 8), got{};
    EXPECT_EQ(primary->SetFormat(&asked), kp::DS_OK);
    DWORD written = 0;
    EXPECT_EQ(primary->GetFormat(&got, sizeof got, &written), kp::DS_OK);
    EXPECT_EQ(got.nSamplesPerSec, 22050u);
    // The fields of the structure add up to 2 + 2 + 4 + 4 + 2 + 2 + 2 = 18 bytes.
    EXPECT_EQ(written, 18u);
}

TEST_F(Sound, FaultSwitchesMakeTheirCallsFail) {
    kp::WAVEFORMATEX pcm = Pcm(1, 44100, 16);
    // Created before any switch is on, since the Lock and Unlock cases need a working buffer.
    SoundBuffer* b = Make(std::vector<int16_t>(100), pcm);
    kp::SoundBufferDesc secondary{20, 0, 200, 0, &pcm};
    kp::SoundBufferDesc primary{20, kp::DSBCAPS_PRIMARYBUFFER, 0, 0, nullptr};
    void* p = nullptr;
    DWORD n = 0;
    SoundBuffer* made = nullptr;
    SoundDevice* other = nullptr;
    struct Case {
        kp::SoundFault fault;
        // Held as a function so that it runs in the loop, after its switch is set, and not while
        // the table is built.
        std::function<HRESULT()> call;
        HRESULT expected;
    } cases[] = {
        {kp::SoundFault::CreateDevice, [&] { return kp::CreateSoundDevice(&other); }, kp::DSERR_NODRIVER},
        {kp::SoundFault::PrimaryBuffer, [&] { return device->CreateSoundBuffer(&primary, &made, nullptr); },
         kp::DSERR_GENERIC},
        {kp::SoundFault::CreateBuffer, [&] { return device->CreateSoundBuffer(&secondary, &made, nullptr); },
         kp::DSERR_OUTOFMEMORY},
        {kp::SoundFault::Lock, [&] { return b->Lock(0, 8, &p, &n, nullptr, nullptr, 0); }, kp::DSERR_BUFFERLOST},
        {kp::SoundFault::Unlock, [&] {
             EXPECT_EQ(b->Lock(0, 8, &p, &n, nullptr, nullptr, 0), kp::DS_OK);
             // Unlock needs a lock to end, so this case takes one with all switches off and only
             // then sets its own. The loop skips setting it for that reason.
             kp::SetSoundFault(kp::SoundFault::Unlock, true);
             return b->Unlock(p, n, nullptr, 0);
         }, kp::DSERR_INVALIDCALL},
    };
    for (const Case& c : cases) {
        if (c.fault != kp::SoundFault::Unlock) kp::SetSoundFault(c.fault, true);
        EXPECT_EQ(c.call(), c.expected) << static_cast<int>(c.fault);
        EXPECT_EQ(made, nullptr);
        kp::ClearSoundFaults();
    }
    EXPECT_EQ(other, nullptr);
    // Each call works again once its switch is off.
    EXPECT_EQ(b->Lock(0, 8, &p, &n, nullptr, nullptr, 0), kp::DS_OK);
    EXPECT_EQ(b->Unlock(p, n, nullptr, 0), kp::DS_OK);
}

// Stands outside the fixture because SetUp would create the device before the variable naming the
// file is set.
TEST(SoundOut, TheAudioOutFileHoldsWhatTheDeviceMixed) {
    kest_test::TempDir dir;
    const std::string path = (dir / "out.wav").string();
    setenv("KEST_AUDIO_OUT", path.c_str(), 1);
    SoundDevice* device = nullptr;
    ASSERT_EQ(kp::CreateSoundDevice(&device), kp::DS_OK);
    device->Initialize(nullptr);
    // Unlike the output in both rate and sample size, so the mix goes through conversion. 3200
    // bytes are 1600 frames or 50 ms, so 123 ms of play also wraps twice.
    kp::WAVEFORMATEX format = Pcm(2, 32000, 8);
    kp::SoundBufferDesc d{20, 0, 3200, 0, &format};
    SoundBuffer* b = nullptr;
    ASSERT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), kp::DS_OK);
    void* p = nullptr;
    DWORD n = 0;
    b->Lock(0, 3200, &p, &n, nullptr, nullptr, 0);
    for (DWORD i = 0; i < n; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(i * 7);
    b->Unlock(p, n, nullptr, 0);
    kp::headless::StartSoundCapture();
    b->Play(0, 0, kp::DSBPLAY_LOOPING);
    kp::Sleep(123);
    // Buffer and device are both gone before the file is read, so its samples and header are
    // checked in their final state.
    b->Release();
    device->Release();
    unsetenv("KEST_AUDIO_OUT");
    const std::vector<int16_t>& cap = kp::headless::SoundCapture();
    // Evaluated from the left in integers: 123 * 441 = 54243, divided by 10 gives 5424 whole
    // frames, then 10848 samples. The partial frame is dropped.
    ASSERT_EQ(cap.size(), 123u * 441 / 10 * 2);
    const std::string file = kest_test::ReadFile(path);
    // A plain PCM WAV header takes 44 bytes, and its last four, at offset 40, hold the size of the
    // sample data.
    ASSERT_EQ(file.size(), 44 + cap.size() * 2);
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(std::memcmp(file.data() + 44, cap.data(), cap.size() * 2), 0);
    uint32_t dataSize = 0;
    std::memcpy(&dataSize, file.data() + 40, 4);
    EXPECT_EQ(dataSize, cap.size() * 2);
}

}  // namespace
