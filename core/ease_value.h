// KestEaseValue<T>: the easing function with which screens, transitions and the director move
// a value from one end to the other over a duration.
//
//   const int alpha = KestEaseValue<int>(4, 400, elapsedMs, 255, 0);
//
// Rules, in this order: from equal to to gives from; elapsed >= duration gives to; elapsed < 0
// gives from (so a duration of 0 never divides). Else the weight e of the type (0 linear,
// 1 quadratic ease-out, 2 sine ease-out, 3 sine ease-in, 4 sine ease-in-out; any other type
// gives from) is worked out step by step in single precision with pi taken as 3.141592, and
// the result (1 - e) * from + e * to is mixed in long double. Integer types truncate toward
// zero (unsigned char then keeps the low byte); float rounds the mix to single precision.
#pragma once
#include <cstdint>

// The weight e of the type at elapsed / duration, for 0 <= elapsed < duration; false for an
// unknown type.
bool KestEaseWeight(int32_t type, int32_t duration, int32_t elapsed, float& weight);

namespace kest_ease_detail {
inline long double Mix(float e, long double from, long double to) {
    const long double w = e;
    return (1.0L - w) * from + w * to;
}
// Truncates toward zero within 64 bits; the mix always lies between from and to.
inline int64_t Trunc(long double v) { return static_cast<int64_t>(v); }
inline int32_t Cast(long double v, int32_t*) { return static_cast<int32_t>(Trunc(v)); }
inline uint32_t Cast(long double v, uint32_t*) { return static_cast<uint32_t>(Trunc(v)); }
inline uint8_t Cast(long double v, uint8_t*) { return static_cast<uint8_t>(Trunc(v) & 0xFF); }
inline float Cast(long double v, float*) { return static_cast<float>(v); }
}  // namespace kest_ease_detail

// For T = unsigned char, int, unsigned int and float.
template <class T>
T KestEaseValue(int32_t type, int32_t duration, int32_t elapsed, T from, T to) {
    if (from == to) return from;
    if (elapsed >= duration) return to;
    if (elapsed < 0) return from;
    float e = 0.0f;
    if (!KestEaseWeight(type, duration, elapsed, e)) return from;
    return kest_ease_detail::Cast(kest_ease_detail::Mix(e, static_cast<long double>(from), static_cast<long double>(to)),
                                  static_cast<T*>(nullptr));
}
