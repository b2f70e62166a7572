// Test-side formulas of blend modes 0-15, written per channel from the definitions (not from the
// kernels' packed arithmetic): the plain kernels, and the pixel formulas and row rules of their
// two-pixel (MMX) variants. Shared by the unscaled, stretch and affine kernel tests.
#pragma once
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "pixel/composite_tables.h"

namespace kest_blend_test {

// A mode and one of its four cases: below opacity 255 (fade) or at it, destination alpha flag.
struct ModeCase {
    int mode;
    bool fade, set;
};

inline std::string Name(const ModeCase& c)
{
    return "mode " + std::to_string(c.mode) + (c.fade ? " fade" : " full") + (c.set ? " set" : " clear");
}

// Alphas 0 and 255 often, so that pairs of both kinds occur.
inline uint32_t RandomPixel(std::mt19937& rng)
{
    const uint32_t a = rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng() & 0xFF;
    return a << 24 | (rng() & 0xFFFFFF);
}

inline int Ch(uint32_t p, int c) { return int(p >> (8 * c) & 0xFF); }  // 0 blue, 1 green, 2 red, 3 alpha
inline uint32_t Pack(const int v[4])
{
    return uint32_t(v[0]) | uint32_t(v[1]) << 8 | uint32_t(v[2]) << 16 | uint32_t(v[3]) << 24;
}
// d + floor((x - d) w / 256).
inline int Lerp(int d, int x, int w) { return d + (((x - d) * w) >> 8); }
inline int W(int a, int b) { return KestAlphaOverWeightTable[a * 256 + b]; }
inline int U(int a, int b) { return KestAlphaUnionTable[a * 256 + b]; }
inline int Scaled(int v, int o) { return (v * o) >> 8; }
inline int InverseScaled(int v, int o) { return 255 - (((255 - v) * o) >> 8); }

// Premultiplied S over D: colour min(255, SC + DC (255 - SA) >> 8), alpha t - (t >> 8).
inline uint32_t PremulOver(const int s[4], uint32_t d)
{
    int r[4];
    for (int c = 0; c < 3; ++c) r[c] = std::min(255, s[c] + ((Ch(d, c) * (255 - s[3])) >> 8));
    const int t = s[3] + Ch(d, 3) - ((s[3] * Ch(d, 3)) >> 8);
    r[3] = t - (t >> 8);
    return Pack(r);
}

// The plain result of a mode (0-12, 14, 15) for destination d, source s, opacity o (Fade).
inline uint32_t Plain(int mode, bool fade, bool set, uint32_t d, uint32_t s, int o)
{
    const int dA = Ch(d, 3), sA = Ch(s, 3);
    int r[4] = {};
    int t[4];
    for (int c = 0; c < 4; ++c) t[c] = Ch(s, c);
    auto each = [&](auto f) {
        for (int c = 0; c < 3; ++c) r[c] = f(Ch(d, c), Ch(s, c));
    };
    switch (mode) {
    case 0:
        if (fade) each([&](int dc, int sc) { return Lerp(dc, sc, o); }), r[3] = set ? dA : 0;
        else each([](int, int sc) { return sc; }), r[3] = set ? dA : sA;
        break;
    case 1: {
        const int a = fade ? o : 255;
        if (fade) each([&](int dc, int sc) { return Lerp(dc, sc, W(a, dA)); }), r[3] = U(a, dA);
        else each([](int, int sc) { return sc; }), r[3] = 255;
        break;
    }
    case 2: {
        const int w = fade ? (o * sA) >> 8 : sA;
        each([&](int dc, int sc) { return Lerp(dc, sc, w); });
        r[3] = set ? dA : 0;
        break;
    }
    case 3: {
        const int a = fade ? (o * sA) >> 8 : sA;
        each([&](int dc, int sc) { return Lerp(dc, sc, W(a, dA)); });
        r[3] = U(a, dA);
        break;
    }
    case 4:
        each([&](int dc, int sc) { return std::min(255, dc + (fade ? Scaled(sc, o) : sc)); });
        r[3] = fade || set ? dA : std::min(255, dA + sA);
        break;
    case 5:
        each([&](int dc, int sc) { return std::max(0, dc + (fade ? InverseScaled(sc, o) : sc) - 255); });
        r[3] = fade || set ? dA : std::max(0, dA + sA - 255);
        break;
    case 6:
        each([&](int dc, int sc) { return (dc * (fade ? InverseScaled(sc, o) : sc)) >> 8; });
        r[3] = set ? dA : 0;
        break;
    case 7:
        each([&](int dc, int sc) {
            return int(std::min<int64_t>(255, (int64_t(dc) * KestReciprocalTable[255 - (fade ? Scaled(sc, o) : sc)]) >> 8));
        });
        r[3] = set ? dA : 0;
        break;
    case 8:
    case 9: {
        auto pick = [&](int a, int b) { return mode == 8 ? std::min(a, b) : std::max(a, b); };
        if (fade) each([&](int dc, int sc) { return Lerp(dc, pick(dc, sc), o); }), r[3] = set ? dA : 0;
        else each(pick), r[3] = set ? dA : pick(dA, sA);
        break;
    }
    case 10:
        each([&](int dc, int sc) { return 255 - (((255 - dc) * (255 - (fade ? Scaled(sc, o) : sc))) >> 8); });
        r[3] = set ? dA : 255;
        break;
    case 11: {
        if (fade)
            for (int c = 0; c < 4; ++c) t[c] = Scaled(t[c], o);
        for (int c = 0; c < 3; ++c) r[c] = std::min(255, t[c] + ((Ch(d, c) * (255 - t[3])) >> 8));
        r[3] = set ? dA : t[3];
        break;
    }
    case 12:
        if (fade)
            for (int c = 0; c < 4; ++c) t[c] = Scaled(t[c], o);
        return PremulOver(t, d);
    case 14: {
        const int a = fade ? (sA * o) >> 8 : sA;
        for (int c = 0; c < 3; ++c) t[c] = (t[c] * a) >> 8;
        t[3] = a;
        return PremulOver(t, d);
    }
    case 15:
        if (!fade) return s | 0xFF000000u;
        t[3] = o;
        return PremulOver(t, d);
    }
    return Pack(r);
}

// The per-byte premultiplied-over of the variants: min(255, dB - ((dB sA) >> 8) + sB) in every
// byte; the alpha stays with `set`.
inline uint32_t VariantOver(uint32_t d, uint32_t s, bool set)
{
    int r[4];
    for (int c = 0; c < 4; ++c) r[c] = std::min(255, Ch(d, c) - ((Ch(d, c) * Ch(s, 3)) >> 8) + Ch(s, c));
    if (set) r[3] = Ch(d, 3);
    return Pack(r);
}

inline uint32_t LerpAll(uint32_t d, uint32_t s, int w)
{
    int r[4];
    for (int c = 0; c < 4; ++c) r[c] = Lerp(Ch(d, c), Ch(s, c), w);
    return Pack(r);
}

// The per-pixel formula of the variant of a slot (the pixel of a mixed pair or a lone pixel,
// except mode 2's lone weight and copies, handled by VariantRow).
inline uint32_t VariantPixel(int mode, bool fade, bool set, uint32_t d, uint32_t s, int o)
{
    int r[4];
    switch (mode) {
    case 0:
        if (fade && !set) return LerpAll(d, s, o);
        break;
    case 2:
        if (!set) return LerpAll(d, s, fade ? (o * Ch(s, 3)) >> 8 : Ch(s, 3));
        break;
    case 3:
        if (!fade) {
            for (int c = 0; c < 3; ++c) r[c] = Lerp(Ch(d, c), Ch(s, c), W(Ch(s, 3), Ch(d, 3)));
            r[3] = 255 - (((255 - Ch(s, 3)) * (255 - Ch(d, 3))) >> 8);
            return Pack(r);
        }
        break;
    case 6:
    case 10:
        if (!set) {
            for (int c = 0; c < 4; ++c) {
                const int sc = Ch(s, c), dc = Ch(d, c);
                r[c] = mode == 6 ? (dc * (fade ? InverseScaled(sc, o) : sc)) >> 8
                                 : 255 - (((255 - dc) * (255 - (fade ? Scaled(sc, o) : sc))) >> 8);
            }
            return Pack(r);
        }
        break;
    case 11:
        if (!fade) return VariantOver(d, s, set);
        if (!set) {
            const int k = o + (o >> 7);
            for (int c = 0; c < 4; ++c) r[c] = (Ch(s, c) * k) >> 8;
            return VariantOver(d, Pack(r), false);
        }
        break;
    case 12:
        if (!fade) return VariantOver(d, s, false);
        break;
    }
    return Plain(mode, fade, set, d, s, o);
}

// The variant's row: pairs and lone pixels as the variant of (mode, fade, set) takes them; the
// destination row's first pixel is on an 8-byte boundary when `aligned`.
inline std::vector<uint32_t> VariantRow(int mode, bool fade, bool set, std::vector<uint32_t> d,
                                        const std::vector<uint32_t>& s, int o, bool aligned)
{
    const int n = int(d.size());
    const bool pairs2 = mode == 2 && !set, pairs3 = mode == 3 && !fade, pairs11 = mode == 11 && !fade && !set,
               pairs12 = mode == 12 && !fade;
    if (!pairs2 && !pairs3 && !pairs11 && !pairs12) {
        for (int i = 0; i < n; ++i) d[i] = VariantPixel(mode, fade, set, d[i], s[i], o);
        return d;
    }
    auto lone = [&](int i) {
        if (mode == 2 && fade) {
            const int w = int((uint64_t(s[i]) * uint64_t(o)) >> 32);
            d[i] = LerpAll(d[i], s[i], w);
        } else if (mode == 2 && Ch(s[i], 3) == 255) {
            d[i] = s[i];
        } else {
            d[i] = VariantPixel(mode, fade, set, d[i], s[i], o);
        }
    };
    int i = 0;
    if (!pairs3 && !aligned && n > 0) lone(0), i = 1;
    for (; i + 1 < n; i += 2) {
        const bool opaque = Ch(s[i], 3) == 255 && Ch(s[i + 1], 3) == 255;
        const bool empty = (mode == 2 || mode == 3) ? Ch(s[i], 3) == 0 && Ch(s[i + 1], 3) == 0
                                                    : s[i] == 0 && s[i + 1] == 0;
        if (opaque && !fade) {
            d[i] = s[i], d[i + 1] = s[i + 1];
        } else if (!empty) {
            d[i] = VariantPixel(mode, fade, set, d[i], s[i], o);
            d[i + 1] = VariantPixel(mode, fade, set, d[i + 1], s[i + 1], o);
        }
    }
    if (i < n) lone(i);
    return d;
}

}  // namespace kest_blend_test
