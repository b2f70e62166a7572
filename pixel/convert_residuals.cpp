// The residual decoders: a bit pool of alternating zero runs and value runs (lengths in
// Elias-gamma code) with adaptive Golomb-Rice coded values, into one byte lane of the residual
// words that the predictive-filter row decoder reads.
//
// Bits are taken from the least significant end of little-endian words read at byte addresses.
// Bytes past the end of the pool read as 0; a code that needs them is damaged input.
#include <algorithm>
#include <bit>
#include <cstring>

#include "pixel/composite_tables.h"
#include "pixel/convert_kernels.h"

namespace {

// The longest run-length prefix (bits up to and including the first set bit): longer ones
// would give lengths beyond 32 bits.
constexpr int32_t kMaxPrefix = 32;

class BitPool {
public:
    BitPool(const uint8_t* data, int32_t size) : data_(data), size_(data ? std::max(size, 0) : 0) {}

    bool Empty() const { return size_ == 0; }
    // Eight bytes from the current byte, bytes past the end as 0.
    uint64_t Peek64() const
    {
        uint64_t v = 0;
        if (int64_t(byte_) + 8 <= size_) {
            std::memcpy(&v, data_ + byte_, 8);  // little-endian host
            return v;
        }
        for (int32_t i = 0; i < 8 && byte_ + i < size_; ++i) v |= uint64_t(data_[byte_ + i]) << (8 * i);
        return v;
    }
    // At least 57 bits from the current bit position.
    uint64_t Bits() const { return Peek64() >> bit_; }
    // The 32-bit word at the current byte, shifted right by the bit position.
    uint32_t Word() const { return uint32_t(Peek64()) >> bit_; }
    void Skip(int32_t bits)
    {
        bit_ += bits;
        byte_ += bit_ >> 3;
        bit_ &= 7;
    }
    // The escape quotient: the byte four bytes after the current one; reading goes on at bit 0
    // of the byte after it. False when that byte is past the end.
    bool TakeEscape(uint32_t& q)
    {
        if (int64_t(byte_) + 4 >= size_) return false;
        q = data_[byte_ + 4];
        byte_ += 5;
        bit_ = 0;
        return true;
    }
    // False once a code has used bits past the end.
    bool Inside() const { return int64_t(byte_) * 8 + bit_ <= int64_t(size_) * 8; }

private:
    const uint8_t* data_;
    int32_t size_;
    int32_t byte_ = 0;
    int32_t bit_ = 0;
};

// Number of clear bits before the first set bit of a nonzero word, twelve bits at a time
// through KestLowBitTable (the plain roles) or by a bit scan (the integer roles).
template <bool kBitScan>
inline uint32_t ClearBitsBefore(uint64_t w)
{
    if constexpr (kBitScan) {
        return uint32_t(std::countr_zero(w));
    } else {
        uint32_t q = 0;
        for (;;) {
            const uint32_t t = KestLowBitTable[w & 0xFFF];
            if (t) return q + t - 1;
            q += 12;
            w >>= 12;
        }
    }
}

// Elias-gamma run length; false on a prefix of more than 32 bits.
template <bool kBitScan>
bool ReadRunLength(BitPool& pool, uint32_t& length)
{
    const uint64_t bits = pool.Bits();
    if (bits == 0) return false;
    const uint32_t prefix = ClearBitsBefore<kBitScan>(bits) + 1;
    if (prefix > uint32_t(kMaxPrefix)) return false;
    pool.Skip(int32_t(prefix));
    const uint32_t extraBits = prefix - 1;
    const uint32_t extra = uint32_t(pool.Bits() & ((uint64_t(1) << extraBits) - 1));
    pool.Skip(int32_t(extraBits));
    length = (uint32_t(1) << extraBits) + extra;
    return pool.Inside();
}

// Where the decoded values go: whole words (first lane) or one byte lane four bytes apart.
// In a zero run the plain next decoder writes zero bytes; its integer roles leave the lane.
template <bool kWords, bool kWriteZeroLane>
struct LaneWriter {
    uint8_t* out;
    void Value(int32_t i, uint8_t v) const
    {
        if constexpr (kWords) {
            const uint32_t w = v;
            std::memcpy(out + 4 * size_t(i), &w, 4);
        } else {
            out[4 * size_t(i)] = v;
        }
    }
    void Zeros(int32_t from, int32_t to) const
    {
        if constexpr (kWords) {
            if (to > from) std::memset(out + 4 * size_t(from), 0, 4 * size_t(to - from));
        } else if constexpr (kWriteZeroLane) {
            for (int32_t i = from; i < to; ++i) out[4 * size_t(i)] = 0;
        }
    }
};

template <bool kBitScan, class Writer>
bool DecodeResiduals(const Writer& out, int32_t count, const uint8_t* data, int32_t size)
{
    if (count <= 0) return true;
    BitPool pool(data, size);
    int32_t done = 0;
    auto damaged = [&]() {
        out.Zeros(done, count);
        return false;
    };
    if (pool.Empty()) return damaged();
    bool valueRun = pool.Word() & 1;
    pool.Skip(1);
    uint32_t sum = 0;  // the magnitude sum a
    int32_t counter = 3;  // n
    while (done < count) {
        uint32_t length = 0;
        if (!ReadRunLength<kBitScan>(pool, length) || length > uint32_t(count - done)) return damaged();
        const int32_t end = done + int32_t(length);
        if (!valueRun) {
            out.Zeros(done, end);
            done = end;
        } else {
            for (; done < end; ++done) {
                const uint32_t k = KestDistributionTable[std::min<uint32_t>(sum, 1023) * 4 + uint32_t(counter)];
                uint32_t q = 0;
                const uint32_t word = pool.Word();
                if (word == 0) {
                    if (!pool.TakeEscape(q)) return damaged();
                } else {
                    q = ClearBitsBefore<kBitScan>(word);
                    pool.Skip(int32_t(q) + 1);
                }
                const uint32_t low = uint32_t(pool.Bits() & ((uint64_t(1) << k) - 1));
                pool.Skip(int32_t(k));
                if (!pool.Inside()) return damaged();
                const uint32_t v = (q << k) + low;
                const uint32_t m = v >> 1;
                out.Value(done, uint8_t((v & 1) ? m + 1 : 0u - (m + 1)));
                sum += m;
                if (--counter < 0) {
                    sum >>= 1;
                    counter = 3;
                }
            }
        }
        valueRun = !valueRun;
    }
    return true;
}

}  // namespace

bool KestDecodeResidualsFirst(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize)
{
    return DecodeResiduals<false>(LaneWriter<true, true>{out}, count, pool, poolSize);
}

bool KestDecodeResidualsNext(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize)
{
    return DecodeResiduals<false>(LaneWriter<false, true>{out}, count, pool, poolSize);
}

bool KestDecodeResidualsFirstInteger(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize)
{
    return DecodeResiduals<true>(LaneWriter<true, true>{out}, count, pool, poolSize);
}

bool KestDecodeResidualsNextInteger(uint8_t* out, int32_t count, const uint8_t* pool, int32_t poolSize)
{
    return DecodeResiduals<true>(LaneWriter<false, false>{out}, count, pool, poolSize);
}
