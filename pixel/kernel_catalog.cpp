// The implementations of every kernel role, by slot. A family adds its kernels here as it is
// written; a role left null installs an empty slot.
#include "pixel/affine_kernels.h"
#include "pixel/blend_kernels.h"
#include "pixel/box_blur.h"
#include "pixel/convert_kernels.h"
#include "pixel/copy_rows.h"
#include "pixel/filter_row_decoder.h"
#include "pixel/fill_kernels.h"
#include "pixel/kernel_table.h"
#include "pixel/layer_kernels.h"
#include "pixel/mask_kernels.h"
#include "pixel/stretch_kernels.h"

namespace {

void KestEmptyKernel() {}

KestPixelKernelCatalog MakeCatalog()
{
    KestPixelKernelCatalog c;
    c.emptyKernel.plain = &KestEmptyKernel;
    KestAddCopyRowKernels(c);
    KestAddLayerBlendKernels(c);
    KestAddBoxBlurKernels(c);
    KestAddConvertKernels(c);
    KestAddFilterRowKernels(c);
    KestAddBlendRowKernels(c);
    KestAddStretchRowKernels(c);
    KestAddAffineRowKernels(c);
    KestAddFillRowKernels(c);
    KestAddMaskRowKernels(c);
    KestAddFastKernels(c);
    return c;
}

}  // namespace

const KestPixelKernelCatalog& KestKernelCatalog()
{
    static const KestPixelKernelCatalog catalog = MakeCatalog();
    return catalog;
}
