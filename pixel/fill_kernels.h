// The fill row kernels: write a value into a row rather than combine two rows. Colour fills (a
// cached and a streaming role; their variants differ only in the store pattern), set the colour
// or the alpha alone, alpha from a byte row, colour keying, premultiplying and un-premultiplying,
// and the builders of the rule-weight table that the rule mixes (pixel/mask_kernels.h) read.
//
// Roles reach the kernels through the pixel-kernel table (fillCached ... ruleWeightTableSecondB);
// the functions here are the scalar references of those roles.
#pragma once
#include <cstdint>

#include "pixel/kernel_table.h"

// The rule-weight table: always one 1024-byte, 4-byte-aligned record. The plain builder writes
// 256 32-bit entries (share of the second source in 256ths, 0..255); the MMX builder writes 256
// 16-bit entries at the start (share of the first source in 32768ths, 0..32640).
struct KestRuleWeightTable {
    uint32_t words[256];
};
static_assert(sizeof(KestRuleWeightTable) == 1024);

// Entry i of either format; `i` is 0..255.
uint32_t KestRuleWeightEntry32(const void* table, uint32_t i);
uint32_t KestRuleWeightEntry16(const void* table, uint32_t i);

// Scalar references.
void KestFillRowPlain(uint32_t* row, int32_t count, uint32_t value);
void KestFillRowBlocks(uint32_t* row, int32_t count, uint32_t value);  // aligned head, 64-byte blocks, tail
void KestSetColorKeepAlpha(uint32_t* row, int32_t count, uint32_t colour);
void KestSetAlphaKeepColor(uint32_t* row, int32_t count, uint32_t alpha);
void KestAlphaFromBytes(uint32_t* row, const uint8_t* alpha, int32_t count);
void KestColorKeyRow(uint32_t* row, int32_t count, uint32_t key);
void KestPremultiplyRow(uint32_t* row, int32_t count);
void KestUnpremultiplyRow(uint32_t* row, int32_t count);
void KestBuildRuleWeightTable(void* table, int32_t end, int32_t width);
void KestBuildRuleWeightTable16(void* table, int32_t end, int32_t width);

void KestAddFillRowKernels(KestPixelKernelCatalog& catalog);

// The fast fill rows of one level; null where the level has none. The fills of every role give
// the same pixels (the roles differ only in how they walk memory), so one fast fill serves all.
struct KestFillRowSet {
    KestFillRowFn fill = nullptr;
    KestFillRowFn setColorKeepAlpha = nullptr;
    KestFillRowFn setAlphaKeepColor = nullptr;
    KestAlphaFromBytesFn alphaFromBytes = nullptr;
    KestFillRowFn colorKey = nullptr;
    KestRowInPlaceFn premultiplyRow = nullptr;
    KestRowInPlaceFn unpremultiplyRow = nullptr;
    KestFlattenRowFn flattenRowOnColor = nullptr;
};
extern const KestFillRowSet KestFillRowsSse2;
extern const KestFillRowSet KestFillRowsAvx2;

// Adds the fast rows of both levels to the catalog, behind every role that has a reference.
void KestAddFillRowFastKernels(KestPixelKernelCatalog& catalog);
