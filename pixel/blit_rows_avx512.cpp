// The source-over rows for AVX-512 (F and BW), sixteen pixels at a time; every other row of this
// level is the AVX2 one. Only this file is compiled for AVX-512 (its target region), so the
// program still starts on a processor without it.
#include <cstdint>

#include "pixel/blit_rows.h"

#if defined(__x86_64__)
// GCC 12 warns about the deliberately undefined start values inside its own AVX-512 intrinsics.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,avx512f,avx512bw")
#ifdef __clang__
#pragma clang attribute push(__attribute__((target("avx2,avx512f,avx512bw"))), apply_to = function)
#endif
#pragma GCC diagnostic ignored "-Wpsabi"

#include "pixel/simd_v512.h"

#include "pixel/blit_rows_simd.h"

// Compiled for AVX-512 like the rows it names: called only when the processor has it.
void KestSetBlitRowsAvx512(KestBlitRowTable& table) { SetOverRows<V512>(table, "avx512"); }

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#else

void KestSetBlitRowsAvx512(KestBlitRowTable&) {}

#endif
