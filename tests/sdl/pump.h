// Shared by the SDL tests: lets the X server answer, then takes in and dispatches everything.
#pragma once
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

}  // namespace sdl_test
