// The SDL backend on the virtual clock (KEST_CLOCK=virtual; its own run of the SDL tests,
// sdl.virtual_clock_under_xvfb, which takes only these): the clock moves only by waits and
// sleeps, as headless, while the window and its messages stay SDL's; sounds played through the
// SDL device move their cursors and end on that clock, however fast the device takes them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/headless.h"
#include "platform/message.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/window.h"

namespace {

bool OnTheVirtualClock() {
    const char* clock = std::getenv("KEST_CLOCK");
    return clock != nullptr && std::strcmp(clock, "virtual") == 0;
}

LRESULT ClockProc(HWND h, UINT m, WPARAM w, LPARAM l) { return kp::DefWindowProc(h, m, w, l); }

TEST(SdlVirtualClock, WaitsAndSleepsMoveTheClockAndSoundsFollowIt) {
    if (!OnTheVirtualClock()) GTEST_SKIP() << "runs with KEST_CLOCK=virtual (sdl.virtual_clock_under_xvfb)";
    ASSERT_FALSE(kp::headless::IsActive()) << "run with KEST_PLATFORM=sdl under a display";
    kp::WNDCLASS wc;
    wc.proc = ClockProc;
    wc.className = "virtual clock test";
    ASSERT_NE(kp::RegisterClass(wc), 0);
    HWND hwnd = kp::CreateWindowEx(0, wc.className.c_str(), "virtual clock", 0x12CB0000, 40, 30, 320, 240, nullptr);
    ASSERT_NE(hwnd, nullptr);

    // A wait with nothing due ends exactly at its time-out; a sleep moves the clock by its length.
    const uint32_t start = kp::GetTime();
    EXPECT_EQ(kp::MsgWaitForMultipleObjects(0, nullptr, 0, 1500, 0), kp::WAIT_TIMEOUT);
    EXPECT_EQ(kp::GetTime() - start, 1500u);
    kp::Sleep(250);
    EXPECT_EQ(kp::GetTime() - start, 1750u);

    // 100 ms of 16-bit stereo: a looping buffer's cursor and a one-shot's end follow the clock.
    kp::SoundDevice* device = nullptr;
    ASSERT_EQ(kp::CreateSoundDevice(&device), kp::DS_OK);
    ASSERT_EQ(device->Initialize(nullptr), kp::DS_OK);
    kp::WAVEFORMATEX f{kp::WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    auto make = [&](DWORD bytes) {
        kp::SoundBufferDesc d{20, 0, bytes, 0, &f};
        kp::SoundBuffer* b = nullptr;
        EXPECT_EQ(device->CreateSoundBuffer(&d, &b, nullptr), kp::DS_OK);
        void* p = nullptr;
        DWORD n = 0;
        EXPECT_EQ(b->Lock(0, bytes, &p, &n, nullptr, nullptr, 0), kp::DS_OK);
        std::memset(p, 0x11, n);
        b->Unlock(p, n, nullptr, 0);
        return b;
    };
    kp::SoundBuffer* loop = make(4410 * 4);
    kp::SoundBuffer* once = make(4410 * 4);
    ASSERT_EQ(loop->Play(0, 0, kp::DSBPLAY_LOOPING), kp::DS_OK);
    ASSERT_EQ(once->Play(0, 0, 0), kp::DS_OK);
    auto playing = [](kp::SoundBuffer* b) {
        DWORD status = 0;
        b->GetStatus(&status);
        return (status & kp::DSBSTATUS_PLAYING) != 0;
    };
    kp::Sleep(30);
    DWORD play = 0;
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, 1323u * 4);  // 30 ms: 1323 frames
    EXPECT_TRUE(playing(once));
    kp::Sleep(220);
    loop->GetCurrentPosition(&play, nullptr);
    EXPECT_EQ(play, (11025u - 2 * 4410) * 4);  // 250 ms: wrapped twice
    EXPECT_FALSE(playing(once));
    EXPECT_TRUE(playing(loop));
    once->Release();
    loop->Release();
    device->Release();
    kp::DestroyWindow(hwnd);
}

}  // namespace
