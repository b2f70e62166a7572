// Detection of the fast kernels' instruction-set level and the KEST_SIMD switch.
#include "pixel/simd.h"

#include <cstdlib>
#include <cstring>

KestSimdLevel KestSimdActive = KestSimdLevel::Scalar;

KestSimdLevel KestSimdBest()
{
#if defined(__x86_64__)
    // SSE2 is part of x86-64; AVX2 and AVX-512 also need the operating system to save the wide
    // registers, which the compiler's check includes.
    __builtin_cpu_init();
    if (!__builtin_cpu_supports("avx2")) return KestSimdLevel::Sse2;
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") ? KestSimdLevel::Avx512
                                                                                   : KestSimdLevel::Avx2;
#else
    return KestSimdLevel::Scalar;
#endif
}

KestSimdLevel KestSimdFromSetting(const char* text, KestSimdLevel best)
{
    if (!text) return best;
    KestSimdLevel cap = best;
    if (std::strcmp(text, "off") == 0) cap = KestSimdLevel::Scalar;
    else if (std::strcmp(text, "sse2") == 0) cap = KestSimdLevel::Sse2;
    else if (std::strcmp(text, "avx2") == 0) cap = KestSimdLevel::Avx2;
    else if (std::strcmp(text, "avx512") == 0) cap = KestSimdLevel::Avx512;
    return cap < best ? cap : best;
}

KestSimdLevel KestSimdSetting() { return KestSimdFromSetting(std::getenv("KEST_SIMD"), KestSimdBest()); }

const char* KestSimdLevelName(KestSimdLevel level)
{
    switch (level) {
    case KestSimdLevel::Sse2: return "sse2";
    case KestSimdLevel::Avx2: return "avx2";
    case KestSimdLevel::Avx512: return "avx512";
    default: return "scalar";
    }
}
