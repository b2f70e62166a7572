// The device stand-in's one drawing operation: a texture rectangle stretched onto a
// destination rectangle with linear filtering, in fixed point so every backend draws the
// same pixels. Texel centres meet pixel centres the way the display's quad asks for them
// (its corners are moved by half a pixel), so an unscaled draw copies the texels exactly.
#include <algorithm>
#include <cstring>
#include "platform/display_internal.h"

namespace kp::detail {

namespace {

struct Tap {
    int32_t i0, i1;  // texel indices
    uint32_t f;      // weight of i1, 0..256
};

// Sample position of destination pixel d (relative to the destination start) over dn pixels
// mapping onto the texel span [a, a + an): t = a + (d + 0.5) * an / dn - 0.5, in 1/65536.
Tap TapAt(int32_t d, int32_t dn, int32_t a, int32_t an) {
    const int64_t t = static_cast<int64_t>(a) * 65536 +
                      ((2 * static_cast<int64_t>(d) + 1) * static_cast<int64_t>(an) * 65536) / (2 * static_cast<int64_t>(dn)) -
                      32768;
    int64_t i = t >> 16;  // floor
    uint32_t f = static_cast<uint32_t>((t & 0xFFFF) >> 8);
    const int32_t lo = std::min(a, a + an), hi = std::max(a, a + an) - 1;
    int64_t j = i + 1;
    if (i < lo) i = lo;
    if (i > hi) i = hi;
    if (j < lo) j = lo;
    if (j > hi) j = hi;
    if (i == j) f = 0;
    return Tap{static_cast<int32_t>(i), static_cast<int32_t>(j), f};
}

inline uint32_t Lerp(uint32_t p, uint32_t q, uint32_t f) {
    if (f == 0) return p;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (p >> shift) & 0xFF, b = (q >> shift) & 0xFF;
        out |= (((a * (256 - f) + b * f) >> 8) & 0xFF) << shift;
    }
    return out;
}

}  // namespace

void DrawLinear(const PixelPlane& dst, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const PixelPlane& src,
                int32_t a0, int32_t b0, int32_t a1, int32_t b1) {
    const int32_t dw = x1 - x0, dh = y1 - y0, an = a1 - a0, bn = b1 - b0;
    if (dw <= 0 || dh <= 0 || an == 0 || bn == 0) return;
    // The texel span must lie inside the texture.
    if (std::min(a0, a1) < 0 || std::max(a0, a1) > src.width || std::min(b0, b1) < 0 || std::max(b0, b1) > src.height) {
        return;
    }
    const int32_t cl = std::max(x0, 0), cr = std::min(x1, dst.width);
    const int32_t ct = std::max(y0, 0), cb = std::min(y1, dst.height);
    if (cl >= cr || ct >= cb) return;
    const bool unscaled = dw == an && dh == bn;
    std::vector<Tap> columns;
    if (!unscaled) {
        columns.reserve(static_cast<size_t>(cr - cl));
        for (int32_t x = cl; x < cr; ++x) columns.push_back(TapAt(x - x0, dw, a0, an));
    }
    for (int32_t y = ct; y < cb; ++y) {
        uint32_t* out = dst.bits + static_cast<size_t>(y) * static_cast<size_t>(dst.pitch);
        if (unscaled) {
            const uint32_t* in = src.bits + static_cast<size_t>(b0 + (y - y0)) * static_cast<size_t>(src.pitch);
            std::memcpy(out + cl, in + a0 + (cl - x0), static_cast<size_t>(cr - cl) * 4);
            continue;
        }
        const Tap row = TapAt(y - y0, dh, b0, bn);
        const uint32_t* r0 = src.bits + static_cast<size_t>(row.i0) * static_cast<size_t>(src.pitch);
        const uint32_t* r1 = src.bits + static_cast<size_t>(row.i1) * static_cast<size_t>(src.pitch);
        for (int32_t x = cl; x < cr; ++x) {
            const Tap& c = columns[static_cast<size_t>(x - cl)];
            const uint32_t top = Lerp(r0[c.i0], r0[c.i1], c.f);
            const uint32_t bottom = Lerp(r1[c.i0], r1[c.i1], c.f);
            out[x] = Lerp(top, bottom, row.f);
        }
    }
}

}  // namespace kp::detail
