// The sound family on SDL's audio output (the dummy driver under the tests): the callback
// mixes on its own thread, so a tone's cursor advances and a one-shot ends in real time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/sound.h"
#include "platform/timer.h"

namespace {

// Waits up to thirty seconds of real time for a condition (the device's thread runs late on a
// busy machine; on an idle one a few tens of ms pass).
template <class F>
bool WithinLimit(F done) {
    for (int i = 0; i < 3000; ++i) {
        if (done()) return true;
        kp::Sleep(10);
    }
    return done();
}

TEST(SdlSound, ATonePlaysAndAOneShotEnds) {
    kp::SoundDevice* device = nullptr;
    ASSERT_EQ(kp::CreateSoundDevice(&device), kp::DS_OK);
    ASSERT_EQ(device->Initialize(nullptr), kp::DS_OK);
    kp::WAVEFORMATEX f{kp::WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    std::vector<int16_t> tone(44100 * 2);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(i / 2 * 0.0628));
    auto make = [&](DWORD bytes) {
        kp::SoundBufferDesc d{20, kp::DSBCAPS_CTRLVOLUME, bytes, 0, &f};
        kp::SoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), kp::DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        EXPECT_EQ(b->Lock(0, bytes, &p, &n, nullptr, nullptr, 0), kp::DS_OK);
        std::memcpy(p, tone.data(), n);
        b->Unlock(p, n, nullptr, 0);
        return b;
    };
    kp::SoundBuffer* loop = make(44100 * 4);
    kp::SoundBuffer* once = make(2205 * 4);  // 50 ms
    ASSERT_EQ(loop->Play(0, 0, kp::DSBPLAY_LOOPING), kp::DS_OK);
    ASSERT_EQ(once->Play(0, 0, 0), kp::DS_OK);
    EXPECT_TRUE(WithinLimit([&] {
        DWORD play = 0;
        loop->GetCurrentPosition(&play, nullptr);
        return play > 0;
    }));
    EXPECT_TRUE(WithinLimit([&] {
        DWORD status = 1;
        once->GetStatus(&status);
        return (status & kp::DSBSTATUS_PLAYING) == 0;
    }));
    DWORD status = 0;
    loop->GetStatus(&status);
    EXPECT_EQ(status, kp::DSBSTATUS_PLAYING | kp::DSBSTATUS_LOOPING);
    once->Release();
    loop->Release();
    device->Release();
}

}  // namespace
