// The steps of the fast kernels' whole-domain sweeps. A sweep steps one value (a source alpha,
// an opacity, a colour byte, a case number) through its range and checks a row over the rest of
// the domain at each step. All steps of every sweep take minutes of one core, so the default
// suite takes the edge values of each byte of the step (0, 1, 127, 128, 254, 255) and a seeded
// sample of a thirty-second of the others; with KEST_LONG_TESTS=1 (scripts/long-tests) every step.
// Each row still covers its whole row domain, and the random-row tests beside the sweeps keep
// every width, alignment and tail.
//
//   for (uint32_t sa : kest_sweep::Steps(256, 46)) { ... the row at source alpha sa ... }
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "differential.h"

namespace kest_sweep {

inline bool LongTests()
{
    const char* on = std::getenv("KEST_LONG_TESTS");
    return on != nullptr && std::strcmp(on, "1") == 0;
}

// Whether every byte of the step is one of the edge values.
inline bool OnEdges(uint32_t step)
{
    do {
        const uint32_t b = step & 255;
        if (b != 0 && b != 1 && b != 127 && b != 128 && b != 254 && b != 255) return false;
        step >>= 8;
    } while (step != 0);
    return true;
}

// The steps in [0, count) a sweep takes, ascending (see above); `seed` picks the sample.
inline std::vector<uint32_t> Steps(uint32_t count, uint64_t seed)
{
    std::vector<uint32_t> steps;
    if (LongTests()) {
        for (uint32_t i = 0; i < count; ++i) steps.push_back(i);
        return steps;
    }
    for (uint32_t i = 0; i < count; ++i)
        if (OnEdges(i)) steps.push_back(i);
    kest_diff::Rng rng(seed);
    for (uint32_t n = count / 32; n > 0; --n) steps.push_back(rng.Below(count));
    std::sort(steps.begin(), steps.end());
    steps.erase(std::unique(steps.begin(), steps.end()), steps.end());
    return steps;
}

}  // namespace kest_sweep
