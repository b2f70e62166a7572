// KestBg: Blt and its dispatch, the colour blits and FillAlpha.
#include <cstdint>

#include "core/report.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/bg_layer.h"
#include "render/bg_view.h"
#include "render/bilinear_loops.h"
#include "render/blt_loops.h"

// Chooses the pixel loop for a blit and hosts the additive blits and the mask fill. Blt decides by
// layer type first, then by this surface's alpha flag, then by type, the source's alpha flag and
// whether the opacity is full. The additive and mask paths share one pattern: ClipColorBlt fills
// the member record clip_, and a walk then draws from that record, so the clip has to come
// immediately before its walk. A blit that is clipped away entirely counts as success.
HRESULT KestBg::Blt(IKBg* source, int32_t x, int32_t y, int32_t opacity, const RECT* srcRect, const SIZE* dstSize,
                    const RECT* clip, int32_t type)
{
    if (!source) KestFatal().Print(kp::Lit("KestBg::Blt ソース画像が指定されていません"));
    // Only the low byte counts: 256 becomes 0 and draws nothing, while -1 becomes 255 and draws at
    // full strength.
    const uint32_t op = uint32_t(opacity) & 0xFF;
    if (op == 0) return S_OK;

    // Taken before either alpha flag is looked at, so a layer blend does not fall into the alpha
    // compositing below.
    if (type == KEST_BLT_LAYER) return KestBltLayer(this, source, x, y, op, srcRect, dstSize, clip);

    const bool srcAlpha = source->GetAlphaChannel();
    if (alpha_) {
        // A destination with alpha composites the same way for every type.
        const auto dst = KestBgView<PixelARGB>(this);
        if (srcAlpha) {
            const auto src = KestBgView<PixelARGB>(source);
            // Full opacity has its own loop; the Fade variants handle 1 to 254, as 0 has already
            // returned.
            return op == 255 ? KestBltAlphaOver(dst, src, x, y, op, srcRect, dstSize, clip)
                             : KestBltAlphaOverFade(dst, src, x, y, op, srcRect, dstSize, clip);
        }
        const auto src = KestBgView<PixelXRGB>(source);
        return op == 255 ? KestBltOpaqueOver(dst, src, x, y, op, srcRect, dstSize, clip)
                         : KestBltOpaqueOverFade(dst, src, x, y, op, srcRect, dstSize, clip);
    }

    // From here the destination has no alpha flag, so its pixels are viewed as XRGB and the type
    // matters.
    const auto dst = KestBgView<PixelXRGB>(this);
    switch (type) {
    case KEST_BLT_NORMAL:
        if (srcAlpha) {
            const auto src = KestBgView<PixelARGB>(source);
            return op == 255 ? KestBltAlpha(dst, src, x, y, op, srcRect, dstSize, clip)
                             : KestBltAlphaFade(dst, src, x, y, op, srcRect, dstSize, clip);
        } else {
            const auto src = KestBgView<PixelXRGB>(source);
            return op == 255 ? KestBltOpaqueCopy(dst, src, x, y, op, srcRect, dstSize, clip)
                             : KestBltOpaqueFade(dst, src, x, y, op, srcRect, dstSize, clip);
        }
    case KEST_BLT_ADD: {
        // Copies the opacity into the three colour bytes, as BltAdd takes one factor per channel:
        // 0x80 becomes 0x808080.
        const uint32_t word = op * 0x010101u;
        // The white colour word is the destination's factor, 255 in each channel. By the d * c /
        // 256 rule, a destination byte of 200 under a black source becomes 199.
        return srcAlpha ? BltAddAlpha(source, x, y, 0x00FFFFFFu, word, srcRect, dstSize, clip)
                        : BltAdd(source, x, y, 0x00FFFFFFu, word, srcRect, dstSize, clip);
    }
    case KEST_BLT_BILINEAR:
        if (srcAlpha) {
            const auto src = KestBgView<PixelARGB>(source);
            return op == 255 ? KestBltBilinearAlpha(dst, src, x, y, op, srcRect, dstSize, clip)
                             : KestBltBilinearAlphaFade(dst, src, x, y, op, srcRect, dstSize, clip);
        } else {
            const auto src = KestBgView<PixelXRGB>(source);
            return op == 255 ? KestBltBilinearOpaque(dst, src, x, y, op, srcRect, dstSize, clip)
                             : KestBltBilinearOpaqueFade(dst, src, x, y, op, srcRect, dstSize, clip);
        }
    // An unknown type draws nothing and still reports success.
    default:
        return S_OK;
    }
}

