/*
 * Computes pixels purely from their coordinates, so each run blends identical pictures; MakePixels
 * fills a buffer through the recipe it is handed, and Premultiply converts one pixel at a time.
 */
#include "tools/common/bench_pixels.h"

namespace kest_bench {

uint32_t SourcePixel(int32_t x, int32_t y)
{
    const uint32_t a = uint32_t((x * 7 + y * 3) % 256);
    return a << 24 | uint32_t((x * 5) & 0xFF) << 16 | uint32_t((y * 9) & 0xFF) << 8 | uint32_t((x + y) & 0xFF);
}

uint32_t DestPixel(int32_t x, int32_t y)
{
    const uint32_t a = uint32_t(128 + (x + y) % 128);
    return a << 24 | uint32_t((y * 3) & 0xFF) << 16 | uint32_t((x * 11) & 0xFF) << 8 | uint32_t((x ^ y) & 0xFF);
}

std::vector<uint32_t> MakePixels(int32_t width, int32_t height, uint32_t (*pixel)(int32_t, int32_t))
{
    std::vector<uint32_t> v(size_t(width) * size_t(height));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) v[size_t(y) * size_t(width) + size_t(x)] = pixel(x, y);
    return v;
}

uint32_t Premultiply(uint32_t p)
{
    const uint32_t a = p >> 24;
    // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain
    // truncation gives 100.
    auto ch = [&](int shift) { return (((p >> shift) & 0xFF) * a + 127) / 255 << shift; };
    return a << 24 | ch(16) | ch(8) | ch(0);
}

}  // namespace kest_bench
