// The fast blend rows of modes 0-15 for AVX2, eight pixels at a time; only the constant table of
// their addresses is reached from outside (pixel/blend_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/blend_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__
// clang takes the target region as an attribute of every function in it.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
// The row bodies are lambdas inlined into the AVX2 rows; GCC still warns that their vector
// returns would change the calling convention, which matters only across files.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "pixel/simd_v256.h"

#include "pixel/blend_kernels_simd.h"

constinit const KestBlendRowSet KestBlendRowsAvx2 = MakeBlendRowSet<V256>();

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#else

constinit const KestBlendRowSet KestBlendRowsAvx2{};

#endif
