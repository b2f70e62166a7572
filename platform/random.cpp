#include "platform/random.h"

#include <atomic>

namespace kp {
namespace {
std::atomic<uint32_t> g_state{1};
}

int32_t ScriptRandom() {
    uint32_t s = g_state.load(std::memory_order_relaxed) * 214013u + 2531011u;
    g_state.store(s, std::memory_order_relaxed);
    return static_cast<int32_t>((s >> 16) & 32767u);
}

void SeedScriptRandom(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

uint32_t ScriptRandomState() { return g_state.load(std::memory_order_relaxed); }

}  // namespace kp
