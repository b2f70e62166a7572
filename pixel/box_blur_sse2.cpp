// The fast box-blur rows for SSE2, four pixels at a time; only the constant table of their addresses is
// reached from outside (pixel/box_blur_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/box_blur.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "pixel/simd_v128.h"

#include "pixel/box_blur_simd.h"

constinit const KestBoxBlurRowSet KestBoxBlurRowsSse2 = MakeBoxBlurRowSet<V128>();

#pragma GCC pop_options

#else

constinit const KestBoxBlurRowSet KestBoxBlurRowsSse2{};

#endif
