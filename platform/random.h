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

// The same generator on a state of the caller's own, for draws that must not move the script's
// sequence (the pictures the tools draw): RandomSequence g{seed}; g.Next() gives 0..32767.
struct RandomSequence {
    uint32_t state = 1;
    int32_t Next() {
        state = state * 214013u + 2531011u;
        return static_cast<int32_t>((state >> 16) & 32767u);
    }
};

}  // namespace kp
