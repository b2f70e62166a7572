// A picture drawn by code, with smooth areas, edges, texture and alpha.
#include "tools/common/scene_picture.h"

#include <algorithm>
#include <cmath>

namespace kest_tools {

namespace {

uint32_t Clamp8(double v) { return uint32_t(std::clamp(v, 0.0, 255.0)); }

}  // namespace

std::vector<uint32_t> MakeScenePicture(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels(size_t(std::max(width, 0)) * size_t(std::max(height, 0)));
    uint32_t seed = 12345;
    auto grain = [&]() {
        seed = seed * 214013 + 2531011;
        return double((seed >> 16) & 31) - 15.5;
    };
    const double w = std::max(width, 1), h = std::max(height, 1);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const double u = x / w, v = y / h;
            // Sky: blue to pale towards the horizon.
            double r = 90 + 120 * v, g = 140 + 90 * v, b = 230 - 30 * v;
            // Sun with a soft edge.
            const double sun = std::hypot(u - 0.72, v - 0.22) * 10.0;
            const double glow = std::clamp(1.6 - sun, 0.0, 1.0);
            r += (255 - r) * glow;
            g += (235 - g) * glow;
            b += (160 - b) * glow;
            // Hills with texture and grain.
            const double ridge = 0.62 + 0.08 * std::sin(u * 9.0) + 0.03 * std::sin(u * 31.0 + 1.0);
            if (v > ridge) {
                const double t = (v - ridge) * 4.0;
                r = 60 + 40 * std::sin(u * 50 + v * 20) * 0.5 + 30 * t + grain();
                g = 120 - 30 * t + 20 * std::sin(u * 70) + grain();
                b = 50 + 10 * t + grain();
            }
            // A window frame with sharp edges.
            const bool frame = (x % 97 < 3 || y % 89 < 3) && u > 0.05 && u < 0.35 && v > 0.1 && v < 0.45;
            if (frame) r = g = b = 32;
            const double edge = std::min({u, v, 1 - u, 1 - v}) * 12.0;
            const uint32_t a = Clamp8(255 * std::min(1.0, edge + 0.15));
            pixels[size_t(y) * size_t(width) + size_t(x)] = a << 24 | Clamp8(r) << 16 | Clamp8(g) << 8 | Clamp8(b);
        }
    return pixels;
}

}  // namespace kest_tools
