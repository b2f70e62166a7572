// The instruction-set level of the fast pixel kernels: what the processor offers, and what the
// KEST_SIMD switch lets the process use. The level only chooses how a kernel is computed; every
// level gives the same bytes as the scalar reference, so a frame is the same image at any level.
//
//   KEST_SIMD=off    scalar references only (the kernel roles stay as the feature word chose them)
//   KEST_SIMD=sse2   at most SSE2
//   KEST_SIMD=avx2   at most AVX2
//   KEST_SIMD=avx512 at most AVX-512 (the default: the best the processor has)
// AVX-512 (F and BW) has wider forms of the source-over rows only; the rest of that level is AVX2.
#pragma once
#include <cstdint>

enum class KestSimdLevel : uint8_t {
    Scalar,  // the portable references
    Sse2,
    Avx2,
    Avx512,  // AVX-512F and AVX-512BW
};

// The best level this processor and build can run (Scalar off x86-64).
KestSimdLevel KestSimdBest();
// The level a KEST_SIMD value allows on a processor whose best is `best`: "off" gives Scalar,
// "sse2", "avx2" and "avx512" cap the level, anything else (or null) leaves `best`.
KestSimdLevel KestSimdFromSetting(const char* text, KestSimdLevel best);
// KestSimdFromSetting(getenv("KEST_SIMD"), KestSimdBest()).
KestSimdLevel KestSimdSetting();
// The name of a level as the diagnostics print it: "scalar", "sse2", "avx2", "avx512".
const char* KestSimdLevelName(KestSimdLevel level);

// The level whose kernels the kernel table (pixel/kernel_table.h) installs at `level`: its
// families stop at AVX2, so a process at AVX-512 runs their AVX2 forms.
inline KestSimdLevel KestSimdKernelLevel(KestSimdLevel level)
{
    return level < KestSimdLevel::Avx2 ? level : KestSimdLevel::Avx2;
}

// The level the kernel table and the blit rows were last installed with.
extern KestSimdLevel KestSimdActive;
