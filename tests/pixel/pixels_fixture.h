// A surface over its own pixel vector, described as the dispatch and the blur take it.
#pragma once
#include <cstdint>
#include <vector>

#include "pixel/blend_dispatch.h"

namespace kest_pixel_test {

struct Pixels {
    int32_t w, h;
    std::vector<uint32_t> px;
    Pixels(int32_t width, int32_t height, uint32_t fill = 0) : w(width), h(height), px(size_t(width * height), fill) {}
    KestBlendSurface View() { return KestBlendSurface{px.data(), w * 4, w, h}; }
    KestRect64 All() const { return KestRect64{0, 0, w, h}; }
    uint32_t& At(int32_t x, int32_t y) { return px[size_t(y * w + x)]; }
    // Column and row of a pointer into the pixels.
    int32_t Col(const uint32_t* p) const { return int32_t((p - px.data()) % w); }
    int32_t RowOf(const uint32_t* p) const { return int32_t((p - px.data()) / w); }
};

}  // namespace kest_pixel_test
