// The fast blend rows of modes 0-15 for AVX2, eight pixels at a time; only the constant table of
// their addresses is reached from outside (pixel/blend_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/blend_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pixel/avx2_region_begin.h"

#include "pixel/simd_v256.h"

#include "pixel/blend_kernels_simd.h"

constinit const KestBlendRowSet KestBlendRowsAvx2 = MakeBlendRowSet<V256>();

#include "pixel/avx2_region_end.h"

#else

constinit const KestBlendRowSet KestBlendRowsAvx2{};

#endif
