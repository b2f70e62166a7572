// The sound device and in-memory sounds on the headless virtual device.
#include <gtest/gtest.h>

#include "platform/text.h"
#include "tests/audio/sound_fixture.h"

namespace {

using audio_test::ShortSound;
using audio_test::SoundTest;

// Each volume v stands for the linear factor (10000 + v) / 10000, and the factors multiply: -2000
// and -5000 give 8000 * 5000 / 10000 = 4000, which is -6000. Truncation hits the product before
// 10000 is taken off again, so -3333 twice gives 4444.8889, then 4444, then -5556 and not -5555.
// Results above 0 are kept (20000 twice gives 80000); only what exceeds int32_t is clamped, which
// needs a 64-bit product.
TEST(CombineVolume, MultipliesOnTheLinearScaleAndTruncatesTowardZero) {
    const struct {
        int32_t a, b, expected;
    } cases[] = {
        {-5000, -5000, -7500}, {-2000, -5000, -6000}, {-1000, -5000, -5500}, {0, -1234, -1234},
        {-1234, 0, -1234},     {-10000, 0, -10000},   {-1, -1, -2},          {-3333, -3333, -5556},
        // Out of range from scripts: no overflow.
        {INT32_MIN, INT32_MIN, INT32_MAX}, {INT32_MAX, -10000, -10000}, {20000, 20000, 80000},
    };
    for (const auto& c : cases) EXPECT_EQ(KestCombineVolume(c.a, c.b), c.expected) << c.a << " " << c.b;
}

TEST_F(SoundTest, MasterVolumeReachesRegisteredSoundsOnceAndKeepsTheirOwnVolume) {
    Init();
    ref_ptr<IKPcmMem> sound = LoadedMem(ShortSound());
    auto* mem = static_cast<KestPcmMem*>(sound.get());
    sound->SetVolume(-5000);
    EXPECT_EQ(VolumeOf(mem->GetBuffer()), -5000);
    device->SetMasterVolume(-2000);
    // 8000 * 5000 / 10000 - 10000 = -6000 goes to the buffer, while the sound keeps reporting its
    // own -5000. Storing the combined value as the sound's own would apply the master twice at the
    // next change.
    EXPECT_EQ(VolumeOf(mem->GetBuffer()), -6000);
    EXPECT_EQ(sound->GetVolume(), -5000);
    // The same master volume again touches no sound.
    mem->GetBuffer()->SetVolume(-1234);
    // The -1234 written straight to the buffer is a marker: had the device passed the unchanged
    // volume on, the buffer would read -6000 again.
    device->SetMasterVolume(-2000);
    EXPECT_EQ(VolumeOf(mem->GetBuffer()), -1234);
    EXPECT_EQ(device->GetMasterVolume(), -2000);
}

TEST_F(SoundTest, InMemorySoundPlaysStopsAndCarriesTheDecodedBytes) {
    Init();
    const kestwave::Bytes file = ShortSound(4410);
    ref_ptr<IKPcmMem> sound = LoadedMem(file);
    auto* mem = static_cast<KestPcmMem*>(sound.get());
    // A frame is two 16-bit channels, 4 bytes, so 4410 frames are 17640 bytes, or 100 ms at 44100
    // Hz.
    EXPECT_EQ(sound->GetSize(), 4410u * 4);
    // Mixed in software, never static: 0x8082 arrives as 0x8088.
    EXPECT_EQ(FlagsOf(mem->GetBuffer()), 0x8088u);
    EXPECT_EQ(sound->Play(false), S_OK);
    EXPECT_TRUE(sound->IsPlaying());
    PumpFor(50);
    EXPECT_TRUE(sound->IsPlaying());
    PumpFor(60);  // 100 ms of sound are over
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->Play(true), S_OK);
    // Three times the sound's length, so it can still be playing only if the loop has wrapped.
    PumpFor(300);
    EXPECT_TRUE(sound->IsPlaying());
    EXPECT_EQ(sound->Stop(), S_OK);
    EXPECT_FALSE(sound->IsPlaying());
    // Starts at 1 so that the 0 expected below must have been written by the call: Stop also
    // rewinds the buffer.
    DWORD cursor = 1;
    mem->GetBuffer()->GetCurrentPosition(&cursor, nullptr);
    EXPECT_EQ(cursor, 0u);
    EXPECT_EQ(sound->Unload(), S_OK);
    EXPECT_EQ(sound->GetSize(), 0u);
    EXPECT_EQ(sound->GetVolume(), 0);
    EXPECT_EQ(sound->Play(false), E_FAIL);
}

