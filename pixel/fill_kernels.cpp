// The scalar references of the fill row kernels and the rule-weight table builders.
#include "pixel/fill_kernels.h"

#include <cstring>
#include <initializer_list>

#include "pixel/composite_tables.h"

void KestFillRowPlain(uint32_t* row, int32_t count, uint32_t value)
{
    for (int32_t i = 0; i < count; ++i) row[i] = value;
}

// The pattern of the MMX and SSE fills: single pixels until the row is 64-byte aligned, whole
// 64-byte blocks, then the last pixels one by one. The pixels are those of the plain fill.
void KestFillRowBlocks(uint32_t* row, int32_t count, uint32_t value)
{
    if (count <= 0) return;
    int32_t i = 0;
    while (i < count && (reinterpret_cast<uintptr_t>(row + i) & 63) != 0) row[i++] = value;
    // For a row starting 4 bytes past a 64-byte boundary and a count of 40, the first loop writes
    // 15 pixels, this one a single block of 16, and the last loop the remaining 9.
    for (; count - i >= 16; i += 16)
        for (int32_t k = 0; k < 16; ++k) row[i + k] = value;
    for (; i < count; ++i) row[i] = value;
}

void KestSetColorKeepAlpha(uint32_t* row, int32_t count, uint32_t colour)
{
    for (int32_t i = 0; i < count; ++i) row[i] = (row[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
}

void KestSetAlphaKeepColor(uint32_t* row, int32_t count, uint32_t alpha)
{
    // Only the low byte of alpha counts: 0x1FF acts as 0xFF.
    const uint32_t a = (alpha & 0xFF) << 24;
    for (int32_t i = 0; i < count; ++i) row[i] = a | (row[i] & 0x00FFFFFFu);
}

void KestAlphaFromBytes(uint32_t* row, const uint8_t* alpha, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) row[i] = uint32_t(alpha[i]) << 24 | (row[i] & 0x00FFFFFFu);
}

// The key's top byte is ignored, as the surface colour fill ignores it.
void KestColorKeyRow(uint32_t* row, int32_t count, uint32_t key)
{
    const uint32_t k = key & 0x00FFFFFFu;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t rgb = row[i] & 0x00FFFFFFu;
        // A match gets alpha 0 but keeps its colour; any other pixel becomes opaque, whatever
        // alpha it had.
        row[i] = rgb == k ? rgb : rgb | 0xFF000000u;
    }
}

void KestPremultiplyRow(uint32_t* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = row[i], a = p >> 24;
        // The shift divides by 256, not 255, so even alpha 255 darkens slightly: 255 * 255 >> 8 is
        // 254. Each result fits its byte, so the channels cannot spill into each other when
        // joined.
        const uint32_t r = ((p >> 16 & 0xFF) * a) >> 8, g = ((p >> 8 & 0xFF) * a) >> 8, b = ((p & 0xFF) * a) >> 8;
        row[i] = (p & 0xFF000000u) | r << 16 | g << 8 | b;
    }
}

void KestUnpremultiplyRow(uint32_t* row, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t p = row[i];
        // Each alpha value has its own 256-byte row, indexed by the channel: alpha 0x80 with red
        // 0x40 reads entry 32768 + 64.
        const uint8_t* t = KestUnpremultiplyTable + (p >> 24) * 256;
        row[i] = (p & 0xFF000000u) | uint32_t(t[p >> 16 & 0xFF]) << 16 | uint32_t(t[p >> 8 & 0xFF]) << 8 | t[p & 0xFF];
    }
}

namespace {

// The plain entry i: 255 below end - width, falling to 0 across the width, 0 from end on. End and
// width are taken in 64 bits so that no sum overflows; a width of 0 or less leaves no middle.
uint32_t RuleEntry(int64_t i, int64_t end, int64_t width)
{
    if (i >= end) return 0;
    if (width <= 0 || i < end - width) return 255;
    // With end 100 and width 50, entry 50 is still 255, entry 75 is 255 - 127 = 128 and entry 99
    // is 6. A width larger than end starts the table partway down: end 10, width 100 gives 26 at
    // entry 0.
    const int64_t v = 255 - (255 * (i - end + width)) / width;
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

}  // namespace

void KestBuildRuleWeightTable(void* table, int32_t end, int32_t width)
{
    uint32_t words[256];
    for (int32_t i = 0; i < 256; ++i) words[i] = RuleEntry(i, end, width);
    // Copied as bytes, so table needs no particular alignment, only room for 1024 bytes.
    std::memcpy(table, words, sizeof words);
}

void KestBuildRuleWeightTable16(void* table, int32_t end, int32_t width)
{
    uint16_t halves[256];
    // Runs the opposite way from the 32-bit table, in steps of 128: weight 255 is stored as 0, 128
    // as 16256 and 0 as 32640, which still fits a signed 16-bit word.
    for (int32_t i = 0; i < 256; ++i) halves[i] = uint16_t(128 * (255 - RuleEntry(i, end, width)));
    std::memcpy(table, halves, sizeof halves);
}

uint32_t KestRuleWeightEntry32(const void* table, uint32_t i)
{
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(table) + 4 * (i & 0xFF), 4);
    // The cap holds whatever the table contains, just as the mask above wraps any index into the
    // 256 entries.
    return v > 255 ? 255 : v;
}

