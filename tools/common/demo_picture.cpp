// The demo pictures' shrink (see demo_picture.h).
#include "tools/common/demo_picture.h"

#include "render/bg.h"

// Copies the pixels into an engine bitmap, shrinks that and copies the result back. Only pixels
// come through: the source's cells and layers are not carried over.
KestDemoPicture KestDemoShrink(const KestDemoPicture& source, int32_t w, int32_t h) {
    KestDemoPicture small(w, h, 0x00000000);
    ref_ptr<IKBg> big = KestCreateBgSized(source.Width(), source.Height(), true, false);
    uint32_t** rows = big.get() != nullptr ? big->GetRowTable() : nullptr;
    if (rows == nullptr) return small;
    for (int32_t y = 0; y < source.Height(); ++y)
        for (int32_t x = 0; x < source.Width(); ++x) rows[y][x] = source.At(x, y);
    const ref_ptr<IKBg> shrunk = KestShrinkBg(big.get(), SIZE{w, h});
    uint32_t* const* out = shrunk.get() != nullptr ? static_cast<const IKBg*>(shrunk.get())->GetRowTable() : nullptr;
    if (out == nullptr) return small;
    // A one-pixel Fill replaces the pixel with its alpha as it is, where Blend would mix it with
    // the clear ground.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) small.Fill(x, y, x + 1, y + 1, out[y][x]);
    return small;
}
