// The fast layer-mode rows for AVX2, eight pixels at a time; only the constant table of their addresses
// is reached from outside (pixel/layer_kernels.cpp adds them to the catalog).
#include <cstdint>

#include "pixel/layer_kernels.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pixel/avx2_region_begin.h"

#include "pixel/simd_v256.h"

#include "pixel/layer_kernels_simd.h"

constinit const KestLayerRowSet KestLayerRowsAvx2 = MakeLayerRowSet<V256>();

#include "pixel/avx2_region_end.h"

#else

constinit const KestLayerRowSet KestLayerRowsAvx2{};

#endif
