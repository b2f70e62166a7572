// The rectangle fill loop of the surfaces and the pixel operations only the fills use.
// The loop is instantiated per destination view and pixel operation, so the operation is
// expanded inside the pixel loop instead of being called through a pointer.
#pragma once
#include <cstdint>

#include "pixel/blit_rows.h"
#include "platform/types.h"
#include "render/blend_tables.h"
#include "render/pixel_ops.h"
#include "render/rect_ops.h"
#include "render/surface_view.h"

// Each of B, G, R becomes Mul[op][s] + Inv[op][d]; the destination's alpha byte is kept.
// At op 255 that is the source colour.
inline void KestBlendPixelOpaque(uint32_t& d, uint32_t s, uint32_t op) { kest_pixel_detail::Blend(d, s, op); }

// The pixel operations a fill hands to the loop: empty function objects taking the
// destination pixel, the fill pixel {B, G, R, 255} and the opacity. An operation with a static
// Row() names its fast row (pixel/blit_rows.h), which the loop takes for whole rows when it is
// installed.
struct KestFillOverOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { KestOverPixelOpaque(d, s); }
    static KestColourRowFn Row() { return KestBlitRows.fillOverOpaque.fn; }
};
struct KestFillOverOpaqueFade {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestOverPixelOpaqueFade(d, s, op); }
    static KestColourRowFn Row() { return KestBlitRows.fillOverOpaqueFade.fn; }
};
// An opaque destination filled at full opacity gets the colour alone: the alpha byte is 0.
struct KestFillStoreColour {
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { d = s & 0x00FFFFFFu; }
    static KestColourRowFn Row() { return KestBlitRows.fillStoreColour.fn; }
};
struct KestFillBlendOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestBlendPixelOpaque(d, s, op); }
    static KestColourRowFn Row() { return KestBlitRows.fillBlendOpaque.fn; }
};
struct KestFillAddOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestAddPixelOpaque(d, s, op); }
    static KestColourRowFn Row() { return KestBlitRows.fillAddOpaque.fn; }
};

// Fills the part of rect (the whole view when null) that lies inside the view and inside
// clip (the whole view when null) with colour (0x00RRGGBB) through op. Nothing outside the
// view is ever written, whatever rect and clip say. Returns 0 whether or not anything was
// drawn.
template <class View, class Op>
inline int32_t KestFillRectLoop(const View& dst, Op op, const RECT* rect, uint32_t colour, uint32_t opacity,
                                const RECT* clip)
{
    RECT area = dst.GetRect();
    if (clip && !KestRectIntersect(area, area, *clip)) return 0;
    if (rect && !KestRectIntersect(area, area, *rect)) return 0;
    if (KestRectEmpty(area)) return 0;

    const int32_t width = area.right - area.left;
    KestColourRowFn row = nullptr;
    if constexpr (requires { Op::Row(); }) row = Op::Row();
    if (row) {
        for (int32_t y = area.top; y < area.bottom; ++y) row(dst.Row(y) + area.left, width, colour, opacity);
        return 0;
    }

    const uint32_t fill = 0xFF000000u | (colour & 0x00FFFFFFu);
    for (int32_t y = area.top; y < area.bottom; ++y) {
        uint32_t* d = dst.Row(y) + area.left;
        int32_t n = width;
        for (; n >= 8; n -= 8, d += 8) {
            op(d[0], fill, opacity); op(d[1], fill, opacity); op(d[2], fill, opacity); op(d[3], fill, opacity);
            op(d[4], fill, opacity); op(d[5], fill, opacity); op(d[6], fill, opacity); op(d[7], fill, opacity);
        }
        for (; n > 0; --n) op(*d++, fill, opacity);
    }
    return 0;
}
