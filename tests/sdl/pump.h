// Shared by the SDL tests: lets the X server answer, then takes in and dispatches everything;
// PumpUntil goes on until what the test waits for is shown (the X server answers late on a busy
// machine), within a generous limit.
#pragma once
#include <cstdint>
#include "platform/message.h"
#include "platform/timer.h"

namespace sdl_test {

inline void Pump() {
    for (int i = 0; i < 5; ++i) {
        kp::Sleep(10);
        kp::MSG m;
        while (kp::PeekMessage(&m, nullptr, 0, 0, kp::PM_REMOVE)) {
            kp::TranslateMessage(&m);
            kp::DispatchMessage(&m);
        }
    }
}

// Pumps until `done()` holds or `limitMs` passed; whether it held.
template <class Done>
bool PumpUntil(Done done, uint32_t limitMs = 30000) {
    const uint32_t start = kp::GetTime();
    for (;;) {
        Pump();
        if (done()) return true;
        if (kp::GetTime() - start >= limitMs) return false;
    }
}

}  // namespace sdl_test
