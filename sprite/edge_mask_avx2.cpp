// The edge mask with sixteen 16-bit lanes, compiled for AVX2; sprite/font_render.cpp calls it
// only when the active SIMD level is AVX2.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include "pixel/avx2_region_begin.h"

#include "sprite/edge_mask_lanes.h"

std::vector<uint8_t> KestEdgeMaskAvx2(uint32_t* const* rows, int32_t w, int32_t h, int32_t widen, int32_t reach) {
    return KestEdgeMaskLanes<16>(rows, w, h, widen, reach);
}

#include "pixel/avx2_region_end.h"
#endif
