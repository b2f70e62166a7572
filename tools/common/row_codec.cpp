// A whole picture through the compressed-row kernels and back.
#include "tools/common/row_codec.h"

#include <algorithm>
#include <numeric>

#include "pixel/kernel_table.h"
#include "tools/common/residual_pool_encoder.h"
#include "tools/common/window_lzss_encoder.h"

namespace kest_tools {

// The 64-bit start value makes the whole sum 64-bit, although the sizes are 32-bit.
uint64_t EncodedRows::PoolBytes() const { return std::accumulate(poolSizes.begin(), poolSizes.end(), uint64_t(0)); }

// The previous row, the ring and the ring position all carry over from row to row, so the packets
// can only be decoded in order from the first one.
EncodedRows EncodeRows(const uint32_t* pixels, int32_t width, int32_t height, const FilterRowLayout& layout)
{
    EncodedRows e;
    e.width = width;
    e.height = height;
    // Rounds up to a multiple of 8: a width of 13 becomes 20 / 8 * 8 = 16.
    e.paddedWidth = (width + 7) / 8 * 8;
    e.layout = layout;
    e.residualCount = FilterRowResidualCount(e.paddedWidth, layout);
    e.windowStart = 4096 - 18;
    std::vector<uint8_t> ring(kWindowRingSize, 0);
    int32_t position = e.windowStart;
    // The row above the first one counts as all zero; DecodeRows starts from the same state.
    std::vector<uint32_t> previous(size_t(e.paddedWidth), 0), current(size_t(e.paddedWidth));
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + size_t(y) * size_t(width);
        std::copy(row, row + width, current.begin());
        // The width test keeps an empty row from reading row[-1].
        std::fill(current.begin() + width, current.end(), width > 0 ? row[width - 1] : 0);
        const std::vector<uint8_t> types = ChooseFilterTypes(previous.data(), current.data(), e.paddedWidth, layout.initial);
        e.types.insert(e.types.end(), types.begin(), types.end());
        const std::vector<uint32_t> words =
            EncodeFilterRow(previous.data(), current.data(), e.paddedWidth, types.data(), layout);
        std::vector<uint8_t> pools;
        for (int32_t lane = 0; lane < 4; ++lane) {
            // Starting at byte `lane` and stepping 4 bytes picks the same byte of every residual
            // word, so each pool holds one colour lane.
            const auto* bytes = reinterpret_cast<const uint8_t*>(words.data()) + lane;
            const std::vector<uint8_t> pool = EncodeResidualLane(bytes, e.residualCount, 4);
            e.poolSizes.push_back(int32_t(pool.size()));
            pools.insert(pools.end(), pool.begin(), pool.end());
        }
        // The four pools are joined first, so a row has one packet but four entries in poolSizes,
        // which are needed to split it again.
        const std::vector<uint8_t> packet = EncodeWindowLzss(pools.data(), pools.size(), ring.data(), position);
        e.packetSizes.push_back(int32_t(packet.size()));
        e.packed.insert(e.packed.end(), packet.begin(), packet.end());
        // The padded row becomes the next row's reference. The old buffer can be reused as it is,
        // because the copy and the fill overwrite all of it.
        previous.swap(current);
    }
    return e;
}

// Copies the pointers at the time of the call; a kernel installed later is not seen by a set
// already returned.
RowDecoders InstalledRowDecoders()
{
    return {KestPixelKernels.windowDecompress.fn, KestPixelKernels.decodeResidualsFirst.fn,
            KestPixelKernels.decodeResidualsNext.fn, KestPixelKernels.decodeFilterRow.fn};
}

// With a kernel missing, `pixels` is left untouched. On a later failure it has its full size, with
// the rows decoded so far and zeros from the failing row on.
bool DecodeRows(const EncodedRows& e, const RowDecoders& d, std::vector<uint32_t>& pixels, std::string* error)
{
    auto fail = [&](int32_t y, const std::string& why) {
        if (error) *error = "row " + std::to_string(y) + ": " + why;
        return false;
    };
    if (!d.window || !d.first || !d.next || !d.filter) return fail(0, "a decoder kernel is not installed");
    pixels.assign(size_t(e.width) * size_t(e.height), 0);
    std::vector<uint8_t> ring(kWindowRingSize, 0);
    int32_t position = e.windowStart;
    std::vector<uint32_t> previous(size_t(e.paddedWidth), 0), current(size_t(e.paddedWidth));
    std::vector<uint32_t> words(size_t(e.residualCount));
    std::vector<uint8_t> pools;
    const int32_t blocks = e.paddedWidth / 8;
    size_t packetAt = 0;
    for (int32_t y = 0; y < e.height; ++y) {
        // Row y owns four entries from y * 4 on, so row 2 reads entries 8 to 11.
        const int32_t* sizes = &e.poolSizes[size_t(y) * 4];
        const int32_t poolBytes = sizes[0] + sizes[1] + sizes[2] + sizes[3];
        pools.assign(size_t(poolBytes), 0);
        int32_t written = 0;
        // The returned ring position feeds the next row's call; losing it would break every later
        // packet.
        position = d.window(pools.data(), poolBytes, e.packed.data() + packetAt, e.packetSizes[size_t(y)], ring.data(),
                            position, &written);
        packetAt += size_t(e.packetSizes[size_t(y)]);
        // A wrong byte count is caught here, before the zero-filled rest of `pools` could be taken
        // for pool data.
        if (written != poolBytes) return fail(y, "the packet gives " + std::to_string(written) + " of " +
                                                     std::to_string(poolBytes) + " pool bytes");
        auto* lanes = reinterpret_cast<uint8_t*>(words.data());
        const uint8_t* pool = pools.data();
        if (!d.first(lanes, e.residualCount, pool, sizes[0])) return fail(y, "the blue pool is damaged");
        for (int32_t lane = 1; lane < 4; ++lane) {
            // Steps over the pool just decoded: with sizes 10, 20, 5 and 5, lane 2 starts at byte
            // 30.
            pool += sizes[lane - 1];
            if (!d.next(lanes + lane, e.residualCount, pool, sizes[lane])) return fail(y, "a pool is damaged");
        }
        // The kernel works on the padded width throughout, and each row has one filter type per
        // block of 8 pixels.
        if (!d.filter(previous.data(), e.paddedWidth, current.data(), e.paddedWidth, e.paddedWidth, blocks,
                      &e.types[size_t(y) * size_t(blocks)], blocks, e.layout.wordsPerBlock, words.data(),
                      e.residualCount, e.layout.initial, e.layout.oddSkip, e.layout.direction))
            return fail(y, "the row decoder refused the row");
        // Only the real width goes to the picture. The padded row stays whole for the swap, since
        // the next row's residuals were made against it.
        std::copy(current.begin(), current.begin() + e.width, pixels.begin() + size_t(y) * size_t(e.width));
        previous.swap(current);
    }
    return true;
}

}  // namespace kest_tools
