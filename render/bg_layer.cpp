/*
 * Describes pictures as plain surfaces and passes them, with 64-bit rectangles, to the blend and
 * blur kernels. Both operations first call KestBlendSurfaceOf, and a picture without pixels ends
 * them early with S_OK.
 */
#include "render/bg_layer.h"

#include <algorithm>
#include <climits>

#include "pixel/box_blur.h"
#include "render/bg.h"

namespace {

constexpr uint32_t kOverlayMode = 21;

KestRect64 Wide(const RECT& r) { return KestRect64{r.left, r.top, r.right, r.bottom}; }

// -v without overflow: a reach of 2^31 is as refused for size as 2^31 - 1.
int32_t Negate(int32_t v) { return v == INT32_MIN ? INT32_MAX : -v; }

}  // namespace

KestBlendSurface KestBlendSurfaceOf(IKBg* bg)
{
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    if (!bg->GetBits() || w <= 0 || h <= 0) return KestBlendSurface{};
    return KestBlendSurface{bg->GetBits(), bg->GetPitch(), w, h};
}

HRESULT KestBltLayer(IKBg* dst, IKBg* src, int32_t x, int32_t y, uint32_t opacity, const RECT* srcRect,
                     const SIZE* dstSize, const RECT* clip)
{
    const KestBlendSurface d = KestBlendSurfaceOf(dst), s = KestBlendSurfaceOf(src);
    if (!d.bits || !s.bits) return S_OK;
    const KestRect64 clipRect = clip ? Wide(*clip) : KestRect64{0, 0, d.width, d.height};
    const KestRect64 from = srcRect ? Wide(*srcRect) : KestRect64{0, 0, s.width, s.height};
    const int64_t w = dstSize ? dstSize->cx : d.width, h = dstSize ? dstSize->cy : d.height;
    // Widening x and y before adding keeps the far edges from overflowing: x = 2147483647 with w =
    // 10 gives 2147483657.
    const KestRect64 to{x, y, int64_t(x) + w, int64_t(y) + h};
    // Only the low eight bits of opacity count, so 256 acts as 0.
    KestGatherBlendRect(d, clipRect, to, s, from, kOverlayMode, opacity & 0xFF, dst->GetAlphaChannel());
    return S_OK;
}

HRESULT KestBg::Blur(int32_t left, int32_t top, int32_t right, int32_t bottom, const RECT* rect)
{
    const KestBlendSurface surface = KestBlendSurfaceOf(this);
    if (!surface.bits) return S_OK;
    const KestRect64 region = rect ? Wide(*rect) : Wide(rect_);
    // Left and top arrive as reaches and become negative offsets: left 2 and right 3 give -2 and
    // 3.
    const KestBlurBox box{Negate(left), Negate(top), right, bottom};
    // The blur functions return their allocation failure through this flag, which decides the
    // result code below.
    bool outOfMemory = false;
    if (alpha_) KestBoxBlurAlpha(surface, region, box, &outOfMemory);
    else KestBoxBlurOpaque(surface, region, box, &outOfMemory);
    return outOfMemory ? E_OUTOFMEMORY : S_OK;
}
