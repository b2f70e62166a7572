// Small records and helpers shared by the engine and the game: a colour of four bytes filled
// from one 0xRRGGBBAA word, a point of two floats turned into an int point, and the empty
// operation.
//
//   KestColor c;  c.SetRGBA(0xFF000080);          // half-transparent red
//   POINT p;      KestPointF{2.9f, -2.9f}.ToPoint(&p);   // (2, -2)
#pragma once
#include <cstdint>

#include "core/float_int.h"
#include "platform/types.h"

// A colour as four bytes in memory order R, G, B, A.
struct KestColor {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    // Reads value as 0xRRGGBBAA: red the top byte, alpha the bottom one.
    void SetRGBA(uint32_t value) {
        r = static_cast<uint8_t>(value >> 24);
        g = static_cast<uint8_t>(value >> 16);
        b = static_cast<uint8_t>(value >> 8);
        a = static_cast<uint8_t>(value);
    }
};

// A point of two floats.
struct KestPointF {
    float x;
    float y;

    // Each coordinate truncated toward zero; values past the 32-bit range saturate (NaN gives
    // 0), so a point far off the screen never makes the conversion undefined. Returns out.
    POINT* ToPoint(POINT* out) const {
        out->x = KestTruncToInt32(x);
        out->y = KestTruncToInt32(y);
        return out;
    }
};

// Does nothing: the body of empty operations and of disabled trace calls.
inline void KestDoNothing() {}
