// KestBoxBlurRect and its four passes.
#include "pixel/box_blur.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "pixel/composite_tables.h"
#include "pixel/kernel_table.h"

namespace {

// Largest box area, exclusive. Just below it a channel sum of 16777215 * 255 = 4278189825 still
// fits an unsigned 32-bit sum.
constexpr int64_t kMaxArea = int64_t(1) << 24;

// A zeroed, 16-byte aligned block freed on scope exit.
template <class T>
class Block {
public:
    // Copying is deleted because two owners of p_ would free the same block twice.
    Block() = default;
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    ~Block()
    {
        if (p_) ::operator delete[](p_, std::align_val_t{16});
    }
    // Call once per block, since a second call would overwrite p_ without freeing it. Zeroing
    // matters: column sums start from 0, and one buffer serves as a row of zero pixels.
    bool Allocate(int64_t count)
    {
        p_ = static_cast<T*>(::operator new[](size_t(count) * sizeof(T), std::align_val_t{16}, std::nothrow));
        if (p_) std::memset(p_, 0, size_t(count) * sizeof(T));
        return p_ != nullptr;
    }
    T* get() const { return p_; }

private:
    T* p_ = nullptr;
};

// Turns the four sums of a window of n pixels into one packed pixel. The width of Sum picks the
// average: for 16 bits, sum 900 over 9 pixels gives (900 + 4) * 7281 >> 16 = 100. Alpha passes
// summed weighted colours, so the averaged alpha selects the table row that undoes the weighting.
template <class Sum, bool Alpha>
uint32_t AveragePixel(const Sum* sums, uint32_t n)
{
    uint32_t avg[4];
    for (int c = 0; c < 4; ++c)
        avg[c] = sizeof(Sum) == 2 ? KestBlurAverage16(sums[c], n) : KestBlurAverage32(sums[c], n);
    if (Alpha)
        for (int c = 0; c < 3; ++c) avg[c] = KestUnpremultiplyTable[avg[3] * 256 + avg[c]];
    return avg[3] << 24 | avg[2] << 16 | avg[1] << 8 | avg[0];
}

// Adds (sign 1) or removes (sign -1) one column's four sums. The cast back to Sum wraps, so a
// removal exactly undoes the earlier addition.
template <class Sum>
void AddRecord(Sum* to, const Sum* record, int sign)
{
    for (int c = 0; c < 4; ++c) to[c] = Sum(to[c] + sign * int32_t(record[c]));
}

// Blurs an already clipped region with an ordered box that holds its own pixel. Each column record
// sums the V rows now in the window, and running sums the h records now in it, so the divisor is h
// * V; near the surface's edges both shrink and only real pixels count.
template <class Sum, bool Alpha, class ColumnFn, class SlideFn>
bool RunPass(const KestBlendSurface& s, const KestRect64& region, const KestBlurBox& box, ColumnFn column,
             SlideFn slide)
{
    const int64_t W = s.width, H = s.height;
    const int64_t rl = region.left, rt = region.top, rr = region.right, rb = region.bottom;
    const int64_t L = box.left, T = box.top, R = box.right, B = box.bottom;
    // First and last column that a window of the region can touch. Region columns 10 to 19 with
    // offsets -5 to 5 need columns 5 to 24, or fewer at the surface's edge.
    const int64_t c0 = std::max<int64_t>(0, rl + L), c1 = std::min<int64_t>(W - 1, rr - 1 + R);
    const int64_t cols = c1 - c0 + 1;
    // Row r is last read when it leaves the column sums, after output row r - T, so its blurred
    // version must wait 1 - T rows. A box top of -5 needs 6 rows.
    const int64_t regionW = rr - rl;
    // The ring never needs more rows than the region has.
    const int64_t ringSize = std::min<int64_t>(1 - T, rb - rt);

    Block<Sum> sums;
    Block<uint32_t> zero, ring;
    // All buffers are taken before any pixel is written, so a failure here leaves the surface
    // unchanged.
    if (!sums.Allocate(cols * 4) || !zero.Allocate(cols) || !ring.Allocate(ringSize * regionW)) return false;
    Sum* const records = sums.get();
    auto record = [&](int64_t x) { return records + 4 * (x - c0); };
    auto writeBack = [&](int64_t y) {
        std::memcpy(KestBlendRowOf(s, y) + rl, ring.get() + ((y - rt) % ringSize) * regionW, size_t(regionW) * 4);
    };

    // Loads the first output row's window, with the zero row as the leaving side because nothing
    // leaves yet.
    int64_t V = 0;
    for (int64_t y = std::max<int64_t>(0, rt + T); y <= std::min<int64_t>(H - 1, rt + B); ++y, ++V)
        column(records, KestBlendRowOf(s, y) + c0, zero.get(), int32_t(cols));

    // Columns where the window neither starts nor ends at the surface's edge slide in one call.
    const int64_t slideFrom = std::max(rl, -L), slideTo = std::min(rr - 2, W - 2 - R);
    for (int64_t y = rt; y < rb; ++y) {
        // Rows y and y - ringSize share a ring slot, so the older one must reach the surface
        // before the slot is overwritten.
        if (y - rt >= ringSize) writeBack(y - ringSize);
        uint32_t* const out = ring.get() + ((y - rt) % ringSize) * regionW;

        Sum running[4] = {};
        const int64_t xa = std::max<int64_t>(0, rl + L), xb = std::min<int64_t>(W - 1, rl + R);
        for (int64_t x = xa; x <= xb; ++x) AddRecord(running, record(x), 1);
        int64_t h = xb - xa + 1;
        for (int64_t x = rl; x < rr;) {
            if (x >= slideFrom && x <= slideTo) {
                const int64_t n = slideTo - x + 1;
                // The kernel stores each average before advancing, so running afterwards describes
                // the window of slideTo + 1 and the loop can carry on there.
                slide(out + (x - rl), running, record(x + R + 1), record(x + L), uint32_t(h * V), int32_t(n));
                x += n;
                continue;
            }
            out[x - rl] = AveragePixel<Sum, Alpha>(running, uint32_t(h * V));
            if (x == rr - 1) break;
            // At an edge only one side may change, and h follows it: at width 100 with offsets -5
            // to 5, h grows from 6 at x = 0 to 11 at x = 5.
            if (x + L >= 0) AddRecord(running, record(x + L), -1), --h;
            if (x + R + 1 < W) AddRecord(running, record(x + R + 1), 1), ++h;
            ++x;
        }

        if (y == rb - 1) break;
        // Moves the window down one row. A side that lies off the surface is replaced by the zero
        // row, which adds nothing, and V counts only real rows.
        const int64_t leaving = y + T, entering = y + B + 1;
        const bool leavingOn = leaving >= 0, enteringOn = entering < H;
        if (leavingOn || enteringOn) {
            column(records, enteringOn ? KestBlendRowOf(s, entering) + c0 : zero.get(),
                   leavingOn ? KestBlendRowOf(s, leaving) + c0 : zero.get(), int32_t(cols));
            V += (enteringOn ? 1 : 0) - (leavingOn ? 1 : 0);
        }
    }
    // The last ringSize rows are still in the ring, as no later row pushed them out.
    for (int64_t y = std::max(rt, rb - ringSize); y < rb; ++y) writeBack(y);
    return true;
}

}  // namespace

