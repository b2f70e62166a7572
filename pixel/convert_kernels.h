// The format conversion kernels: swaps and reversals, conversions between 32-bit pixels and
// 1-, 4-, 8-, 15-, 16- and 24-bit rows (palettes, grey, 4x4 ordered dithering), gamma tables,
// un-premultiplication, 65-level coverage pictures, and the decoders of compressed picture
// data (Rice-coded residual lanes, the window LZSS, delta planes).
//
// Nothing in the engine calls them; tools, tests and benchmarks reach them through the kernel
// table (KestPixelKernels.<slot>.fn). Each role of a slot has a scalar implementation here;
// the roles that the fast variants must match are named below.
//
// Decoders of outside data never read or write outside the buffers whose sizes they are
// given, whatever the input:
// - Residual decoders: `poolSize` bytes of pool. The 32-bit look-ahead may reach past the
//   end, where bytes read as 0. A code whose own bits or escape byte lie past the end, a run
//   length prefix of more than 32 bits, or a run that passes the count ends the decoding: the
//   rest of the count is written as a zero run writes it, and the kernel answers false.
// - Window decompressor: stops at the end of the input or when `outCapacity` bytes are
//   written; a match whose bytes lie past the end of the input copies nothing. `*written`
//   receives the number of bytes written (may be null).
#pragma once
#include <cstdint>

#include "pixel/kernel_table.h"

// Rearranging.
void KestSwapBytes(void* a, void* b, int32_t bytes);
void KestSwapRows(uint32_t* a, uint32_t* b, int32_t count);
void KestReverseBytes(uint8_t* row, int32_t count);
void KestReverseRow(uint32_t* row, int32_t count);

// Grey and gamma.
void KestGreyRow(uint32_t* row, int32_t count);
// Three tables of 256 bytes, blue at 0, green at 256, red at 512.
void KestBuildGammaTables(uint8_t* tables, const KestGammaParams* params);
void KestApplyGamma(uint32_t* row, int32_t count, const uint8_t* tables);
void KestApplyGammaPremul(uint32_t* row, int32_t count, const uint8_t* tables);

// 65-level coverage (0..64).
void KestCoverage8To65(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale);
void KestCoverage65AddScaled(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale);
// Soft blur of a coverage picture into one larger by the radius on every side. Writes nothing
// when the destination is smaller than that or a pitch is smaller than its width.
void KestCoverage65Blur(uint8_t* dst, int32_t dstPitch, int32_t dstWidth, int32_t dstHeight, const uint8_t* src,
                        int32_t srcPitch, int32_t srcWidth, int32_t srcHeight, int32_t radius, int32_t level);

// Expansions of 1-, 4- and 8-bit rows.
void KestExpand1To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
void KestExpand1To8(uint8_t* dst, const uint8_t* src, int32_t count);
void KestExpand1To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
void KestExpand4To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
void KestExpand4To8(uint8_t* dst, const uint8_t* src, int32_t count);
void KestExpand4To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
void KestExpand8To8Pal(uint8_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);
void KestExpand8To32Pal(uint32_t* dst, const uint8_t* src, int32_t count, const uint32_t* palette);

// Conversions between forms.
void KestGrey8To32(uint32_t* dst, const uint8_t* src, int32_t count);
void Kest555ToGrey8(uint8_t* dst, const uint16_t* src, int32_t count);
void Kest555To32(uint32_t* dst, const uint16_t* src, int32_t count);
void Kest24ToGrey8(uint8_t* dst, const uint8_t* src, int32_t count);
void Kest24To32(uint32_t* dst, const uint8_t* src, int32_t count);
void Kest32ToGrey8(uint8_t* dst, const uint32_t* src, int32_t count);
void KestCopyOpaque(uint32_t* dst, const uint32_t* src, int32_t count);
void KestCopyRow(uint32_t* dst, const uint32_t* src, int32_t count);
void KestUnpremultiply(uint32_t* dst, const uint32_t* src, int32_t count);

// Ordered dithering (x phase advances per pixel, y phase stays for the row). The MMX roles
// take the exact cell of every pixel too, so every role gives these pixels.
void Kest32To565Dither(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase);
void Kest32To555Dither(uint16_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase);
void Kest32To8Dither(uint8_t* dst, const uint32_t* src, int32_t count, int32_t xPhase, int32_t yPhase);

// Rows from per-channel delta planes (blue, green, red[, alpha]) over the previous row.
void KestComposePlanes3(uint32_t* row, const uint32_t* previous, const uint8_t* const* planes, int32_t count);
void KestComposePlanes4(uint32_t* row, const uint32_t* previous, const uint8_t* const* planes, int32_t count);

// Window LZSS over a caller-owned 4096-byte ring (not the engine's KestLZSS format). The
// plain role reads its flag bits by count; the integer role keeps them with a sentinel bit.
int32_t KestWindowDecompress(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize, uint8_t* window,
                             int32_t position, int32_t* written);
int32_t KestWindowDecompressInteger(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize,
                                    uint8_t* window, int32_t position, int32_t* written);

// Residual lanes. The first decoder writes whole words (value in byte 0); the next decoder
// writes the byte lane it is given (count bytes four bytes apart). The plain roles find code
// lengths through KestLowBitTable, the integer roles (also the reference of the MMX and
// MMX-extension roles) by a bit scan; in a zero run the integer next decoder leaves its bytes
// untouched where the plain one writes zeros.
bool KestDecodeResidualsFirst(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize);
bool KestDecodeResidualsNext(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize);
bool KestDecodeResidualsFirstInteger(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize);
bool KestDecodeResidualsNextInteger(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize);

// Adds the conversion family's implementations to the catalog.
void KestAddConvertKernels(KestPixelKernelCatalog& catalog);

// The fast conversion rows of one level (null where the level has none: SSE2 has no rows that
// look up tables), each giving the pixels of the reference of the same name above.
struct KestConvertRowSet {
    KestBytesTo32Fn rgb24To32 = nullptr;
    KestWordsTo32Fn rgb555To32 = nullptr;
    KestBytesTo32Fn grey8To32 = nullptr;
    KestExpandTo32PalFn expand8To32Pal = nullptr;
    KestRowInPlaceFn greyRow = nullptr;
    KestCopyPixelsFn copyOpaque = nullptr;
    KestCopyPixelsFn unpremultiply = nullptr;
    KestApplyGammaFn applyGamma = nullptr;
    KestDitherTo16Fn rgb32To565Dither = nullptr;
    KestDitherTo16Fn rgb32To555Dither = nullptr;
};
extern const KestConvertRowSet KestConvertRowsSse2;
extern const KestConvertRowSet KestConvertRowsAvx2;

// Adds the fast rows of both levels to the catalog, behind every role whose reference is the
// kernel they match.
void KestAddConvertRowFastKernels(KestPixelKernelCatalog& catalog);
