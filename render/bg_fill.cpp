// KestBg::FillArea: one colour over a rectangle, chosen by the destination's alpha flag, the
// opacity and the drawing type.
#include <cstdint>

#include "render/bg.h"
#include "render/bg_view.h"
#include "render/fill_rect_loop.h"

HRESULT KestBg::FillArea(uint32_t colour, int32_t opacity, const RECT* rect, const RECT* clip, int32_t type)
{
    const uint32_t op = uint32_t(opacity) & 0xFF;
    if (op == 0) return S_OK;

    if (alpha_) {
        // A destination with alpha fills the same way for every type; the result has alpha 255
        // at full opacity and the composite alpha otherwise.
        const auto dst = KestBgView<PixelARGB>(this);
        return op == 255 ? KestFillRectLoop(dst, KestFillOverOpaque{}, rect, colour, op, clip)
                         : KestFillRectLoop(dst, KestFillOverOpaqueFade{}, rect, colour, op, clip);
    }

    const auto dst = KestBgView<PixelXRGB>(this);
    switch (type) {
    case KEST_BLT_NORMAL:
    case KEST_BLT_BILINEAR:
        return op == 255 ? KestFillRectLoop(dst, KestFillStoreColour{}, rect, colour, op, clip)
                         : KestFillRectLoop(dst, KestFillBlendOpaque{}, rect, colour, op, clip);
    case KEST_BLT_ADD:
        return KestFillRectLoop(dst, KestFillAddOpaque{}, rect, colour, op, clip);
    default:
        return E_FAIL;
    }
}