KestBlurPass KestBoxBlurChoosePass(const KestBlendSurface& surface, KestRect64& region, KestBlurBox& box, bool alpha,
                                   bool* tooLarge)
{
    if (tooLarge) *tooLarge = false;
    if (!surface.bits || surface.width <= 0 || surface.height <= 0) return KestBlurPass::None;
    region.left = std::max<int64_t>(region.left, 0);
    region.top = std::max<int64_t>(region.top, 0);
    region.right = std::min<int64_t>(region.right, surface.width);
    region.bottom = std::min<int64_t>(region.bottom, surface.height);
    if (region.left >= region.right || region.top >= region.bottom) return KestBlurPass::None;
    // Ordering comes before the tests below, which rely on left <= right and top <= bottom.
    if (box.right < box.left) std::swap(box.left, box.right);
    if (box.bottom < box.top) std::swap(box.top, box.bottom);
    if (box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0) return KestBlurPass::None;
    // A box beside the pixel can leave windows without a pixel on the surface: refused.
    if (box.left > 0 || box.right < 0 || box.top > 0 || box.bottom < 0) return KestBlurPass::None;
    const int64_t w = int64_t(box.right) - box.left + 1, h = int64_t(box.bottom) - box.top + 1;
    // Each side is tested first so that the product cannot overflow 64 bits.
    if (w >= kMaxArea || h >= kMaxArea || w * h >= kMaxArea) {
        if (tooLarge) *tooLarge = true;
        return KestBlurPass::None;
    }
    // At most 255 pixels of 255 sum to 65025, which fits 16 bits.
    if (w * h < 256) return alpha ? KestBlurPass::Alpha16 : KestBlurPass::Opaque16;
    return alpha ? KestBlurPass::Alpha32 : KestBlurPass::Opaque32;
}

