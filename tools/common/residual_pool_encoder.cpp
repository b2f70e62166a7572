// Reference encoder of the residual bit pools.
#include "tools/common/residual_pool_encoder.h"

#include <algorithm>
#include <bit>

#include "pixel/composite_tables.h"

namespace kest_tools {

void BitWriter::Put(uint64_t bits, int32_t n)
{
    for (int32_t i = 0; i < n; ++i, ++bits_) {
        if ((bits_ >> 3) >= bytes_.size()) bytes_.push_back(0);
        if ((bits >> i) & 1) bytes_[bits_ >> 3] |= uint8_t(1u << (bits_ & 7));
    }
}

void BitWriter::Escape(uint8_t quotient)
{
    // With BitInByte() at 3, 29 clear bits fill this byte and three more, so the quotient starts
    // on a byte boundary.
    Put(0, 32 - BitInByte());
    Put(quotient, 8);
}

namespace {

void PutRunLength(BitWriter& out, uint32_t length)
{
    // The length must be at least 1. Length 5 gives l = 3: two clear bits, a set bit, then 5 - 4 =
    // 1 in two bits.
    const int32_t l = int32_t(std::bit_width(length));  // 1 + the number of bits after the prefix
    out.Put(uint64_t(1) << (l - 1), l);
    out.Put(length - (uint32_t(1) << (l - 1)), l - 1);
}

}  // namespace

std::vector<uint8_t> EncodeResidualLane(const uint8_t* values, int32_t count, int32_t stride)
{
    BitWriter out;
    if (count <= 0) return out.Take();
    auto at = [&](int32_t i) { return values[size_t(i) * size_t(stride)]; };
    uint32_t sum = 0;
    int32_t counter = 3;
    // Only the first run's kind is stored; after it the kinds alternate.
    out.Put(at(0) != 0, 1);
    for (int32_t i = 0; i < count;) {
        const bool valueRun = at(i) != 0;
        int32_t end = i;
        while (end < count && (at(end) != 0) == valueRun) ++end;
        PutRunLength(out, uint32_t(end - i));
        for (; valueRun && i < end; ++i) {
            // Two codes decode to each nonzero byte: +(m + 1) as v = 2m + 1, -(m + 1) as v = 2m.
            const uint32_t x = at(i);
            // The smaller magnitude wins: x = 3 gives m = 2, v = 5, and x = 254 gives m = 1, v =
            // 2. The largest v is 255, at x = 128, so q fits the escape byte.
            const uint32_t up = x - 1, down = 255 - x;
            const uint32_t m = std::min(up, down);
            const uint32_t v = up <= down ? 2 * m + 1 : 2 * m;
            const uint32_t k = KestDistributionTable[std::min<uint32_t>(sum, 1023) * 4 + uint32_t(counter)];
            const uint32_t q = v >> k;
            // The q clear bits and the closing set bit must both lie within the 32 bits counted
            // from the current byte's start.
            if (int32_t(q) < 32 - out.BitInByte()) {
                out.Put(0, int32_t(q));
                out.Put(1, 1);
            } else {
                out.Escape(uint8_t(q));
            }
            out.Put(v & ((1u << k) - 1), int32_t(k));
            sum += m;
            // The sum is halved after every fourth value; sum and counter carry on across zero
            // runs.
            if (--counter < 0) {
                sum >>= 1;
                counter = 3;
            }
        }
        i = end;
    }
    return out.Take();
}

}  // namespace kest_tools
