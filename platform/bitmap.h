// Device-independent bitmaps and memory device contexts: the part of a GDI-style API that
// the engine's surfaces use. A section is a top-down array of 32-bit pixels whose rows are
// width * 4 bytes apart; a memory context has at most one section selected into it, and
// drawing through the context lands in that section's pixels.
#pragma once
#include <cstdint>
#include "platform/types.h"

struct KpDcObject;
struct KpBitmapObject;
using HDC = KpDcObject*;
using HBITMAP = KpBitmapObject*;

namespace kp {

constexpr uint32_t BI_RGB = 0;
constexpr uint32_t DIB_RGB_COLORS = 0;

// Our own form of the bitmap information header (40 bytes). A negative height asks for
// rows that run top-down.
struct BitmapInfoHeader {
    uint32_t size;
    int32_t width;
    int32_t height;
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

// Largest section the stand-in makes, in bytes; bigger requests fail.
constexpr int64_t kMaxSectionBytes = int64_t(1) << 30;

// Makes a 32-bit, uncompressed, top-down section (height < 0). Null on a header it does not
// support, a size below 1 pixel or above kMaxSectionBytes, or when memory runs out; *bits is
// set to the pixels (zero-filled) or to null. `dc` is unused (the engine passes null).
HBITMAP CreateDIBSection(HDC dc, const BitmapInfoHeader* header, uint32_t usage, void** bits);
// A memory context (null `dc`: compatible with the screen). Null on failure.
HDC CreateCompatibleDC(HDC dc);
// Selects a section into a context; returns the section selected before (or null).
HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
// Deleting a context leaves its selected section alive; deleting a section that is still
// selected fails (returns false), as the original API does.
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HBITMAP bitmap);

// For the platform's own drawing and presenting: the section selected into a context (or
// null) and a section's pixels and size. Returns false for a null handle.
HBITMAP GetCurrentBitmap(HDC dc);
bool GetBitmapPixels(HBITMAP bitmap, uint32_t** bits, int32_t* width, int32_t* height);

// Test hooks: make the next CreateDIBSection / CreateCompatibleDC calls fail.
void FailNextDIBSection(bool fail);
void FailNextCompatibleDC(bool fail);

// Number of sections and contexts alive (leak checks in tests).
int32_t LiveBitmapCount();
int32_t LiveDCCount();

}  // namespace kp
