// The fast implementations of the kernel roles, by family. Each family with fast kernels adds
// one call here to its own adder, which lives beside its SIMD code and registers, per slot, the
// role it speeds up and the level it needs:
//
//   catalog.blend1Full.AddFast(KestKernelRole::Plain, KestSimdLevel::Avx2, &Blend1FullAvx2);
//
// The installer then puts the best fast implementation the active level allows behind each
// role; with KEST_SIMD=off every slot keeps its reference. Every fast kernel added here needs a
// differential test against its reference (tests/pixel/differential.h).
#include "pixel/affine_kernels.h"
#include "pixel/blend_kernels.h"
#include "pixel/box_blur.h"
#include "pixel/convert_kernels.h"
#include "pixel/fill_kernels.h"
#include "pixel/filter_row_decoder.h"
#include "pixel/kernel_table.h"
#include "pixel/layer_kernels.h"
#include "pixel/mask_kernels.h"
#include "pixel/stretch_kernels.h"

void KestAddFastKernels(KestPixelKernelCatalog& catalog)
{
    KestAddLayerBlendFastKernels(catalog);
    KestAddBlendRowFastKernels(catalog);
    KestAddStretchRowFastKernels(catalog);
    KestAddMaskRowFastKernels(catalog);
    KestAddAffineRowFastKernels(catalog);
    KestAddFillRowFastKernels(catalog);
    KestAddBoxBlurFastKernels(catalog);
    KestAddConvertRowFastKernels(catalog);
    KestAddFilterRowFastKernels(catalog);
}
