// The single-precision trigonometry of the panel and rotate transitions. Angles, scales and
// progress are floats; every sine and cosine is taken in double and rounded to float, so the
// corners do not depend on the C library's float routines. Pi is 3.141592 as the curves were
// tuned with. Tests compute their expected corners with the same helpers.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/float_int.h"
#include "platform/types.h"

constexpr float kKestFadePi = 3.141592f;

inline float KestFadeSin(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
inline float KestFadeCos(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }

// (x, y) turned by angle a, scaled by s and moved by (dx, dy), each coordinate truncated:
// trunc(s * (x cos a - y sin a) + dx), trunc(s * (x sin a + y cos a) + dy).
inline POINT KestFadeTurn(float x, float y, float a, float s, float dx, float dy) {
    const float c = KestFadeCos(a);
    const float n = KestFadeSin(a);
    const float rx = x * c - y * n;
    const float ry = x * n + y * c;
    return POINT{KestTruncToInt32(s * rx + dx), KestTruncToInt32(s * ry + dy)};
}
