// KestBg::BltQuad, BltAffine and FillPolygon: dispatchers that pick, from the alpha flags of
// the destination and the source, the opacity and the drawing type, one instance of the quad
// walk (render/quad_loop.h).
#include <cstdint>

#include "render/bg.h"
#include "render/bg_view.h"
#include "render/fill_rect_loop.h"
#include "render/lane_ops.h"
#include "render/quad_loop.h"

namespace {

// The pixel operations of the quad walk: empty function objects (destination, source or fill
// pixel, opacity).
struct OverAlpha {
    // DispatchQuad picks this operation only at opacity 255, so the third argument goes unused; it
    // is there because every operation shares one call signature.
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { KestOverPixelAlpha(d, s); }
};
struct OverAlphaFade {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestOverPixelAlphaFade(d, s, op); }
};
struct OverOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { KestOverPixelOpaque(d, s); }
};
// Serves two callers: DispatchQuad for an opaque source below opacity 255, and FillPolygon at
// every nonzero opacity, where s is the fill colour.
struct OverOpaqueFade {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestOverPixelOpaqueFade(d, s, op); }
};
struct LerpAlpha {
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { KestLerpPixelAlpha(d, s); }
};
struct BlendAlpha {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestBlendPixelAlpha(d, s, op); }
};
struct Copy {
    void operator()(uint32_t& d, uint32_t s, uint32_t) const { KestCopyPixel(d, s); }
};
struct BlendOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestBlendPixelOpaque(d, s, op); }
};
// Adding has no separate full-opacity variant, so AddAlpha and AddOpaque use their opacity
// argument at 255 too.
struct AddAlpha {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestAddPixelAlpha(d, s, op); }
};
struct AddOpaque {
    void operator()(uint32_t& d, uint32_t s, uint32_t op) const { KestAddPixelOpaque(d, s, op); }
};

// The dispatch of BltQuad on corners already widened to 64 bits.
HRESULT DispatchQuad(IKBg* self, bool dstAlpha, IKBg* source, const KestQuadPoint* s, const KestQuadPoint* d,
                     uint32_t op, const RECT* clip, uint8_t stepFlag, int32_t type)
{
    // Formats and operation are template arguments of the walk, so they are settled here once per
    // call rather than tested for each pixel. Both callers have already ruled out a null source
    // and an opacity of 0.
    const bool srcAlpha = source->GetAlphaChannel();
    if (dstAlpha) {
        // A destination with alpha composites the same way for every type.
        const auto dst = KestBgView<PixelARGB>(self);
        if (srcAlpha) {
            const auto src = KestBgView<PixelARGB>(source);
            return op == 255 ? KestBltQuadLoop(dst, src, OverAlpha{}, s, d, op, clip, stepFlag)
                             : KestBltQuadLoop(dst, src, OverAlphaFade{}, s, d, op, clip, stepFlag);
        }
        const auto src = KestBgView<PixelXRGB>(source);
        return op == 255 ? KestBltQuadLoop(dst, src, OverOpaque{}, s, d, op, clip, stepFlag)
                         : KestBltQuadLoop(dst, src, OverOpaqueFade{}, s, d, op, clip, stepFlag);
    }
    const auto dst = KestBgView<PixelXRGB>(self);
    switch (type) {
    case KEST_BLT_NORMAL:
    // Bilinear shares the instances of the normal type: nothing passed to the walk tells the two
    // apart, so asking for bilinear changes nothing here.
    case KEST_BLT_BILINEAR:
        if (srcAlpha) {
            const auto src = KestBgView<PixelARGB>(source);
            return op == 255 ? KestBltQuadLoop(dst, src, LerpAlpha{}, s, d, op, clip, stepFlag)
                             : KestBltQuadLoop(dst, src, BlendAlpha{}, s, d, op, clip, stepFlag);
        } else {
            const auto src = KestBgView<PixelXRGB>(source);
            return op == 255 ? KestBltQuadLoop(dst, src, Copy{}, s, d, op, clip, stepFlag)
                             : KestBltQuadLoop(dst, src, BlendOpaque{}, s, d, op, clip, stepFlag);
        }
    case KEST_BLT_ADD:
        if (srcAlpha) return KestBltQuadLoop(dst, KestBgView<PixelARGB>(source), AddAlpha{}, s, d, op, clip, stepFlag);
        return KestBltQuadLoop(dst, KestBgView<PixelXRGB>(source), AddOpaque{}, s, d, op, clip, stepFlag);
    // Only a destination without alpha gets here. The same unknown type is accepted when the
    // destination has alpha, because that branch returns before type is looked at.
    default:
        return E_FAIL;
    }
}

}  // namespace

