// The fast blend rows of modes 0-15 for SSE2, four pixels at a time; only the constant table of
// their addresses is reached from outside (pixel/blend_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/blend_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "pixel/simd_v128.h"

#include "pixel/blend_kernels_simd.h"

constinit const KestBlendRowSet KestBlendRowsSse2 = MakeBlendRowSet<V128>();

#pragma GCC pop_options

#else

constinit const KestBlendRowSet KestBlendRowsSse2{};

#endif
