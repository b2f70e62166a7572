// The SIMD level of the fast kernels in every benchmark program's context: the level the plain
// benchmarks run at (the best the processor has, capped by KEST_SIMD), written into the
// "context" of the JSON results as "simd", so that scripts/bench-table can say which level its
// figures were measured with. Linked into each program beside its own source.
#include <benchmark/benchmark.h>

#include "pixel/simd.h"

namespace {

// Before main: the context must be set before the benchmarks run and report.
const bool g_simdContext = [] {
    benchmark::AddCustomContext("simd", KestSimdLevelName(KestSimdSetting()));
    return true;
}();

}  // namespace
