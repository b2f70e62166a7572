// The one-time set-up of the pixel kernels, run by the first surface construction.
#include <cstdlib>

#include "pixel/cpu_features.h"
#include "pixel/kernel_table.h"

namespace {

int32_t g_initCount = 0;

struct KestPixelKernelSetup {
    KestPixelKernelSetup()
    {
        uint32_t word = 0;
        if (!KestParseCpuFeatureOverride(std::getenv("KEST_CPU_FEATURES"), word) && !KestDetectCpuFeaturesSafe(word))
            word = KEST_CPU_FALLBACK;
        KestInstallPixelKernels(word);
        ++g_initCount;
    }
};

}  // namespace

void KestInitPixelKernels()
{
    // A function-local static: built once; if the set-up throws, the next call runs it again.
    static KestPixelKernelSetup setup;
    (void)setup;
}

int32_t KestPixelKernelInitCount() { return g_initCount; }
