// KestCopyRect and KestBlendRect: the unscaled half of the blend dispatch.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "pixel/blend_dispatch.h"
#include "pixel/blend_dispatch_internal.h"
#include "pixel/kernel_slot_fn.h"

using Id = KestKernelSlotId;

// Linear search over the slot names. An unknown name yields Count rather than an error, so a
// misspelled name in the table below would go unnoticed here.
KestKernelSlotId KestKernelSlotByName(const char* name)
{
    for (int32_t i = 0; i < kKestKernelSlotCount; ++i)
        if (std::strcmp(KestKernelSlotName(Id(i)), name) == 0) return Id(i);
    return Id::Count;
}

namespace {

// Slot ids of the unscaled dispatch: [mode][case], case = fade * 2 + alpha destination.
struct BlendSlotTable {
    Id slot[32][4];
    // Resolves the names once, at construction, so that a dispatch is only an array lookup. Cases
    // that ignore the alpha flag repeat the same slot in both columns.
    BlendSlotTable()
    {
        auto at = [](const std::string& n) { return KestKernelSlotByName(n.c_str()); };
        for (int m = 0; m < 32; ++m) {
            const std::string b = "blend" + std::to_string(m), l = "layer" + std::to_string(m);
            Id* s = slot[m];
            if (m == 0) {
                // Opaque mode 0 without destination alpha needs no slot because KestBlendRectWide
                // copies those rows itself. With destination alpha the opaque case is a
                // colour-only copy.
                s[0] = Id::Count, s[1] = Id::copyColorRow, s[2] = at("blend0FadeClear"), s[3] = at("blend0FadeSet");
            } else if (m == 1 || m == 15) {
                // At full opacity modes 1 and 15 have the same formula, the source with alpha
                // forced to 255, so they share one kernel.
                s[0] = s[1] = Id::blend1Full;
                s[2] = s[3] = at(m == 1 ? "blend1Fade" : "blend15Fade");
            } else if (m == 3 || m == 12 || m == 14) {
                s[0] = s[1] = at(b + "Full");
                s[2] = s[3] = at(b + "Fade");
            } else if (m == 13) {
                s[0] = s[1] = s[2] = s[3] = Id::Count;
            } else if (m < 16) {
                s[0] = at(b + "FullClear"), s[1] = at(b + "FullSet"), s[2] = at(b + "FadeClear"), s[3] = at(b + "FadeSet");
            } else {
                s[0] = at(l + "Full"), s[1] = at(l + "Alpha"), s[2] = at(l + "Fade"), s[3] = at(l + "AlphaFade");
            }
        }
    }
};

uint32_t* Row(const KestBlendSurface& s, int64_t y, int64_t x) { return KestBlendRowOf(s, y) + x; }

// Copies the clipped rows with the kernel, or whole words (overlap-safe) without one. The same
// pixels may be passed as two records: the order follows the addresses, so a destination lower
// in memory than its overlapping source is walked from the bottom.
void CopyRows(const KestBlendSurface& dst, const KestBlendSurface& src, const KestClippedRect& c, KestBlendRowFn kernel)
{
    // Copying rows 0-3 onto rows 1-4 of one surface must run 3, 2, 1, 0, so that row 1 is read
    // before it is overwritten. At equal addresses either order works.
    const bool upward = KestRowSpansOverlap(dst, c.dstX, c.dstY, src, c.srcX, c.srcY, c.width, c.height) &&
                        Row(dst, c.dstY, c.dstX) > Row(src, c.srcY, c.srcX);
    for (int32_t i = 0; i < c.height; ++i) {
        const int32_t r = upward ? c.height - 1 - i : i;
        uint32_t* d = Row(dst, int64_t(c.dstY) + r, c.dstX);
        const uint32_t* s = Row(src, int64_t(c.srcY) + r, c.srcX);
        if (kernel) kernel(d, s, c.width);
        else std::memmove(d, s, size_t(c.width) * 4);
    }
}

}  // namespace

