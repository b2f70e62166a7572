// The weights of KestEaseValue (see ease_value.h). Every step is rounded to single precision
// on its own, as the curves were tuned with: the sine and cosine are taken in double and then
// rounded, so the result does not depend on the C library's float routines.
#include "core/ease_value.h"

#include <cmath>

namespace {
constexpr float kPi = 3.141592f;
float Sin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float Cos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
}  // namespace

bool KestEaseWeight(int32_t type, int32_t duration, int32_t elapsed, float& weight) {
    const float d = static_cast<float>(duration);
    const float t = static_cast<float>(elapsed) / d;
    switch (type) {
    case 0:
        weight = t;
        return true;
    case 1: {
        const float q = (static_cast<float>(elapsed) - d) / d;
        const float q2 = q * q;
        weight = 1.0f - q2;
        return true;
    }
    case 2: {
        const float tp = t * kPi;
        const float angle = tp * 0.5f;
        weight = Sin(angle);
        return true;
    }
    case 3: {
        const float tp = t * kPi;
        const float angle = tp * 0.5f;
        weight = 1.0f - Cos(angle);
        return true;
    }
    case 4: {
        const float tp = t * kPi;
        const float angle = kPi - tp;
        const float c = Cos(angle) + 1.0f;
        weight = c * 0.5f;
        return true;
    }
    default:
        return false;
    }
}
