// Where the demo's standing characters stand on a captured frame: the middle of each head on a
// row through the heads, left to right (the demo's canvases are the stage, each head in its
// middle, so a stand's layer at x puts its head's middle at 400 + x). Frames of a stage without
// a background only: the runs of lit pixels wider than a hair.
#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "game_fixture.h"

namespace game_test {

inline std::vector<int32_t> HeadMiddles(const std::filesystem::path& png) {
    const CapturedFrame frame = ReadCapture(png);
    std::vector<int32_t> middles;
    int32_t start = -1;
    for (int32_t x = 0; x <= 800; ++x) {
        const uint32_t c = x < 800 ? frame.At(x, 170) : 0;
        const bool lit = ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF) > 30;
        if (lit && start < 0) start = x;
        if (!lit && start >= 0) {
            if (x - start > 20) middles.push_back((start + x) / 2);
            start = -1;
        }
    }
    return middles;
}

}  // namespace game_test