bool KestBoxBlurRect(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box, bool alpha,
                     bool* outOfMemory)
{
    if (outOfMemory) *outOfMemory = false;
    // A copy, because choosing the pass clips the region in place.
    KestRect64 r = region;
    bool tooLarge = false;
    bool ran = true;
    const auto& k = KestPixelKernels;
    switch (KestBoxBlurChoosePass(surface, r, box, alpha, &tooLarge)) {
    case KestBlurPass::None: return tooLarge;
    case KestBlurPass::Opaque16:
        if (!k.blurColumnOpaque16.fn || !k.blurSlideOpaque16.fn) return true;
        ran = RunPass<uint16_t, false>(surface, r, box, k.blurColumnOpaque16.fn, k.blurSlideOpaque16.fn);
        break;
    case KestBlurPass::Alpha16:
        if (!k.blurColumnAlpha16.fn || !k.blurSlideAlpha16.fn) return true;
        ran = RunPass<uint16_t, true>(surface, r, box, k.blurColumnAlpha16.fn, k.blurSlideAlpha16.fn);
        break;
    case KestBlurPass::Opaque32:
        if (!k.blurColumnOpaque32.fn || !k.blurSlideOpaque32.fn) return true;
        ran = RunPass<uint32_t, false>(surface, r, box, k.blurColumnOpaque32.fn, k.blurSlideOpaque32.fn);
        break;
    case KestBlurPass::Alpha32:
        if (!k.blurColumnAlpha32.fn || !k.blurSlideAlpha32.fn) return true;
        ran = RunPass<uint32_t, true>(surface, r, box, k.blurColumnAlpha32.fn, k.blurSlideAlpha32.fn);
        break;
    }
    // Failed allocation still returns true, so the flag is the caller's only sign of it.
    if (!ran && outOfMemory) *outOfMemory = true;
    return true;
}

// Colours are averaged unweighted, so a pixel with alpha 0 still contributes its full colour;
// alpha is averaged as a fourth channel.
bool KestBoxBlurOpaque(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box, bool* outOfMemory)
{
    return KestBoxBlurRect(surface, region, box, false, outOfMemory);
}

// Colours are weighted by alpha, so a pixel with alpha 0 adds no colour.
bool KestBoxBlurAlpha(const KestBlendSurface& surface, const KestRect64& region, KestBlurBox box, bool* outOfMemory)
{
    return KestBoxBlurRect(surface, region, box, true, outOfMemory);
}
