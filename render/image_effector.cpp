// KestImageEffector: the shadow, the outline and the body of a decorated picture.
#include "render/image_effector.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "pixel/gradient.h"
#include "render/bg.h"

// Box sum in two stages: column[x] holds the alpha of source column x over the last 2d + 1 rows,
// and running adds up the last 2d + 1 of those columns. The mask starts d pixels up and left of
// the source, so a window ending at a mask pixel is centred on the source pixel beneath it. A
// single opaque pixel with d = 1 gives a 3 x 3 mask filled with 255.
void KestGrowAlphaMask(uint8_t* mask, const uint32_t* pixels, int32_t pitchPixels, int32_t w, int32_t h, int32_t d)
{
    const int64_t mw = int64_t{w} + 2 * int64_t{d}, mh = int64_t{h} + 2 * int64_t{d};
    if (d <= 0) {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) mask[size_t(y) * w + x] = uint8_t(pixels[size_t(y) * pitchPixels + x] >> 24);
        return;
    }
    // Column sums over the rows y - 2d .. y, then a running row sum over columns x - 2d .. x.
    std::vector<uint64_t> column(size_t(w), 0);
    const int64_t span = 2 * int64_t{d} + 1;
    for (int64_t y = 0; y < mh; ++y) {
        if (y < h)
            for (int32_t x = 0; x < w; ++x) column[size_t(x)] += pixels[size_t(y) * pitchPixels + x] >> 24;
        // With d = 1 the span is 3, so row 0 leaves when y reaches 3. A row is subtracted only
        // after it was added, which keeps the unsigned sums from wrapping.
        if (const int64_t leaving = y - span; leaving >= 0 && leaving < h)
            for (int32_t x = 0; x < w; ++x) column[size_t(x)] -= pixels[size_t(leaving) * pitchPixels + x] >> 24;
        uint8_t* out = mask + size_t(y) * size_t(mw);
        uint64_t running = 0;
        for (int64_t x = 0; x < mw; ++x) {
            // Right of the source nothing more is added and the sum only drains; the bounds on
            // both indexes keep column from being read outside 0 to w - 1.
            if (x < w) running += column[size_t(x)];
            if (const int64_t leaving = x - span; leaving >= 0 && leaving < w) running -= column[size_t(leaving)];
            // Soft edges add up before the cap: three neighbours of alpha 100 make 300, stored as
            // 255.
            out[x] = uint8_t(std::min<uint64_t>(running, 255));
        }
    }
}

namespace {

// Packs to 0xAARRGGBB, so {255, 0, 0, 128} becomes 0x80FF0000.
uint32_t Word(const KestEffectColour& c)
{
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}

// Top and bottom colours of a part: mode 1 paints colour 1 on both ends.
void Ends(int32_t mode, const KestEffectColour& c1, const KestEffectColour& c2, uint32_t& top, uint32_t& bottom)
{
    top = Word(c1);
    bottom = mode == 2 ? Word(c2) : top;
}

// The pitch counts bytes and x counts pixels, hence the row step on a byte pointer and the column
// step on a pixel pointer.
uint32_t* PixelAt(IKBg* picture, int64_t x, int64_t y)
{
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(picture->GetBits()) + y * picture->GetPitch()) + x;
}

}  // namespace

