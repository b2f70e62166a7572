// The keyed keystream of the cipher module: a 16-byte key block selects a byte sequence,
// which is combined with the data by exclusive or. Applying it twice gives the data back,
// so one routine serves both directions. This is obfuscation.
#pragma once
#include <cstdint>
#include <cstddef>

namespace kest_secure {

struct Keystream {
    uint64_t k0 = 0;
    uint64_t k1 = 0;
};

// Derives the keystream parameters from the 16 key bytes (read little-endian).
Keystream MakeKeystream(const uint8_t key[16]);

// out[i] = in[i] ^ stream byte i, for i from 0; every call starts at stream byte 0, so
// calls are independent of each other. `in` and `out` may be the same memory.
void Apply(const Keystream& ks, const uint8_t* in, uint8_t* out, size_t n);

// Fills 16 bytes from the operating system's random source; false when it fails.
bool RandomKeyBlock(uint8_t out[16]);

}  // namespace kest_secure