KestKernelSlotId KestBlendRectSlot(uint32_t mode, uint32_t opacity, bool dstAlpha)
{
    // Built on the first call; the language makes this initialisation happen once even with
    // concurrent callers.
    static const BlendSlotTable table;
    if (mode > 31) return Id::Count;
    const uint32_t op = opacity & 0xFF;
    // Mode 2 at opacity 128 with destination alpha gives case 2 + 1 = 3, blend2FadeSet. Only the
    // low opacity byte counts, so 256 is treated as 0.
    return table.slot[mode][(op != 255 ? 2 : 0) + (dstAlpha ? 1 : 0)];
}

bool KestSurfaceUsable(const KestBlendSurface& s)
{
    // The pitch is in bytes and is compared in 64 bits so that width * 4 cannot overflow. A
    // negative pitch is rejected.
    return s.bits && s.width > 0 && s.height > 0 && int64_t(s.pitch) >= int64_t(s.width) * 4;
}

// Clips to the source first, shifting the destination along, then to the destination, shifting the
// source edges back. False means nothing is left or a surface is unusable, and out is then
// untouched.
bool KestClipBlendRect(const KestBlendSurface& dst, int64_t dstX, int64_t dstY, const KestBlendSurface& src,
                       KestRect64 s, KestClippedRect& out)
{
    if (!KestSurfaceUsable(dst) || !KestSurfaceUsable(src)) return false;
    // The shift has to come before the edge is zeroed: left -2 with dstX 10 becomes left 0 with
    // dstX 12.
    if (s.left < 0) dstX -= s.left, s.left = 0;
    s.right = std::min<int64_t>(s.right, src.width);
    if (s.left >= s.right) return false;
    if (s.top < 0) dstY -= s.top, s.top = 0;
    s.bottom = std::min<int64_t>(s.bottom, src.height);
    if (s.top >= s.bottom) return false;
    // Example: source columns 0-10 at dstX -3 on a destination 5 wide. dstRight is 7, left becomes
    // 3 and right 10 - 2 = 8, leaving 5 columns at dstX 0.
    const int64_t dstRight = dstX + (s.right - s.left);
    if (dstX < 0) s.left -= dstX, dstX = 0;
    if (dstRight > dst.width) s.right -= dstRight - dst.width;
    if (s.left >= s.right) return false;
    const int64_t dstBottom = dstY + (s.bottom - s.top);
    if (dstY < 0) s.top -= dstY, dstY = 0;
    if (dstBottom > dst.height) s.bottom -= dstBottom - dst.height;
    if (s.top >= s.bottom) return false;
    // Everything now lies inside both surfaces.
    out.dstX = int32_t(dstX), out.dstY = int32_t(dstY);
    out.srcX = int32_t(s.left), out.srcY = int32_t(s.top);
    out.width = int32_t(s.right - s.left), out.height = int32_t(s.bottom - s.top);
    return true;
}

// Compares whole address ranges, from the first pixel to the end of the last row, so separate
// columns of the same rows can count as overlapping. For KestBlendRectWide that costs only an
// extra copy. Width and height must be positive.
bool KestRowSpansOverlap(const KestBlendSurface& a, int32_t ax, int32_t ay, const KestBlendSurface& b, int32_t bx,
                         int32_t by, int32_t width, int32_t height)
{
    const auto first = [&](const KestBlendSurface& s, int32_t x, int32_t y) {
        // Compared as integers because ordering pointers into different arrays is unspecified.
        return reinterpret_cast<uintptr_t>(Row(s, y, x));
    };
    const auto end = [&](const KestBlendSurface& s, int32_t x, int32_t y) {
        return reinterpret_cast<uintptr_t>(Row(s, int64_t(y) + height - 1, int64_t(x) + width));
    };
    return first(a, ax, ay) < end(b, bx, by) && first(b, bx, by) < end(a, ax, ay);
}

