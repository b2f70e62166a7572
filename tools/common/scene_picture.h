// A picture with the features of a real one, drawn by code so that tests and benchmarks need no
// picture file: a sky gradient, a soft-edged sun, textured hills with grain, a sharp-edged
// window frame and an alpha channel with a soft vignette. The same size gives the same pixels.
#pragma once
#include <cstdint>
#include <vector>

namespace kest_tools {

// width x height pixels 0xAARRGGBB, top row first.
std::vector<uint32_t> MakeScenePicture(int32_t width, int32_t height);

}  // namespace kest_tools