// Works out the layout, then paints back to front into the new picture: shadow, outline, body.
// Each part lies over the ones before it, so the order of the blocks must stay.
HRESULT KestImageEffector::Apply(const KestImageEffectParams* params, IKBg* source, IKBg** out)
{
    if (params == nullptr || source == nullptr || out == nullptr) return KEST_E_EFFECTOR_NO_PICTURE;
    int32_t w = 0, h = 0;
    if (FAILED(source->QuerySize(&w, &h)) || w < 1 || h < 1 || source->GetBits() == nullptr)
        return KEST_E_EFFECTOR_NO_PICTURE;
    const KestImageEffectParams& p = *params;
    const int64_t d = p.edgeMode != 0 ? std::max(p.edgeWidth, 0) : 0;
    const int64_t sx = p.shadowMode != 0 ? p.shadowX : 0, sy = p.shadowMode != 0 ? p.shadowY : 0;
    // The sums are taken in 64 bits so that large widths or offsets cannot overflow before the
    // range check below.
    const int64_t W = w + 2 * d + std::llabs(sx), H = h + 2 * d + std::llabs(sy);
    if (W > INT32_MAX || H > INT32_MAX) return KEST_E_EFFECTOR_NO_PICTURE;

    ref_ptr<IKBg> result;
    if (FAILED(KestCreateInstance<IKBg>(CLSID_KestBg, result)) || !result ||
        FAILED(result->Create(int32_t(W), int32_t(H), true, false)) || result->GetBits() == nullptr)
        return KEST_E_EFFECTOR_NO_PICTURE;
    IKBg* picture = result.get();
    const int32_t pitch = picture->GetPitch();

    // A negative shadow offset pushes the outline and body right or down so that the shadow starts
    // at 0. With w = 10, d = 2 and sx = -3 the result is 17 wide: shadow at 0, outline at 3, body
    // at 5.
    const int64_t srcX = d + std::max<int64_t>(-sx, 0), srcY = d + std::max<int64_t>(-sy, 0);
    const int64_t edgeX = std::max<int64_t>(-sx, 0), edgeY = std::max<int64_t>(-sy, 0);
    const int64_t shadowX = std::max<int64_t>(sx, 0), shadowY = std::max<int64_t>(sy, 0);
    const int64_t mw = w + 2 * d, mh = h + 2 * d;

    uint32_t top = 0, bottom = 0;
    if (p.shadowMode == 1 || p.shadowMode == 2 || p.edgeMode == 1 || p.edgeMode == 2) {
        // One mask serves both parts, so the shadow is cast by the outlined shape, not by the bare
        // source.
        std::vector<uint8_t> mask(size_t(mw) * size_t(mh));
        KestGrowAlphaMask(mask.data(), source->GetBits(), source->GetPitch() / 4, w, h, int32_t(d));
        if (p.shadowMode == 1 || p.shadowMode == 2) {
            Ends(p.shadowMode, p.shadowColour1, p.shadowColour2, top, bottom);
            KestBlendGradientA8(PixelAt(picture, shadowX, shadowY), pitch, mask.data(), int32_t(mw), int32_t(mh), top,
                                bottom);
        }
        if (p.edgeMode == 1 || p.edgeMode == 2) {
            Ends(p.edgeMode, p.edgeColour1, p.edgeColour2, top, bottom);
            KestBlendGradientA8(PixelAt(picture, edgeX, edgeY), pitch, mask.data(), int32_t(mw), int32_t(mh), top,
                                bottom);
        }
    }

    // The source is laid down first when it is itself the body, or when a body colour in use is
    // not fully opaque and the picture has to show through the paint. In gradient mode one such
    // end is enough.
    const bool copyFirst = p.bodyMode == 0 || (p.bodyMode == 1 && p.bodyColour1.a != 255) ||
                           (p.bodyMode == 2 && (p.bodyColour1.a != 255 || p.bodyColour2.a != 255));
    if (copyFirst)
        picture->Blt(source, int32_t(srcX), int32_t(srcY), 255, nullptr, nullptr, nullptr, KEST_BLT_NORMAL);
    if (p.bodyMode == 1 || p.bodyMode == 2) {
        Ends(p.bodyMode, p.bodyColour1, p.bodyColour2, top, bottom);
        uint32_t* at = PixelAt(picture, srcX, srcY);
        // With an alpha channel the source's pixels shape the paint; without one the whole w x h
        // rectangle is painted.
        if (source->GetAlphaChannel()) {
            // The kernel reads the source rows back to back.
            std::vector<uint32_t> packed;
            const uint32_t* rows = source->GetBits();
            // Rows with padding are copied into packed, which is declared outside this block
            // because rows points into it until the kernel has run.
            if (source->GetPitch() != w * 4) {
                packed.resize(size_t(w) * size_t(h));
                for (int32_t y = 0; y < h; ++y)
                    std::copy_n(rows + size_t(y) * size_t(source->GetPitch() / 4), w, packed.begin() + size_t(y) * w);
                rows = packed.data();
            }
            KestBlendGradientA32(at, pitch, rows, w, h, top, bottom);
        } else {
            KestBlendGradientFill(at, pitch, w, h, top, bottom);
        }
    }
    // This reference is the caller's; the one held by result goes when the function returns.
    picture->AddRef();
    *out = picture;
    return 0;
}
