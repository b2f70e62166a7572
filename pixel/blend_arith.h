// The per-pixel arithmetic of the blend, stretch and affine row kernels, defined once: the packed
// lerps L and L4, the weight expansion e(w), the byte-wise saturating operations and the opacity
// scalings. Pixels are 0xAARRGGBB; every shift is logical and every product shifted right by 8 is
// truncated.
#pragma once
#include <cstdint>

// L(d, x, w), w 0..255: red with blue in one word, green alone, unsigned with wrap-around; alpha
// 0. Per channel this is exactly dC + floor((xC - dC) w / 256): a negative blue term borrows from
// the bits between blue and red, and adding d's blue byte gives the borrow back, so red is never
// disturbed (the tests check this over random pixels).
inline uint32_t KestPackedLerp(uint32_t d, uint32_t x, uint32_t w)
{
    const uint32_t drb = d & 0x00FF00FFu, dg = d & 0x0000FF00u;
    const uint32_t rb = (drb + ((((x & 0x00FF00FFu) - drb) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t g = (dg + ((((x & 0x0000FF00u) - dg) * w) >> 8)) & 0x0000FF00u;
    return rb | g;
}

// L4(u, v, w), w 0..256: as L with alpha and green in the second word; at w = 256 it is v.
inline uint32_t KestPackedLerp4(uint32_t u, uint32_t v, uint32_t w)
{
    const uint32_t urb = u & 0x00FF00FFu, uag = (u >> 8) & 0x00FF00FFu;
    const uint32_t rb = (urb + ((((v & 0x00FF00FFu) - urb) * w) >> 8)) & 0x00FF00FFu;
    const uint32_t ag = (uag + (((((v >> 8) & 0x00FF00FFu) - uag) * w) >> 8)) & 0x00FF00FFu;
    return rb | ag << 8;
}

// The same lerp computed byte by byte (u + floor((v - u) w / 256) in each of the four bytes), as
// the two-pixel variants compute it: no borrow crosses from one byte to the next.
inline uint32_t KestByteLerp4(uint32_t u, uint32_t v, uint32_t w)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const int32_t a = int32_t(u >> c & 0xFF), b = int32_t(v >> c & 0xFF);
        out |= uint32_t(a + (((b - a) * int32_t(w)) >> 8)) << c;
    }
    return out;
}

// e(w) = w + (w >> 7): 0..127 stay, 128..255 become 129..256, so 255 reaches 256.
inline uint32_t KestExpandWeight(uint32_t w) { return w + (w >> 7); }

// Byte-wise operations on all four bytes. The saturating ones work on whole words with carry
// masks instead of a branch per byte.
inline uint32_t KestBytesAddSat(uint32_t p, uint32_t q)
{
    const uint32_t sum = (p & 0x7F7F7F7Fu) + (q & 0x7F7F7F7Fu);
    const uint32_t carry = ((p & q) | ((p | q) & sum)) & 0x80808080u;  // a carry out of each byte
    const uint32_t low = sum ^ ((p ^ q) & 0x80808080u);
    return low | ((carry >> 7) * 0xFFu);
}
// max(0, p + q - 255) per byte: the complement of the saturating sum of the complements.
inline uint32_t KestBytesBurn(uint32_t p, uint32_t q) { return ~KestBytesAddSat(~p, ~q); }
inline uint32_t KestBytesMin(uint32_t p, uint32_t q)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t a = p >> c & 0xFF, b = q >> c & 0xFF;
        out |= (a < b ? a : b) << c;
    }
    return out;
}
inline uint32_t KestBytesMax(uint32_t p, uint32_t q)
{
    uint32_t out = 0;
    for (int c = 0; c < 32; c += 8) {
        const uint32_t a = p >> c & 0xFF, b = q >> c & 0xFF;
        out |= (a > b ? a : b) << c;
    }
    return out;
}

// Opacity scalings of a source pixel, all four bytes: scaled (b o) >> 8 and inverse-scaled
// 255 - (((255 - b) o) >> 8). Red with blue in one product, alpha with green in the other.
inline uint32_t KestScaleBytes(uint32_t p, uint32_t o)
{
    const uint32_t rb = ((p & 0x00FF00FFu) * o >> 8) & 0x00FF00FFu;
    const uint32_t ag = ((p >> 8 & 0x00FF00FFu) * o) & 0xFF00FF00u;
    return rb | ag;
}
inline uint32_t KestInverseScaleBytes(uint32_t p, uint32_t o) { return ~KestScaleBytes(~p, o); }