TEST_F(SoundTest, EmptySoundsAndFailedLoadsLeaveNoBuffer) {
    Init();
    ref_ptr<IKPcmMem> sound = NewMem();
    // Never loaded: Play fails, the rest succeeds quietly.
    EXPECT_EQ(sound->Play(false), E_FAIL);
    EXPECT_EQ(sound->Stop(), S_OK);
    EXPECT_EQ(sound->SetVolume(-300), S_OK);
    // The volume is held by the sound itself, so it can be set and read back before any buffer
    // exists.
    EXPECT_EQ(sound->GetVolume(), -300);
    EXPECT_FALSE(sound->IsPlaying());
    EXPECT_EQ(sound->GetFrequency(), 0u);

    const struct {
        const char* what;
        kestwave::Bytes file;
    } cases[] = {
        {"no samples", kestwave::PcmWave16({}, 2, 44100)},
        {"not a WAVE file", kestwave::Bytes{'R', 'I', 'F', 'X', 0, 0, 0, 0}},
    };
    // The same sound object takes each file in turn, so a failed load must leave it fit for
    // another attempt.
    for (const auto& c : cases) {
        EXPECT_EQ(sound->Load(audio_test::StreamOf(c.file).get(), nullptr), E_FAIL) << c.what;
        EXPECT_EQ(static_cast<KestPcmMem*>(sound.get())->GetBuffer(), nullptr) << c.what;
        EXPECT_EQ(sound->Play(false), E_FAIL) << c.what;
    }
    EXPECT_EQ(sound->LoadFile("se/none.wav", nullptr), E_FAIL);
}

TEST_F(SoundTest, LockAndUnlockFailuresUnloadAndOnlyTheUnlockIsShown) {
    Init();
    const struct {
        kp::SoundFault fault;
        size_t boxes;
    } cases[] = {{kp::SoundFault::Lock, 0}, {kp::SoundFault::Unlock, 1}, {kp::SoundFault::CreateBuffer, 0}};
    for (const auto& c : cases) {
        kp::headless::ClearMessageBoxes();
        ref_ptr<IKPcmMem> sound = NewMem();
        // The fault is switched on after the sound is made and cleared right after Load, so it can
        // hit nothing but the loading and does not leak into the next case.
        kp::SetSoundFault(c.fault, true);
        EXPECT_EQ(sound->Load(audio_test::StreamOf(ShortSound()).get(), nullptr), E_FAIL);
        kp::ClearSoundFaults();
        EXPECT_EQ(static_cast<KestPcmMem*>(sound.get())->GetBuffer(), nullptr);
        EXPECT_EQ(sound->GetSize(), 0u);
        // Must be an ASSERT, because the first box is indexed below.
        ASSERT_EQ(kp::headless::MessageBoxes().size(), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(kp::headless::MessageBoxes()[0].text, "Unlock");
        }
    }
}

TEST_F(SoundTest, DuplicateIsIndependentAndOutsideTheRegistry) {
    Init();
    // One second of sound, so the 100 ms pumped below cannot end either sound by itself.
    ref_ptr<IKPcmMem> first = LoadedMem(ShortSound(44100));
    IKPcmMem* raw = nullptr;
    ASSERT_EQ(first->Duplicate(&raw), S_OK);
    ref_ptr<IKPcmMem> copy;
    // Duplicate hands its caller a reference, which attach takes over; the raw pointer must not be
    // released as well.
    copy.attach(raw);
    EXPECT_TRUE(device->IsRegistered(first.get()));
    EXPECT_FALSE(device->IsRegistered(copy.get()));
    EXPECT_EQ(copy->GetSize(), first->GetSize());

    first->Play(false);
    copy->Play(false);
    PumpFor(100);
    first->Stop();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(copy->IsPlaying());

    // The master volume reaches the copy only at its next SetVolume or Play.
    copy->SetVolume(-5000);
    device->SetMasterVolume(-2000);
    EXPECT_EQ(VolumeOf(static_cast<KestPcmMem*>(copy.get())->GetBuffer()), -5000);
    copy->Play(false);
    EXPECT_EQ(VolumeOf(static_cast<KestPcmMem*>(copy.get())->GetBuffer()), -6000);
    // A copy of an empty sound is handed out empty.
    ref_ptr<IKPcmMem> empty = NewMem();
    raw = nullptr;
    // The result is a failure, yet the pointer is set and the caller owns it, so it has to be
    // released even on E_FAIL.
    EXPECT_EQ(empty->Duplicate(&raw), E_FAIL);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->Play(false), E_FAIL);
    raw->Release();

    // Term stops the registered sound, not the copy.
    first->Play(true);
    device->Term();
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_TRUE(copy->IsPlaying());

}

TEST_F(SoundTest, RegistryFollowsTheLivesOfTheSounds) {
    Init();
    ref_ptr<IKPcmMem> mem = NewMem();
    ref_ptr<IKPcmStream> stream = NewStream();
    // The raw pointers outlive their objects and serve only as keys: after the release
    // IsRegistered may compare the addresses but not dereference them.
    IKPcmBase* memRaw = mem.get();
    IKPcmBase* streamRaw = stream.get();
    EXPECT_TRUE(device->IsRegistered(memRaw));
    EXPECT_TRUE(device->IsRegistered(streamRaw));
    mem.release();
    stream.release();
    EXPECT_FALSE(device->IsRegistered(memRaw));
    EXPECT_FALSE(device->IsRegistered(streamRaw));
}

