// The script's pseudo-random generator: one process-wide 32-bit state shared by every user
// (the interpreter's $frand, the scenes that seed it from the clock), never the C library's.
// state = state * 214013 + 2531011 (mod 2^32); result = (state >> 16) & 32767; start state 1.
#pragma once
#include <cstdint>

namespace kp {

// The next value, 0..32767.
int32_t ScriptRandom();
// Sets the state (the start state is 1).
void SeedScriptRandom(uint32_t seed);
// The current state (tests, diagnostics).
uint32_t ScriptRandomState();

}  // namespace kp
