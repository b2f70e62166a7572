// The conversion family's fast rows in the catalog: each one replaces every role whose reference
// is the kernel it matches (the 24-bit slots and the dithers hold one kernel in two roles).
#include <initializer_list>

#include "pixel/convert_kernels.h"

namespace {

// Compares each role with the references that KestAddConvertKernels sets, so that function has to
// run on the catalog first. A role with another reference is passed over, because the fast row is
// only known to give the pixels of the one it matches.
template <class Fn>
void AddWhereReference(KestKernelImpls<Fn>& slot, Fn reference, Fn fast, KestSimdLevel level)
{
    // A level may lack a row; its null must not be registered as a kernel.
    if (!fast) return;
    for (KestKernelRole role : {KestKernelRole::Plain, KestKernelRole::Integer, KestKernelRole::Mmx,
                                KestKernelRole::MmxExt, KestKernelRole::Sse, KestKernelRole::Cmov})
        if (slot.Get(role) == reference) slot.AddFast(role, level, fast);
}

}  // namespace

void KestAddConvertRowFastKernels(KestPixelKernelCatalog& c)
{
    const struct {
        const KestConvertRowSet& set;
        KestSimdLevel level;
    } levels[] = {{KestConvertRowsSse2, KestSimdLevel::Sse2}, {KestConvertRowsAvx2, KestSimdLevel::Avx2}};
    // Both levels are registered without testing the processor here; the level passed along tells
    // them apart.
    for (const auto& l : levels) {
        // One fast row serves both 24-bit slots, and in each it matches the plain and the MMX
        // role.
        AddWhereReference(c.rgb24To32A, &Kest24To32, l.set.rgb24To32, l.level);
        AddWhereReference(c.rgb24To32B, &Kest24To32, l.set.rgb24To32, l.level);
        AddWhereReference(c.rgb555To32, &Kest555To32, l.set.rgb555To32, l.level);
        AddWhereReference(c.grey8To32, &KestGrey8To32, l.set.grey8To32, l.level);
        AddWhereReference(c.expand8To32Pal, &KestExpand8To32Pal, l.set.expand8To32Pal, l.level);
        AddWhereReference(c.greyRow, &KestGreyRow, l.set.greyRow, l.level);
        AddWhereReference(c.copyOpaque, &KestCopyOpaque, l.set.copyOpaque, l.level);
        AddWhereReference(c.unpremultiply, &KestUnpremultiply, l.set.unpremultiply, l.level);
        AddWhereReference(c.applyGamma, &KestApplyGamma, l.set.applyGamma, l.level);
        AddWhereReference(c.rgb32To565Dither, &Kest32To565Dither, l.set.rgb32To565Dither, l.level);
        AddWhereReference(c.rgb32To555Dither, &Kest32To555Dither, l.set.rgb32To555Dither, l.level);
    }
}
