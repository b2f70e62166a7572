// The window LZSS decompressor: flag bytes (bits least significant first, 0 a literal, 1 a
// match), matches of two bytes b0, b1 with source b0 + 256 (b1 mod 16) in a 4096-byte ring and
// length (b1 >> 4) + 3, where 18 takes one more byte. The ring and its position belong to the
// caller and carry from call to call.
#include "pixel/convert_kernels.h"

namespace {

constexpr int32_t kRingMask = 4095;

// The decoding common to both roles once a flag bit is known; answers false when the input
// or the output ends. `FlagReader` supplies the next flag bit or -1 at the end of the input.
template <class FlagReader>
int32_t Decompress(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize, uint8_t* window,
                   int32_t position, int32_t* written, FlagReader nextFlag)
{
    position &= kRingMask;
    int32_t at = 0;
    int32_t n = 0;
    if (in && out && inSize > 0 && outCapacity > 0) {
        while (at < inSize && n < outCapacity) {
            const int32_t flag = nextFlag(in, inSize, at);
            if (flag < 0) break;
            if (flag == 0) {
                if (at >= inSize) break;
                const uint8_t b = in[at++];
                out[n++] = b;
                window[position] = b;
                position = (position + 1) & kRingMask;
                continue;
            }
            // A match copies nothing unless all of its bytes are in the input.
            if (inSize - at < 2) break;
            const uint32_t b0 = in[at], b1 = in[at + 1];
            int32_t length = int32_t(b1 >> 4) + 3;
            if (length == 18) {
                if (inSize - at < 3) break;
                length += in[at + 2];
                ++at;
            }
            at += 2;
            int32_t source = int32_t(b0 + 256 * (b1 & 15));
            for (int32_t i = 0; i < length && n < outCapacity; ++i) {
                const uint8_t b = window[source];
                out[n++] = b;
                window[position] = b;
                source = (source + 1) & kRingMask;
                position = (position + 1) & kRingMask;
            }
        }
    }
    if (written) *written = n;
    return position;
}

}  // namespace

int32_t KestWindowDecompress(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize, uint8_t* window,
                             int32_t position, int32_t* written)
{
    uint32_t flags = 0;
    int32_t left = 0;  // flag bits not yet used
    return Decompress(out, outCapacity, in, inSize, window, position, written,
                      [&](const uint8_t* data, int32_t size, int32_t& at) -> int32_t {
                          if (left == 0) {
                              if (at >= size) return -1;
                              flags = data[at++];
                              left = 8;
                          }
                          --left;
                          const int32_t bit = int32_t(flags & 1);
                          flags >>= 1;
                          return bit;
                      });
}

int32_t KestWindowDecompressInteger(uint8_t* out, int32_t outCapacity, const uint8_t* in, int32_t inSize,
                                    uint8_t* window, int32_t position, int32_t* written)
{
    // The flag byte carries a sentinel bit above its eight bits: when only the sentinel is
    // left, the next flag byte is due.
    uint32_t flags = 1;
    return Decompress(out, outCapacity, in, inSize, window, position, written,
                      [&](const uint8_t* data, int32_t size, int32_t& at) -> int32_t {
                          if (flags == 1) {
                              if (at >= size) return -1;
                              flags = 0x100u | data[at++];
                          }
                          const int32_t bit = int32_t(flags & 1);
                          flags >>= 1;
                          return bit;
                      });
}
