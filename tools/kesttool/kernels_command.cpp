// kesttool kernels
//
// The processor feature word the pixel kernels were installed for (KEST_CPU_FEATURES=<hex>
// forces one) and, one line per slot of the kernel table, the role the slot holds and what
// implements it: "layer21Full: MMX, reference" (empty, reference, or a fast implementation's name).
#include <cstdio>

#include "pixel/kernel_table.h"
#include "tools/kesttool/command.h"

namespace {

int RunKernels(const kesttool::Args& a)
{
    if (!a.empty()) return kesttool::UsageError("kernels");
    KestInitPixelKernels();
    std::printf("features: 0x%08X\n", KestCpuFeatures);
    for (int32_t i = 0; i < kKestKernelSlotCount; ++i) {
        const auto id = static_cast<KestKernelSlotId>(i);
        std::printf("%s: %s, %s\n", KestKernelSlotName(id), KestKernelRoleName(KestKernelSlotRole(id)),
                    KestKernelSlotImplementation(id));
    }
    return 0;
}

}  // namespace

KESTTOOL_COMMAND("kernels", "kernels",
                 "Says which processor features the pixel kernels were installed for and what fills each slot of the kernel table.",
                 "kernels",
                 RunKernels);
