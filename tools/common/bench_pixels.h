// Pictures shared by the pixel benchmarks: varied source and destination pixels of the same
// recipe in every program, and the premultiplied form that pixman takes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kest_bench {

// Alpha 0..255 varied across the picture.
uint32_t SourcePixel(int32_t x, int32_t y);
// Alpha 128..255.
uint32_t DestPixel(int32_t x, int32_t y);
// width * height pixels of a recipe, row after row.
std::vector<uint32_t> MakePixels(int32_t width, int32_t height, uint32_t (*pixel)(int32_t, int32_t));
// Colour times alpha / 255, rounded.
uint32_t Premultiply(uint32_t p);

}  // namespace kest_bench
