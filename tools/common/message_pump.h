// The message loop of tools, tests and benchmarks that run engine objects without the
// application frame: waits on the clock (headless: the virtual clock jumps to each deadline)
// and dispatches every message, so window timers such as the sound device's refill timer fire
// as in the game.
//
//   kestpump::PumpFor(1000);  // one second of timer messages
#pragma once
#include <cstdint>

namespace kestpump {

// Runs the loop until ms have passed on the platform's clock.
void PumpFor(uint32_t ms);

}  // namespace kestpump
