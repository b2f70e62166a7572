#include "pixel/copy_rows.h"

#include <cstdint>

#include "pixel/kernel_table.h"

namespace {

// Walks backwards when the destination lies above the source in memory, so that every source
// pixel is read before a write can reach it.
template <uint32_t KeepMask>
void MaskedCopy(uint32_t* dst, const uint32_t* src, int32_t count)
{
    if (count <= 0) return;
    if (reinterpret_cast<uintptr_t>(dst) > reinterpret_cast<uintptr_t>(src)) {
        for (int32_t i = count - 1; i >= 0; --i) dst[i] = (dst[i] & KeepMask) | (src[i] & ~KeepMask);
    } else {
        for (int32_t i = 0; i < count; ++i) dst[i] = (dst[i] & KeepMask) | (src[i] & ~KeepMask);
    }
}

}  // namespace

void KestCopyColorRow(uint32_t* dst, const uint32_t* src, int32_t count) { MaskedCopy<0xFF000000u>(dst, src, count); }
void KestCopyAlphaRow(uint32_t* dst, const uint32_t* src, int32_t count) { MaskedCopy<0x00FFFFFFu>(dst, src, count); }

void KestAddCopyRowKernels(KestPixelKernelCatalog& c)
{
    c.copyColorRow.plain = &KestCopyColorRow;
    c.copyAlphaRow.plain = &KestCopyAlphaRow;
}
