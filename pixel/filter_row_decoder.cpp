// The predictive-filter row decoder. One loop body per filter type (a template per transform
// and predictor), so that no decision is taken per pixel.
#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "pixel/filter_row_decoder.h"
#include "pixel/filter_row_blocks.h"

namespace {

constexpr int32_t kBlock = 8;
constexpr uint32_t kLow7 = 0x7F7F7F7F;

// Per byte, modulo 256.
inline uint32_t AddBytes(uint32_t a, uint32_t b) { return ((a & kLow7) + (b & kLow7)) ^ ((a ^ b) & 0x80808080); }
// Per byte, modulo 256.
inline uint32_t SubBytes(uint32_t a, uint32_t b) { return ((a | ~kLow7) - (b & kLow7)) ^ ((a ^ ~b) & ~kLow7); }
// 0xFF in each byte where a's byte >= b's byte, else 0; no carry crosses a byte.
inline uint32_t GreaterOrEqualMask(uint32_t a, uint32_t b)
{
    const uint32_t lowBits = (a | ~kLow7) - (b & kLow7);  // top bit of a byte: low 7 bits of a >= b's
    const uint32_t top = ((a & ~b) | (~(a ^ b) & lowBits)) & ~kLow7;
    return (top >> 7) * 0xFF;
}
// Per byte, floor((a + b + 1) / 2).
inline uint32_t AverageUp(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) >> 1) & kLow7); }

template <uint32_t kType>
void DecodeBlock(const uint32_t* previous, uint32_t* current, int32_t w, const uint32_t* words, bool forward,
                 KestFilterPredictor& state)
{
    uint32_t p = state.left, u = state.upperLeft;
    for (int32_t j = 0; j < w; ++j) {
        const uint32_t t = KestFilterTransform<(kType >> 1)>(forward ? words[j] : words[w - 1 - j]);
        const uint32_t up = previous[j];
        const uint32_t prediction = (kType & 1) ? AverageUp(p, up) : KestMedianPredict(p, up, u);
        current[j] = p = AddBytes(prediction, t);
        u = up;
    }
    state = {p, u};
}

template <uint32_t... kTypes>
constexpr auto MakeBlockTable(std::integer_sequence<uint32_t, kTypes...>)
{
    return std::array<KestFilterBlockFn, sizeof...(kTypes)>{&DecodeBlock<kTypes>...};
}
constexpr auto kBlockFns = MakeBlockTable(std::make_integer_sequence<uint32_t, 32>{});

// Pixels of block i of a row of `width` (the whole-block roles pass 8 x blocks).
inline int32_t BlockWidth(int32_t width, int32_t i) { return std::min<int32_t>(kBlock, width - kBlock * i); }

// Offset of block i's first residual word from the row's base.
inline int64_t BlockWords(int32_t i, int32_t w, int32_t wordsPerBlock, int32_t oddSkip)
{
    return int64_t(i) * wordsPerBlock + ((i & 1) ? int64_t(oddSkip) * w : 0);
}

// Checks that blocks start .. limit - 1 fit every buffer (see the header).
bool Fits(int32_t previousLength, int32_t currentLength, int32_t width, int32_t start, int32_t limit,
          int32_t typeCount, int32_t wordsPerBlock, int32_t residualCount, int32_t oddSkip)
{
    if (start < 0 || wordsPerBlock < 0 || oddSkip < 0) return false;
    if (int64_t(kBlock) * (limit - 1) >= width) return false;  // a block past the row
    const int64_t pixels = std::min<int64_t>(width, int64_t(kBlock) * limit);
    if (pixels > previousLength || pixels > currentLength || limit > typeCount) return false;
    for (int32_t i = start; i < limit; ++i) {
        const int32_t w = BlockWidth(width, i);
        if (BlockWords(i, w, wordsPerBlock, oddSkip) + w > residualCount) return false;
    }
    return true;
}

bool Decode(const KestFilterBlockFn* blockFns, const uint32_t* previous, uint32_t* current, int32_t width,
            int32_t start, int32_t limit, const uint8_t* types, int32_t wordsPerBlock, const uint32_t* residuals,
            uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    KestFilterPredictor state{initial, initial};
    if (start > 0) state = {current[kBlock * start - 1], previous[kBlock * start - 1]};
    const bool forward = direction & 1;
    for (int32_t i = start; i < limit; ++i) {
        if (types[i] > 31) return false;
        const int32_t w = BlockWidth(width, i);
        const int32_t x = kBlock * i;
        blockFns[types[i]](previous + x, current + x, w, residuals + BlockWords(i, w, wordsPerBlock, oddSkip), forward,
                            state);
    }
    return true;
}

}  // namespace

