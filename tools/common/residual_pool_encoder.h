// Reference encoder of the residual bit pools: one byte lane of residual words as alternating
// zero runs and value runs (Elias-gamma lengths), values in adaptive Rice codes whose parameter
// follows the magnitude sum and counter exactly as the decoder keeps them, with the escape
// byte for quotients that do not fit the decoder's 32-bit look-ahead.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

namespace kest_tools {

// The pool that decodes to `count` bytes taken `stride` bytes apart from `values`.
// Needs the pixel kernels' start-up tables (KestDistributionTable).
std::vector<uint8_t> EncodeResidualLane(const uint8_t* values, int32_t count, int32_t stride);

// Appends bits least significant first (the order the decoders read).
class BitWriter {
public:
    void Put(uint64_t bits, int32_t n);
    // Clear bits up to the end of the byte three bytes after the current one, then a whole
    // byte there: the escape of the value codes.
    void Escape(uint8_t quotient);
    int32_t BitInByte() const { return int32_t(bits_ & 7); }
    std::vector<uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<uint8_t> bytes_;
    uint64_t bits_ = 0;
};

}  // namespace kest_tools
