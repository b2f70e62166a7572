// A whole picture through the compressed-row kernels, for tools, tests and benchmarks: each row
// filtered by the reference encoder into residual words, each byte lane of those into a bit pool,
// the four pools of a row packed with the window LZSS (one ring carried from row to row); and
// back through a chosen set of decoder kernels.
//
// The width is padded to whole blocks of 8 (the last pixel repeated), so that every role of the
// row decoder, including those that decode whole blocks, reads rows it can decode.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pixel/kernel_types.h"
#include "tools/common/filter_row_encoder.h"

namespace kest_tools {

struct EncodedRows {
    int32_t width = 0;
    int32_t height = 0;
    int32_t paddedWidth = 0;
    FilterRowLayout layout;
    int32_t residualCount = 0;          // residual words per row
    std::vector<uint8_t> types;         // paddedWidth / 8 per row
    std::vector<int32_t> poolSizes;     // four per row: blue, green, red, alpha lane
    std::vector<int32_t> packetSizes;   // one window-packed packet per row
    std::vector<uint8_t> packed;        // the packets back to back
    int32_t windowStart = 0;            // ring position before the first packet (ring all zero)
    uint64_t PoolBytes() const;
};

// Encodes `height` rows of `width` pixels (packed rows). Needs the kernel start-up tables.
EncodedRows EncodeRows(const uint32_t* pixels, int32_t width, int32_t height, const FilterRowLayout& layout = {});

struct RowDecoders {
    KestWindowDecompressFn window = nullptr;
    KestDecodeResidualsFn first = nullptr;
    KestDecodeResidualsFn next = nullptr;
    KestDecodeFilterRowFn filter = nullptr;
};
// The kernels installed in the table.
RowDecoders InstalledRowDecoders();

// Decodes into `pixels` (width x height); false with a reason when a kernel reports damage or a
// packet does not give the pool bytes it should.
bool DecodeRows(const EncodedRows& rows, const RowDecoders& decoders, std::vector<uint32_t>& pixels,
                std::string* error = nullptr);

}  // namespace kest_tools
