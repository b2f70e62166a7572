// The fast box-blur rows for AVX2, eight pixels at a time; only the constant table of their addresses is
// reached from outside (pixel/box_blur_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/box_blur.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__
// clang takes the target region as an attribute of every function in it.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
// Vector arguments of the inlined helpers would change the calling convention only across files.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "pixel/simd_v256.h"

#include "pixel/box_blur_simd.h"

constinit const KestBoxBlurRowSet KestBoxBlurRowsAvx2 = MakeBoxBlurRowSet<V256>();

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#else

constinit const KestBoxBlurRowSet KestBoxBlurRowsAvx2{};

#endif