// Corner k of the source belongs to corner k of the destination. Both arrays must hold four
// points, in the order BltAffine builds: top left, top right, bottom left, bottom right, which is
// row by row and not around the outline.
HRESULT KestBg::BltQuad(IKBg* source, const POINT* srcPoints, const POINT* dstPoints, int32_t opacity,
                        const RECT* clip, uint8_t stepFlag, int32_t type)
{
    // Only the low byte of the opacity counts: 256 becomes 0 and draws nothing, while -1 becomes
    // 255 and selects the full-opacity operations.
    const uint32_t op = uint32_t(opacity) & 0xFF;
    // Tested before the pointers, so a fully transparent call succeeds even with null arguments.
    if (op == 0) return S_OK;
    if (!source || !srcPoints || !dstPoints) return E_FAIL;
    KestQuadPoint s[4], d[4];
    for (int32_t k = 0; k < 4; ++k) {
        s[k] = KestQuadPoint{srcPoints[k].x, srcPoints[k].y};
        d[k] = KestQuadPoint{dstPoints[k].x, dstPoints[k].y};
    }
    return DispatchQuad(this, alpha_, source, s, d, op, clip, stepFlag, type);
}

// Three destination points p0, p1, p2; the fourth corner is p1 + p2 - p0 (a fourth point
// passed by a caller is not read).
HRESULT KestBg::BltAffine(IKBg* source, const RECT* srcRect, const POINT* dstPoints, int32_t opacity,
                          const RECT* clip, int32_t type)
{
    const uint32_t op = uint32_t(opacity) & 0xFF;
    if (op == 0) return S_OK;
    if (!source || !dstPoints) return E_FAIL;
    // Without a source rect the whole source surface is mapped; the null test above has to come
    // first because the source is dereferenced here.
    const RECT r = srcRect ? *srcRect : *source->GetRect();
    const KestQuadPoint s[4] = {{r.left, r.top}, {r.right, r.top}, {r.left, r.bottom}, {r.right, r.bottom}};
    const POINT* p = dstPoints;
    // The fourth corner completes the parallelogram: (10, 10), (110, 20) and (0, 60) give (100,
    // 70). Widening the first term makes the whole sum 64-bit, so extreme coordinates cannot
    // overflow before the walk sees them.
    const KestQuadPoint d[4] = {{p[0].x, p[0].y},
                                {p[1].x, p[1].y},
                                {p[2].x, p[2].y},
                                {int64_t(p[1].x) + p[2].x - p[0].x, int64_t(p[1].y) + p[2].y - p[0].y}};
    return DispatchQuad(this, alpha_, source, s, d, op, clip, 0, type);
}

// Reads exactly four points and hands them to the fill walk in the order given. Opacity is masked
// and tested as in BltQuad, so 0 succeeds before the points are checked.
HRESULT KestBg::FillPolygon(const POINT* points, uint32_t colour, int32_t opacity, const RECT* clip, int32_t type)
{
    const uint32_t op = uint32_t(opacity) & 0xFF;
    if (op == 0) return S_OK;
    if (!points) return E_FAIL;
    KestQuadPoint d[4];
    for (int32_t k = 0; k < 4; ++k) d[k] = KestQuadPoint{points[k].x, points[k].y};
    if (alpha_) {
        // Also at 255, where the composite gives the colour with alpha 255.
        return KestFillQuadLoop(KestBgView<PixelARGB>(this), OverOpaqueFade{}, d, colour, op, clip);
    }
    // Without alpha the type matters again and an unknown one fails. Unlike DispatchQuad there is
    // no plain copy at 255: the blend runs with the opacity it is given.
    const auto dst = KestBgView<PixelXRGB>(this);
    switch (type) {
    case KEST_BLT_NORMAL:
    case KEST_BLT_BILINEAR:
        return KestFillQuadLoop(dst, BlendOpaque{}, d, colour, op, clip);
    case KEST_BLT_ADD:
        return KestFillQuadLoop(dst, AddOpaque{}, d, colour, op, clip);
    default:
        return E_FAIL;
    }
}
