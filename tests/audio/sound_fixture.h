// The sound device under test on the headless virtual device and clock: the interface
// manager with the engine's classes, a real main window carrying the refill timer, the
// message pump, and sounds made from WAVE files held in memory.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio/pcm_device_impl.h"
#include "audio/pcm_mem.h"
#include "audio/pcm_stream.h"
#include "core/interface_mng.h"
#include "core/window.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/window.h"
#include "tests/audio/wave_fixture.h"
#include "tools/common/message_pump.h"

namespace audio_test {

class SoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        kp::ClearSoundFaults();
        kp::headless::ClearMessageBoxes();
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        window = ref_ptr<KestWindow>(new KestWindow());
        window->CreateEx(0, "sound", kp::WS_POPUP, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_NE(window->GetHandle(), nullptr);
        device = ref_ptr<KestPcmDevice>(new KestPcmDevice());
    }

    void TearDown() override {
        if (device.get()) device->Term();
        device.release();
        window.release();
        KestReleaseInterfaceMng();
        kp::ClearSoundFaults();
    }

    void Init() {
        ASSERT_EQ(device->Init(window.get()), S_OK);
        initTime = kp::GetTime();
    }
    // Pumps up to and including the next timer message (every 50 ms from Init).
    void ToNextTick() { PumpFor(50 - (kp::GetTime() - initTime) % 50); }

    // Runs the message loop for ms of the virtual clock; the refill timer fires inside.
    static void PumpFor(uint32_t ms) { kestpump::PumpFor(ms); }

    ref_ptr<IKPcmMem> NewMem() {
        IKPcmMem* raw = nullptr;
        EXPECT_EQ(device->CreatePcmMem(&raw), S_OK);
        ref_ptr<IKPcmMem> sound;
        sound.attach(raw);
        return sound;
    }
    ref_ptr<IKPcmStream> NewStream() {
        IKPcmStream* raw = nullptr;
        EXPECT_EQ(device->CreatePcmStream(&raw), S_OK);
        ref_ptr<IKPcmStream> sound;
        sound.attach(raw);
        return sound;
    }
    ref_ptr<IKPcmMem> LoadedMem(const kestwave::Bytes& file) {
        ref_ptr<IKPcmMem> sound = NewMem();
        EXPECT_EQ(sound->Load(StreamOf(file).get(), nullptr), S_OK);
        return sound;
    }

    static int32_t VolumeOf(kp::SoundBuffer* buffer) {
        LONG v = 1;
        if (buffer == nullptr || FAILED(buffer->GetVolume(&v))) return 1;
        return v;
    }
    static DWORD FlagsOf(kp::SoundBuffer* buffer) {
        kp::SoundBufferCaps caps{sizeof caps, 0, 0, 0, 0};
        if (buffer == nullptr || FAILED(buffer->GetCaps(&caps))) return 0;
        return caps.dwFlags;
    }

    ref_ptr<KestWindow> window;
    ref_ptr<KestPcmDevice> device;
    uint32_t initTime = 0;
};

// A short 16-bit stereo sound of `frames` frames.
inline kestwave::Bytes ShortSound(uint32_t frames = 4410) { return kestwave::PcmWave16(Ramp(frames, 2), 2, 44100); }

}  // namespace audio_test