uint32_t KestMedianPredict(uint32_t left, uint32_t above, uint32_t upperLeft)
{
    // All four bytes at once: byte masks of the comparisons, then a choice per byte.
    const uint32_t mask = GreaterOrEqualMask(left, above);
    const uint32_t low = (left & ~mask) | (above & mask);
    const uint32_t high = (left & mask) | (above & ~mask);
    const uint32_t aboveHigh = GreaterOrEqualMask(upperLeft, high);  // c >= max(a, b): min(a, b)
    const uint32_t belowLow = GreaterOrEqualMask(low, upperLeft) & ~aboveHigh;  // c <= min(a, b): max(a, b)
    const uint32_t plane = SubBytes(AddBytes(left, above), upperLeft);  // otherwise a + b - c
    return (plane & ~(aboveHigh | belowLow)) | (low & aboveHigh) | (high & belowLow);
}

bool KestDecodeFilterRowFromWith(const KestFilterBlockFn* blockFns, const uint32_t* previous,
                                 int32_t previousLength, uint32_t* current, int32_t currentLength, int32_t width,
                                 int32_t start, int32_t limit, const uint8_t* types, int32_t typeCount,
                                 int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount,
                                 uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    if (start >= 0 && limit <= start) return true;  // no block to decode
    if (!previous || !current || !types || !residuals ||
        !Fits(previousLength, currentLength, width, start, limit, typeCount, wordsPerBlock, residualCount, oddSkip))
        return false;
    return Decode(blockFns, previous, current, width, start, limit, types, wordsPerBlock, residuals, initial, oddSkip,
                  direction);
}

bool KestDecodeFilterRowWholeBlocksWith(const KestFilterBlockFn* blockFns, const uint32_t* previous,
                                        int32_t previousLength, uint32_t* current, int32_t currentLength,
                                        int32_t blocks, const uint8_t* types, int32_t typeCount,
                                        int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount,
                                        uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    if (blocks <= 0) return true;
    if (int64_t(kBlock) * blocks > INT32_MAX) return false;
    const int32_t whole = kBlock * blocks;
    if (!previous || !current || !types || !residuals ||
        !Fits(previousLength, currentLength, whole, 0, blocks, typeCount, wordsPerBlock, residualCount, oddSkip))
        return false;
    return Decode(blockFns, previous, current, whole, 0, blocks, types, wordsPerBlock, residuals, initial, oddSkip,
                  direction);
}

bool KestDecodeFilterRowFrom(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                             int32_t currentLength, int32_t width, int32_t start, int32_t limit, const uint8_t* types,
                             int32_t typeCount, int32_t wordsPerBlock, const uint32_t* residuals,
                             int32_t residualCount, uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    return KestDecodeFilterRowFromWith(kBlockFns.data(), previous, previousLength, current, currentLength, width,
                                       start, limit, types, typeCount, wordsPerBlock, residuals, residualCount,
                                       initial, oddSkip, direction);
}

bool KestDecodeFilterRow(const uint32_t* previous, int32_t previousLength, uint32_t* current, int32_t currentLength,
                         int32_t width, int32_t blocks, const uint8_t* types, int32_t typeCount,
                         int32_t wordsPerBlock, const uint32_t* residuals, int32_t residualCount, uint32_t initial,
                         int32_t oddSkip, uint32_t direction)
{
    const KestDecodeFilterRowFromFn from = KestPixelKernels.decodeFilterRowFrom.fn;
    if (!from) return false;
    return from(previous, previousLength, current, currentLength, width, 0, blocks, types, typeCount, wordsPerBlock,
                residuals, residualCount, initial, oddSkip, direction);
}

bool KestDecodeFilterRowWholeBlocks(const uint32_t* previous, int32_t previousLength, uint32_t* current,
                                    int32_t currentLength, int32_t width, int32_t blocks, const uint8_t* types,
                                    int32_t typeCount, int32_t wordsPerBlock, const uint32_t* residuals,
                                    int32_t residualCount, uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    (void)width;  // these roles decode whole blocks and never read the width
    return KestDecodeFilterRowWholeBlocksWith(kBlockFns.data(), previous, previousLength, current, currentLength,
                                              blocks, types, typeCount, wordsPerBlock, residuals, residualCount,
                                              initial, oddSkip, direction);
}

void KestAddFilterRowKernels(KestPixelKernelCatalog& c)
{
    c.decodeFilterRow.plain = &KestDecodeFilterRow;
    c.decodeFilterRow.mmx = c.decodeFilterRow.sse = &KestDecodeFilterRowWholeBlocks;
    c.decodeFilterRowFrom.plain = &KestDecodeFilterRowFrom;
}

void KestAddFilterRowFastKernels(KestPixelKernelCatalog& c)
{
    if (!KestFilterRowFromSse2) return;
    // The row's blocks decode one pixel after another (each is predicted from the one before),
    // so a wider vector has nothing more to do: the SSE2 form serves AVX2 processors too.
    c.decodeFilterRowFrom.AddFast(KestKernelRole::Plain, KestSimdLevel::Sse2, KestFilterRowFromSse2);
    for (KestKernelRole role : {KestKernelRole::Mmx, KestKernelRole::Sse})
        if (c.decodeFilterRow.Get(role) == &KestDecodeFilterRowWholeBlocks)
            c.decodeFilterRow.AddFast(role, KestSimdLevel::Sse2, KestFilterRowWholeBlocksSse2);
}
