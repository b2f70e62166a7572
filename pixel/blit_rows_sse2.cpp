// The fast blit and fill rows for SSE2 (every x86-64 processor), four pixels at a time.
#include <cstdint>

#include "pixel/blit_rows.h"

#if defined(__x86_64__)
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("sse2")

#include "pixel/simd_v128.h"

#include "pixel/blit_rows_simd.h"

void KestSetBlitRowsSse2(KestBlitRowTable& table) { SetBlitRows<V128>(table, "sse2"); }

#pragma GCC pop_options

#else

void KestSetBlitRowsSse2(KestBlitRowTable&) {}

#endif
