// The two product tables behind the per-pixel blend operations of the surfaces.
// Entry [i][a] lies at i * 256 + a.
#pragma once
#include <cstdint>

// floor(a * i / 255); symmetric, row 255 is the identity, row 0 all zero.
extern uint8_t KestBlendMulTable[256 * 256];
// floor(a * (255 - i) / 255).
extern uint8_t KestBlendInvMulTable[256 * 256];

// The colour weights of source-over: [w][e] = floor(w * 255 / (w + e)) for w + e <= 255 (0
// where w + e is 0), so that a composite of source weight w over remaining weight e reads
// its source weight at [w][e] and its destination weight at [e][w] without dividing.
extern uint8_t KestBlendOverWeightTable[256 * 256];

// Fills the tables. Called by the class registration at start-up, before any surface draws;
// calling it again rewrites the same values.
void KestBuildBlendTables();

inline uint8_t KestBlendMul(uint32_t i, uint32_t a) { return KestBlendMulTable[(i << 8) | a]; }
inline uint8_t KestBlendInvMul(uint32_t i, uint32_t a) { return KestBlendInvMulTable[(i << 8) | a]; }
