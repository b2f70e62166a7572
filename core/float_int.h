// Float-to-integer conversions that stay defined for any input, and a 32-bit sum that
// saturates. Sprite positions, projected corners and clip offsets pass through them: a sprite
// placed far outside the screen, or a perspective divide by w = 0, must not make a
// conversion or a sum undefined.
#pragma once
#include <cstdint>

// A float truncated toward zero, held to the 32-bit range (NaN gives 0).
inline int32_t KestTruncToInt32(float v) {
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// a + b held to the 32-bit range.
inline int32_t KestAddSat32(int32_t a, int32_t b) {
    const int64_t s = int64_t(a) + int64_t(b);
    if (s > INT32_MAX) return INT32_MAX;
    if (s < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(s);
}
