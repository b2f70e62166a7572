// The fast blit and fill rows for AVX2, eight pixels at a time. Only this file is compiled for
// AVX2 (its target region), so the program still starts on a processor without it.
#include <cstdint>

#include "pixel/blit_rows.h"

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

#include "pixel/blit_rows_simd.h"

// Compiled for AVX2 like the rows it names: called only when the processor has AVX2.
void KestSetBlitRowsAvx2(KestBlitRowTable& table) { SetBlitRows<V256>(table, "avx2"); }

#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options

#else

void KestSetBlitRowsAvx2(KestBlitRowTable&) {}

#endif
