// Reference encoder of the window LZSS format that KestWindowDecompress reads: flag bytes
// (bits least significant first, 0 a literal, 1 a match), matches of source b0 + 256 (b1 mod
// 16) in a 4096-byte ring and length (b1 >> 4) + 3, where 18 takes one more byte (up to 273).
// This is not the engine's KestLZSS format.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kest_tools {

constexpr int32_t kWindowRingSize = 4096;

// Encodes `size` bytes for a decoder whose ring is `window` (4096 bytes) at `position`, and
// leaves the ring and position as that decoder leaves them afterwards, so that packets can
// follow one another with one ring.
std::vector<uint8_t> EncodeWindowLzss(const uint8_t* data, size_t size, uint8_t* window, int32_t& position);

}  // namespace kest_tools
