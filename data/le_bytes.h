// Little-endian integers in byte memory: every binary format of the engine stores them so,
// whatever the host's own order.
#pragma once
#include <cstdint>
#include <vector>

inline uint16_t KestGetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t KestGetLe32(const uint8_t* p) {
    return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void KestPutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline void KestPutLe32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void KestAppendLe32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    KestPutLe32(b, v);
    out.insert(out.end(), b, b + 4);
}
