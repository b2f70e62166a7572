// The scalar gradient blends, written exactly as the fixed-point rules say (see gradient.h).
#include "pixel/gradient.h"

#include <algorithm>

namespace {

inline int32_t Inc(int32_t x) { return x > 0 ? x + 1 : 0; }

// floor(65536 / v) for the coverages a blend reaches (v is at most 255): a division per pixel
// would cost more than the rest of the blend.
struct ReciprocalTable {
    uint32_t entry[256];
    constexpr ReciprocalTable() : entry() {
        for (uint32_t v = 1; v < 256; ++v) entry[v] = 65536 / v;
    }
};
constexpr ReciprocalTable kReciprocal;

// The colour of the current row, per channel A, R, G, B, as running 8.8 values.
struct GradientRun {
    int32_t value[4];
    int32_t step[4];

    GradientRun(uint32_t top, uint32_t bottom, int32_t rows) {
        for (int k = 0; k < 4; ++k) {
            const int32_t shift = 24 - 8 * k;
            const int32_t c1 = static_cast<int32_t>((top >> shift) & 0xFF);
            const int32_t c2 = static_cast<int32_t>((bottom >> shift) & 0xFF);
            value[k] = c1 * 256;
            step[k] = ((c2 - c1) * 128) / rows;  // truncates toward zero
        }
    }
    int32_t Channel(int k) const { return value[k] >> 8; }
    void NextRow() {
        for (int k = 0; k < 4; ++k) value[k] += 2 * step[k];
    }
};

// Composites the colour (sA, sR, sG, sB) at coverage m over *d.
inline void BlendPixel(uint32_t* d, int32_t sA, int32_t sR, int32_t sG, int32_t sB, int32_t m) {
    const uint32_t px = *d;
    const int32_t dA = static_cast<int32_t>(px >> 24);
    const int32_t sa = (Inc(sA) * m) >> 8;
    const int32_t u = (Inc(sa) * dA) >> 8;
    const int32_t v = std::max(0, sa + dA - u);
    if (v == 0) return;
    const int64_t w = v < 256 ? int64_t{kReciprocal.entry[v]} : 65536 / v;
    auto channel = [&](int32_t dc, int32_t sc) -> uint32_t {
        const int64_t p = ((dc * Inc(dA)) >> 8) + ((Inc(sa) * sc) >> 8) - ((dc * Inc(u)) >> 8);
        const int64_t scaled = std::min<int64_t>(p * w, 65535) >> 8;
        return static_cast<uint32_t>(std::clamp<int64_t>(scaled, 0, 255));
    };
    const uint32_t r = channel(static_cast<int32_t>((px >> 16) & 0xFF), sR);
    const uint32_t g = channel(static_cast<int32_t>((px >> 8) & 0xFF), sG);
    const uint32_t b = channel(static_cast<int32_t>(px & 0xFF), sB);
    *d = (static_cast<uint32_t>(std::min(v, 255)) << 24) | (r << 16) | (g << 8) | b;
}

// The walk shared by the three kernels: coverage(i) gives the coverage of the i-th pixel of
// the rectangle (row-major) or -1 for a pixel to skip whatever the colour.
template <class Coverage>
void Walk(uint32_t* dst, int32_t pitch, int32_t width, int32_t rows, uint32_t top, uint32_t bottom, bool skipClear,
          Coverage coverage) {
    if (width < 1 || rows < 1) return;
    GradientRun run(top, bottom, rows);
    auto* row = reinterpret_cast<uint8_t*>(dst);
    int64_t i = 0;
    for (int32_t y = 0; y < rows; ++y) {
        const int32_t sA = run.Channel(0);
        const int32_t sR = run.Channel(1);
        const int32_t sG = run.Channel(2);
        const int32_t sB = run.Channel(3);
        auto* d = reinterpret_cast<uint32_t*>(row);
        for (int32_t x = 0; x < width; ++x, ++i) {
            const int32_t m = coverage(i);
            if (m == 0 || (skipClear && sA == 0)) continue;
            BlendPixel(d + x, sA, sR, sG, sB, m);
        }
        row += pitch;
        run.NextRow();
    }
}

}  // namespace

int32_t KestBlendGradientA8(uint32_t* dst, int32_t pitch, const uint8_t* mask, int32_t width, int32_t rows,
                            uint32_t top, uint32_t bottom) {
    Walk(dst, pitch, width, rows, top, bottom, false, [mask](int64_t i) { return int32_t{mask[i]}; });
    return 0;
}

int32_t KestBlendGradientA32(uint32_t* dst, int32_t pitch, const uint32_t* src, int32_t width, int32_t rows,
                             uint32_t top, uint32_t bottom) {
    Walk(dst, pitch, width, rows, top, bottom, true, [src](int64_t i) { return static_cast<int32_t>(src[i] >> 24); });
    return 0;
}

int32_t KestBlendGradientFill(uint32_t* dst, int32_t pitch, int32_t width, int32_t rows, uint32_t top,
                              uint32_t bottom) {
    Walk(dst, pitch, width, rows, top, bottom, false, [](int64_t) { return 255; });
    return 0;
}