// Init's result alone does not tell whether there is sound: a failed primary buffer still returns
// S_OK, and only HasOutput shows the loss. In both cases the null sounds report success for
// loading and playing but never count as playing, so callers need no separate path.
TEST_F(SoundTest, WithoutOutputTheDeviceHandsOutSilentSounds) {
    const struct {
        kp::SoundFault fault;
        HRESULT init;
    } cases[] = {{kp::SoundFault::CreateDevice, E_FAIL}, {kp::SoundFault::PrimaryBuffer, S_OK}};
    for (const auto& c : cases) {
        ref_ptr<KestPcmDevice> silent(new KestPcmDevice());
        kp::SetSoundFault(c.fault, true);
        EXPECT_EQ(silent->Init(window.get()), c.init);
        kp::ClearSoundFaults();
        EXPECT_FALSE(silent->HasOutput());
        IKPcmMem* mem = nullptr;
        ASSERT_EQ(silent->CreatePcmMem(&mem), S_OK);
        EXPECT_NE(dynamic_cast<KestNullPcmMem*>(mem), nullptr);
        EXPECT_FALSE(silent->IsRegistered(mem));
        EXPECT_EQ(mem->GetVolume(), -10000);
        EXPECT_FALSE(mem->IsPlaying());
        EXPECT_EQ(mem->Load(audio_test::StreamOf(ShortSound()).get(), nullptr), S_OK);
        EXPECT_EQ(mem->Play(false), S_OK);
        EXPECT_FALSE(mem->IsPlaying());
        IKPcmMem* copy = nullptr;
        EXPECT_EQ(mem->Duplicate(&copy), S_OK);
        EXPECT_NE(dynamic_cast<KestNullPcmMem*>(copy), nullptr);
        copy->Release();
        mem->Release();

        IKPcmStream* stream = nullptr;
        ASSERT_EQ(silent->CreatePcmStream(&stream), S_OK);
        EXPECT_NE(dynamic_cast<KestNullPcmStream*>(stream), nullptr);
        EXPECT_EQ(stream->LoadFile("bgm/none.wav", nullptr), S_OK);
        EXPECT_EQ(stream->Play(true), S_OK);
        EXPECT_FALSE(stream->IsPlaying());
        stream->Release();
        silent->Term();
    }
}

struct TimerCounter {
    // Leaves the callback info untouched, so counting a message does not mark it as handled.
    LRESULT OnMessage(HWND, UINT message, WPARAM, LPARAM, KestWindowCallbackInfo&) {
        if (message == kp::WM_TIMER) ++timers;
        return 0;
    }
    int timers = 0;
};

TEST_F(SoundTest, TimerMessagesStepTheRootJobAndStayUnhandled) {
    // Added before the device's callback, so it sees a message only when the device leaves it
    // unhandled.
    TimerCounter counter;
    ref_ptr<KestWindowCallback> behind = KestCreateCallback_mr5(&counter, &TimerCounter::OnMessage);
    window->AddCallback(behind);
    Init();
    ASSERT_NE(device->GetRootJob(), nullptr);
    // A stream job under the root job counts the timer ticks through its stream's cursor.
    ref_ptr<IKPcmStream> stream = NewStream();
    ASSERT_EQ(stream->Load(audio_test::StreamOf(ShortSound(44100 * 10)).get(), nullptr), S_OK);
    ASSERT_EQ(stream->Play(false), S_OK);
    auto* s = static_cast<KestPcmStream*>(stream.get());
    EXPECT_EQ(s->GetBuffer(), nullptr);  // nothing before the first timer message
    // 49 ms and then 1 ms pin the first timer message to exactly 50 ms after the start.
    PumpFor(49);
    EXPECT_EQ(s->GetBuffer(), nullptr);
    PumpFor(1);
    ASSERT_NE(s->GetBuffer(), nullptr);
    // Any timer identifier steps it; the message goes on to other callbacks.
    const DWORD played = s->GetBytesPlayed();
    // Moves the clock without delivering a timer message, so the one sent by hand is the only step
    // in these 100 ms. It finds 100 * 176400 / 1000 = 17640 more bytes played, and the counter
    // ends at 2: the message at 50 ms and this one.
    kp::headless::Advance(100);
    kp::SendMessage(window->GetHandle(), kp::WM_TIMER, 7, 0);
    EXPECT_EQ(s->GetBytesPlayed(), played + 100 * 176400 / 1000);
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_EQ(counter.timers, 2);
    device->Term();
    EXPECT_EQ(device->GetRootJob(), nullptr);
    EXPECT_FALSE(stream->IsPlaying());
    // The callback was built on the address of the local counter, so it must leave the window
    // before the counter goes out of scope.
    window->RemoveCallback(behind.get());
}

}  // namespace
