// The fast mask rows for SSE2, four pixels at a time; only the constant table of their addresses
// is reached from outside (pixel/mask_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/mask_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "pixel/simd_v128.h"

#include "pixel/mask_kernels_simd.h"

constinit const KestMaskRowSet KestMaskRowsSse2 = MakeMaskRowSet<V128>();

#pragma GCC pop_options

#else

constinit const KestMaskRowSet KestMaskRowsSse2{};

#endif
