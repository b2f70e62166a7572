/*
 * Each draw copies the shared state into a local RandomSequence, steps it once and stores it back.
 */
#include "platform/random.h"

#include <atomic>

namespace kp {
namespace {
std::atomic<uint32_t> g_state{1};
}

int32_t ScriptRandom() {
    RandomSequence sequence{g_state.load(std::memory_order_relaxed)};
    // From start state 1 the state becomes 2745024, which gives 41.
    const int32_t value = sequence.Next();
    g_state.store(sequence.state, std::memory_order_relaxed);
    return value;
}

void SeedScriptRandom(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

uint32_t ScriptRandomState() { return g_state.load(std::memory_order_relaxed); }

}  // namespace kp