bool KestCopySourceRect(const KestBlendSurface& src, int32_t x, int32_t y, int32_t width, int32_t height,
                        std::vector<uint32_t>& out, KestBlendSurface& copy)
{
    try {
        out.resize(size_t(width) * size_t(height));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int32_t r = 0; r < height; ++r)
        std::memcpy(out.data() + size_t(r) * size_t(width), Row(src, int64_t(y) + r, x), size_t(width) * 4);
    // The copy points into out and has no row padding, so out must outlive it and must not be
    // resized meanwhile.
    copy = KestBlendSurface{out.data(), width * 4, width, height};
    return true;
}

bool KestCopyRect(const KestBlendSurface& dst, int32_t dstX, int32_t dstY, const KestBlendSurface& src,
                  int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, int32_t type)
{
    KestClippedRect c;
    if (!KestClipBlendRect(dst, dstX, dstY, src, KestRect64{srcLeft, srcTop, srcRight, srcBottom}, c)) return false;
    KestBlendRowFn kernel = nullptr;
    if (type == 1) kernel = KestPixelKernels.copyColorRow.fn;
    else if (type == 2) kernel = KestPixelKernels.copyAlphaRow.fn;
    else if (type != 3) return true;
    // A missing kernel has to stop here, since CopyRows takes null as a request to copy whole
    // pixels, which is what type 3 wants.
    if (type != 3 && !kernel) return true;
    CopyRows(dst, src, c, kernel);
    return true;
}

// Returns false for zero opacity or an empty clip. True means the rectangle was valid, not that
// pixels changed: a missing kernel or a failed source copy also returns true.
bool KestBlendRectWide(const KestBlendSurface& dst, int64_t dstX, int64_t dstY, const KestBlendSurface& src,
                       const KestRect64& srcRect, uint32_t mode, uint32_t opacity, bool dstAlpha)
{
    const uint32_t op = opacity & 0xFF;
    if (op == 0) return false;
    KestClippedRect c;
    if (!KestClipBlendRect(dst, dstX, dstY, src, srcRect, c)) return false;
    if (op == 255 && mode == 0 && !dstAlpha) {
        CopyRows(dst, src, c, nullptr);
        return true;
    }
    const Id slot = KestBlendRectSlot(mode, op, dstAlpha);
    // The two kernel shapes differ by the opacity argument, so the slot is looked up only as the
    // type that matches its case.
    const KestBlendRowFn full = op == 255 ? KestKernelSlotFn<KestBlendRowFn>(slot) : nullptr;
    const KestBlendRowOpacityFn fade = op != 255 ? KestKernelSlotFn<KestBlendRowOpacityFn>(slot) : nullptr;
    if (!full && !fade) return true;
    // A kernel reads its source row while writing the destination row: when both are the same
    // pixels, blend from a copy of the source.
    KestBlendSurface from = src;
    int32_t sx = c.srcX, sy = c.srcY;
    std::vector<uint32_t> copy;
    if (KestRowSpansOverlap(dst, c.dstX, c.dstY, src, c.srcX, c.srcY, c.width, c.height)) {
        if (!KestCopySourceRect(src, c.srcX, c.srcY, c.width, c.height, copy, from)) return true;
        // The copy holds just the clipped rectangle, so its rows and columns start at 0.
        sx = sy = 0;
    }
    for (int32_t r = 0; r < c.height; ++r) {
        uint32_t* d = Row(dst, int64_t(c.dstY) + r, c.dstX);
        const uint32_t* s = Row(from, int64_t(sy) + r, sx);
        if (full) full(d, s, c.width);
        else fade(d, s, c.width, op);
    }
    return true;
}

bool KestBlendRect(const KestBlendSurface& dst, int32_t dstX, int32_t dstY, const KestBlendSurface& src,
                   int32_t srcLeft, int32_t srcTop, int32_t srcRight, int32_t srcBottom, uint32_t mode,
                   uint32_t opacity, bool dstAlpha)
{
    return KestBlendRectWide(dst, dstX, dstY, src, KestRect64{srcLeft, srcTop, srcRight, srcBottom}, mode, opacity,
                             dstAlpha);
}
