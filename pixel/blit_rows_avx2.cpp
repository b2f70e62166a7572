// The fast blit and fill rows for AVX2, eight pixels at a time. Only this file is compiled for
// AVX2 (its target region), so the program still starts on a processor without it.
#include <cstdint>

#include "pixel/blit_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pixel/avx2_region_begin.h"

#include "pixel/simd_v256.h"

#include "pixel/blit_rows_simd.h"

// Compiled for AVX2 like the rows it names: called only when the processor has AVX2.
void KestSetBlitRowsAvx2(KestBlitRowTable& table) { SetBlitRows<V256>(table, "avx2"); }

#include "pixel/avx2_region_end.h"

#else

void KestSetBlitRowsAvx2(KestBlitRowTable&) {}

#endif
