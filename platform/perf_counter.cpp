// The performance counter over the monotonic clock (see timer.h).
#include <chrono>

#include "platform/timer.h"

namespace kp {

BOOL QueryPerformanceCounter(int64_t* count) {
    if (count) {
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        *count = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
    }
    return 1;
}

BOOL QueryPerformanceFrequency(int64_t* frequency) {
    if (frequency) *frequency = 1000000000;
    return 1;
}

}  // namespace kp
