// The conversion family's entries in the kernel catalog: the plain kernel of each slot, the
// integer role of the two residual decoders and the window decompressor, and the scalar
// references of the MMX and MMX-extension roles (each gives the pixels of the role it stands
// for: the plain results, or the integer ones for the residual decoders).
#include "pixel/convert_kernels.h"

void KestAddConvertKernels(KestPixelKernelCatalog& c)
{
    c.swapBytes.plain = &KestSwapBytes;
    c.swapRows.plain = &KestSwapRows;
    c.reverseBytes.plain = &KestReverseBytes;
    c.reverseRow.plain = &KestReverseRow;
    c.greyRow.plain = &KestGreyRow;
    c.buildGammaTables.plain = &KestBuildGammaTables;
    c.applyGamma.plain = &KestApplyGamma;
    c.applyGammaPremul.plain = c.applyGammaPremul.mmx = &KestApplyGammaPremul;
    c.coverage8To65.plain = &KestCoverage8To65;
    c.coverage65AddScaled.plain = &KestCoverage65AddScaled;
    c.coverage65Blur.plain = &KestCoverage65Blur;
    c.expand1To8Pal.plain = &KestExpand1To8Pal;
    c.expand1To8.plain = &KestExpand1To8;
    c.expand1To32Pal.plain = &KestExpand1To32Pal;
    c.expand4To8Pal.plain = &KestExpand4To8Pal;
    c.expand4To8.plain = &KestExpand4To8;
    c.expand4To32Pal.plain = &KestExpand4To32Pal;
    c.expand8To8Pal.plain = &KestExpand8To8Pal;
    c.expand8To32Pal.plain = &KestExpand8To32Pal;
    c.grey8To32.plain = &KestGrey8To32;
    c.rgb555ToGrey8.plain = &Kest555ToGrey8;
    c.rgb555To32.plain = &Kest555To32;
    c.rgb24ToGrey8.plain = &Kest24ToGrey8;
    // One kernel in two slots.
    c.rgb24To32A.plain = c.rgb24To32A.mmx = &Kest24To32;
    c.rgb24To32B.plain = c.rgb24To32B.mmx = &Kest24To32;
    c.rgb32ToGrey8.plain = &Kest32ToGrey8;
    c.copyOpaque.plain = &KestCopyOpaque;
    c.copyRow.plain = &KestCopyRow;
    c.unpremultiply.plain = &KestUnpremultiply;
    c.rgb32To565Dither.plain = c.rgb32To565Dither.mmx = &Kest32To565Dither;
    c.rgb32To555Dither.plain = c.rgb32To555Dither.mmx = &Kest32To555Dither;
    c.rgb32To8Dither.plain = &Kest32To8Dither;
    c.composePlanes3.plain = c.composePlanes3.mmx = &KestComposePlanes3;
    c.composePlanes4.plain = c.composePlanes4.mmx = &KestComposePlanes4;
    c.windowDecompress.plain = &KestWindowDecompress;
    c.windowDecompress.integer = &KestWindowDecompressInteger;
    c.decodeResidualsFirst.plain = &KestDecodeResidualsFirst;
    c.decodeResidualsFirst.integer = c.decodeResidualsFirst.mmx = c.decodeResidualsFirst.mmxExt =
        &KestDecodeResidualsFirstInteger;
    c.decodeResidualsNext.plain = &KestDecodeResidualsNext;
    c.decodeResidualsNext.integer = c.decodeResidualsNext.mmx = c.decodeResidualsNext.mmxExt =
        &KestDecodeResidualsNextInteger;
}
