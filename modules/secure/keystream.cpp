/*
 * Mixes 16 key bytes into two words and XORs data with a stream whose word j depends only on those
 * two and j. Apply changes nothing in the Keystream, so one filled by MakeKeystream serves
 * repeated calls. RandomKeyBlock shares no state with them.
 */
#include "modules/secure/keystream.h"

#include <sys/random.h>

#include <cerrno>

namespace kest_secure {

namespace {

uint64_t Load64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

// A 64-bit finaliser: every input bit affects every output bit.
uint64_t Mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t Word(const Keystream& ks, uint64_t j) {
    return Mix(Mix(ks.k0 + (j + 1) * 0x9E3779B97F4A7C15ull) ^ ks.k1);
}

}  // namespace

Keystream MakeKeystream(const uint8_t key[16]) {
    Keystream ks;
    ks.k0 = Mix(Load64(key) ^ 0x243F6A8885A308D3ull);
    ks.k1 = Mix(Load64(key + 8) ^ 0x13198A2E03707344ull);
    return ks;
}

void Apply(const Keystream& ks, const uint8_t* in, uint8_t* out, size_t n) {
    // Each stream word gives eight bytes, least significant first on every host.
    for (size_t i = 0, j = 0; i < n; ++j) {
        const uint64_t w = Word(ks, j);
        // With n = 11, word 0 covers bytes 0 to 7 and word 1 gives only its low three bytes.
        for (int k = 0; k < 8 && i < n; ++k, ++i) out[i] = in[i] ^ static_cast<uint8_t>(w >> (8 * k));
    }
}

bool RandomKeyBlock(uint8_t out[16]) {
    size_t got = 0;
    while (got < 16) {
        ssize_t r = getrandom(out + got, 16 - got, 0);
        if (r < 0) {
            // A signal may interrupt the call before any byte arrives, so it is retried with got
            // unchanged.
            if (errno == EINTR) continue;
            return false;
        }
        got += static_cast<size_t>(r);
    }
    return true;
}

}  // namespace kest_secure
