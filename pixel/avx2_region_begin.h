// Opens the AVX2 target region of a file whose code runs only where the active SIMD level is
// AVX2: everything after this include, up to pixel/avx2_region_end.h, is compiled for AVX2, and
// nothing else in the program is, so it still starts on a processor without it. Include it after
// the standard and intrinsic headers, once per file (no include guard on purpose).
#pragma GCC push_options
#pragma GCC target("avx2")
#ifdef __clang__
// clang takes the target region as an attribute of every function in it.
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#endif
// Vector arguments and returns of the inlined helpers and lambdas would change the calling
// convention, which matters only across files; GCC warns all the same.
#pragma GCC diagnostic ignored "-Wpsabi"