// Clips against this surface's rect_ and the source's own rect. E_FAIL covers both a null source
// and an empty result, and the callers here turn either into S_OK without drawing.
HRESULT KestBg::ClipColorBlt(KestBltClip& rec, IKBg* source, int32_t x, int32_t y, const RECT* srcRect,
                             const SIZE* dstSize, const RECT* clip)
{
    if (!source) return E_FAIL;
    return KestClipBltRecord(rec, rect_, *source->GetRect(), x, y, srcRect, dstSize, clip) ? S_OK : E_FAIL;
}

HRESULT KestBg::BltAdd(IKBg* source, int32_t x, int32_t y, uint32_t colour, uint32_t opacityWord,
                       const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    // clip_ belongs to the surface and is overwritten by each additive blit or mask fill, so
    // nothing in it should be relied on after the walk.
    if (FAILED(ClipColorBlt(clip_, source, x, y, srcRect, dstSize, clip))) return S_OK;
    KestBltAddWalk(KestBgWalkView(this), KestBgWalkView(source), clip_, colour, opacityWord);
    return S_OK;
}

HRESULT KestBg::BltAddAlpha(IKBg* source, int32_t x, int32_t y, uint32_t colour, uint32_t opacityWord,
                            const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    if (FAILED(ClipColorBlt(clip_, source, x, y, srcRect, dstSize, clip))) return S_OK;
    KestBltAddAlphaWalk(KestBgWalkView(this), KestBgWalkView(source), clip_, colour, opacityWord);
    return S_OK;
}

// Uses the mask's alpha bytes without asking whether its flag is on; FillAlpha makes that check
// before calling.
HRESULT KestBg::FillAlphaRect(IKBg* mask, int32_t x, int32_t y, uint32_t colour, int32_t opacity,
                              const RECT* srcRect, const SIZE* dstSize, const RECT* clip)
{
    const uint32_t op = uint32_t(opacity) & 0xFF;
    if (op == 0) return S_OK;
    if (FAILED(ClipColorBlt(clip_, mask, x, y, srcRect, dstSize, clip))) return S_OK;
    KestFillAlphaWalk(KestBgWalkView(this), KestBgWalkView(mask), clip_, colour, op);
    return S_OK;
}

// A mask with alpha goes to the per-pixel fill. One without alpha counts as solid, so the fill
// becomes a plain rectangle at (x, y).
HRESULT KestBg::FillAlpha(IKBg* mask, int32_t x, int32_t y, uint32_t colour, int32_t opacity, const RECT* srcRect,
                          const SIZE* dstSize, const RECT* clip)
{
    if (!mask) return E_FAIL;
    if (mask->GetAlphaChannel()) return FillAlphaRect(mask, x, y, colour, opacity, srcRect, dstSize, clip);
    // -1 is the user value a KestBg starts with; a mask without alpha that carries another value
    // is refused with a warning.
    if (mask->GetUserValue() != -1) {
        KestWarning().Print("FillAlpha:Can't use  this method");
        return E_FAIL;
    }
    const SIZE size = dstSize ? *dstSize : *mask->GetSize();
    // Adds in 64 bits and clamps, since a 32-bit sum could overflow: from 2147483000 with extent
    // 1000, the edge stops at 2147483647.
    auto edge = [](int32_t from, int32_t extent) {
        const int64_t v = int64_t(from) + extent;
        return int32_t(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
    };
    const RECT area{x, y, edge(x, size.cx), edge(y, size.cy)};
    // The opacity is passed on unmasked, and clip still limits the area.
    return FillArea(colour, opacity, &area, clip, 0);
}

// FillArea lives in bg_fill.cpp, Blur in bg_layer.cpp, BltQuad, BltAffine and FillPolygon in
// bg_quad.cpp.
