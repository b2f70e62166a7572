// Closes the AVX2 target region that pixel/avx2_region_begin.h opened.
#ifdef __clang__
#pragma clang attribute pop
#endif
#pragma GCC pop_options
