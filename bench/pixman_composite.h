// The timed pixman loop of the pixel benchmarks: composites the whole w x h destination once per
// iteration, counts w * h items and releases the images it was given.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>

#include <pixman.h>

namespace kest_bench {

inline void PixmanCompositeLoop(benchmark::State& state, pixman_op_t op, pixman_image_t* src, pixman_image_t* mask,
                                pixman_image_t* dst, int32_t w, int32_t h, const void* dstBits)
{
    for (auto _ : state) {
        pixman_image_composite32(op, src, mask, dst, 0, 0, 0, 0, 0, 0, w, h);
        benchmark::DoNotOptimize(dstBits);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * w * h);
    for (pixman_image_t* image : {src, mask, dst})
        if (image) pixman_image_unref(image);
}

}  // namespace kest_bench