uint32_t KestRuleWeightEntry16(const void* table, uint32_t i)
{
    uint16_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(table) + 2 * (i & 0xFF), 2);
    return v > 32640 ? 32640 : v;
}

void KestAddFillRowKernels(KestPixelKernelCatalog& c)
{
    c.fillCached.plain = &KestFillRowPlain;
    c.fillCached.mmx = &KestFillRowBlocks;
    c.fillCached.sse = &KestFillRowBlocks;
    c.fillStreaming.plain = &KestFillRowPlain;
    c.fillStreaming.sse = &KestFillRowBlocks;
    c.setColorKeepAlpha.plain = &KestSetColorKeepAlpha;
    c.setColorKeepAlpha.mmx = &KestSetColorKeepAlpha;
    c.setAlphaKeepColor.plain = &KestSetAlphaKeepColor;
    c.alphaFromBytes.plain = &KestAlphaFromBytes;
    c.colorKey.plain = &KestColorKeyRow;
    c.colorKey.cmov = &KestColorKeyRow;
    c.premultiplyRow.plain = &KestPremultiplyRow;
    c.unpremultiplyRow.plain = &KestUnpremultiplyRow;
    c.ruleWeightTable.plain = &KestBuildRuleWeightTable;
    // This role writes inverted 16-bit entries and the plain one 32-bit entries, so a table must
    // be read in the format of the role that built it.
    c.ruleWeightTable.mmx = &KestBuildRuleWeightTable16;
    c.ruleWeightTableSecondA.plain = &KestBuildRuleWeightTable;
    c.ruleWeightTableSecondB.plain = &KestBuildRuleWeightTable;
}

namespace {

// One fast row serves every listed role that has a reference; empty roles stay empty. This suits
// only slots whose roles all give the same result, which those of ruleWeightTable do not.
template <class Fn>
void AllRoles(KestKernelImpls<Fn>& slot, Fn fast, KestSimdLevel level)
{
    if (!fast) return;
    for (KestKernelRole role : {KestKernelRole::Plain, KestKernelRole::Integer, KestKernelRole::Mmx,
                                KestKernelRole::MmxExt, KestKernelRole::Sse, KestKernelRole::Cmov})
        if (slot.Get(role)) slot.AddFast(role, level, fast);
}

}  // namespace

// Must run after KestAddFillRowKernels, since a role without a reference is passed over. That
// function sets none for flattenRowOnColor, whose reference must also be in place first.
void KestAddFillRowFastKernels(KestPixelKernelCatalog& c)
{
    const struct {
        const KestFillRowSet& set;
        KestSimdLevel level;
    } levels[] = {{KestFillRowsSse2, KestSimdLevel::Sse2}, {KestFillRowsAvx2, KestSimdLevel::Avx2}};
    for (const auto& l : levels) {
        AllRoles(c.fillCached, l.set.fill, l.level);
        AllRoles(c.fillStreaming, l.set.fill, l.level);
        AllRoles(c.setColorKeepAlpha, l.set.setColorKeepAlpha, l.level);
        AllRoles(c.setAlphaKeepColor, l.set.setAlphaKeepColor, l.level);
        AllRoles(c.alphaFromBytes, l.set.alphaFromBytes, l.level);
        AllRoles(c.colorKey, l.set.colorKey, l.level);
        AllRoles(c.premultiplyRow, l.set.premultiplyRow, l.level);
        AllRoles(c.unpremultiplyRow, l.set.unpremultiplyRow, l.level);
        AllRoles(c.flattenRowOnColor, l.set.flattenRowOnColor, l.level);
    }
}
