// The GDI-style drawing that the display uses to bring a frame to the window: a device
// context for a window's client area, copies between contexts (plain and stretched) and
// rectangle fills with the two stock brushes.
//
// A window context draws into the window's client surface: 32-bit pixels of the client
// size, kept between calls (a part that is not drawn keeps what it showed). ReleaseDC shows
// the part drawn since GetDC (the union of the destinations) through the window's presented
// frame (platform/present.h), so capture and read-back see exactly what was drawn.
// Memory contexts (platform/bitmap.h) work as sources and destinations too.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/bitmap.h"
#include "platform/types.h"

struct KpBrushObject;
using HBRUSH = KpBrushObject*;

namespace kp {

constexpr int32_t WHITE_BRUSH = 0;
constexpr int32_t BLACK_BRUSH = 4;
constexpr DWORD SRCCOPY = 0x00CC0020;

// The stock brush (WHITE_BRUSH, BLACK_BRUSH); null for any other index.
HBRUSH GetStockObject(int32_t index);
// The context of hwnd's client area (null for a dead window). The same window gives the same
// context until it is released.
HDC GetDC(HWND hwnd);
// Shows what was drawn through the window context and gives it back. 1, or 0 when dc is not
// hwnd's window context.
int32_t ReleaseDC(HWND hwnd, HDC dc);
// Copies width x height pixels from (sx, sy) of src to (x, y) of dst (SRCCOPY only). Both
// rectangles are clipped to their pictures; nothing outside them changes. Alpha bytes are
// copied as they are.
BOOL BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
            DWORD rop);
// Stretches the source rectangle onto the destination rectangle, nearest pixel (the default
// stretch mode keeps whole source pixels). Sizes must be positive.
BOOL StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx, int32_t sy,
                int32_t sw, int32_t sh, DWORD rop);
// Fills the rectangle (clipped to the picture) with the brush's colour. 1, or 0 on bad input.
int32_t FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// The client surface of a window as drawn so far (also what a device present put there),
// 0x??RRGGBB, top row first. False for a dead window or one never drawn to.
bool GetClientPixels(HWND hwnd, std::vector<uint32_t>& pixels, int32_t& width, int32_t& height);

}  // namespace kp
