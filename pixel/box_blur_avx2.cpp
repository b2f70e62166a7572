// The fast box-blur rows for AVX2, eight pixels at a time; only the constant table of their addresses is
// reached from outside (pixel/box_blur_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/box_blur.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pixel/avx2_region_begin.h"

#include "pixel/simd_v256.h"

#include "pixel/box_blur_simd.h"

constinit const KestBoxBlurRowSet KestBoxBlurRowsAvx2 = MakeBoxBlurRowSet<V256>();

#include "pixel/avx2_region_end.h"

#else

constinit const KestBoxBlurRowSet KestBoxBlurRowsAvx2{};

#endif
