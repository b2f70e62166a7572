// Per-pixel arithmetic shared by the mask row kernels (pixel/mask_kernels.cpp and its MMX roles).
#pragma once
#include <cstdint>

namespace kest_mask {

inline int32_t Ch(uint32_t p, int shift) { return int32_t(p >> shift & 0xFF); }

// d + floor((x - d) w / 2^bits) in the byte at `shift` (the shift of a negative product rounds
// down).
inline uint32_t LerpCh(uint32_t d, uint32_t x, int32_t w, int bits, int shift)
{
    const int32_t a = Ch(d, shift);
    return uint32_t(a + (((Ch(x, shift) - a) * w) >> bits)) << shift;
}

// Red, green and blue lerped; alpha 0.
inline uint32_t Lerp3(uint32_t d, uint32_t x, int32_t w, int bits = 8)
{
    return LerpCh(d, x, w, bits, 16) | LerpCh(d, x, w, bits, 8) | LerpCh(d, x, w, bits, 0);
}

inline uint32_t Lerp4(uint32_t d, uint32_t x, int32_t w, int bits = 8)
{
    return Lerp3(d, x, w, bits) | LerpCh(d, x, w, bits, 24);
}

inline uint32_t Sat(int32_t v) { return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v); }

inline uint32_t Clamp64(uint32_t m) { return m > 64 ? 64 : m; }

}  // namespace kest_mask
