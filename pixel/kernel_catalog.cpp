// The implementations of every kernel role, by slot. A family adds its kernels here as it is
// written; a role left null installs an empty slot.
#include "pixel/kernel_table.h"

namespace {

void KestEmptyKernel() {}

KestPixelKernelCatalog MakeCatalog()
{
    KestPixelKernelCatalog c;
    c.emptyKernel.plain = &KestEmptyKernel;
    KestAddFastKernels(c);
    return c;
}

}  // namespace

const KestPixelKernelCatalog& KestKernelCatalog()
{
    static const KestPixelKernelCatalog catalog = MakeCatalog();
    return catalog;
}
