// The row walker of the affine kernels and the kernel choice for them (see affine_walker.h).
#include "tools/common/affine_walker.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "pixel/kernel_slot_fn.h"

namespace {

using Id = KestKernelSlotId;

constexpr int64_t kOne = 65536;
// Source sides stay below this, so the largest 16.16 position, 32767 * 65536 - 1 = 2147418111,
// still fits an int32_t.
constexpr int32_t kMaxSourceSide = 32768;

// Division in C++ truncates toward zero, so a negative quotient with a remainder goes one lower:
// -7 / 2 gives -3 and the answer is -4.
int64_t FloorDiv(int64_t a, int64_t b)
{
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

bool Usable(const KestBlendSurface& s)
{
    // The pitch counts bytes, four to a pixel, so a negative one is refused too.
    return s.bits && s.width > 0 && s.height > 0 && int64_t(s.pitch) >= int64_t(s.width) * 4;
}

// The indexes i of [first, last] with lo <= a + i s <= hi, narrowed; false when none is left.
bool Narrow(int64_t a, int64_t s, int64_t lo, int64_t hi, int64_t& first, int64_t& last)
{
    // A position that does not move passes for the whole range or for none of it; this also keeps
    // 0 out of the divisions.
    if (s == 0) return a >= lo && a <= hi;
    if (s > 0) {
        // With a = -100000, s = 65536, lo = 0 and hi = 262143 (four pixels), first becomes 2
        // (position 31072) and last at most 5 (position 227680).
        first = std::max(first, CeilDiv(lo - a, s));
        last = std::min(last, FloorDiv(hi - a, s));
    } else {
        // A negative step turns the inequalities round: hi now bounds the first index and lo the
        // last.
        first = std::max(first, CeilDiv(hi - a, s));
        last = std::min(last, FloorDiv(lo - a, s));
    }
    return first <= last;
}

// A 16.16 value of a double, false when it is not finite or too large for the walk.
bool Fixed(double v, int64_t& out)
{
    const double f = v * double(kOne);
    // The bound lies far inside int64_t, so llround has a representable result and the differences
    // taken in Narrow cannot overflow.
    if (!std::isfinite(f) || std::fabs(f) > 4.0e15) return false;
    out = std::llround(f);
    return true;
}

}  // namespace

KestAffineMap KestAffineRotation(double degrees, double scale, double srcX, double srcY, double dstX, double dstY)
{
    const double r = degrees * 3.14159265358979323846 / 180.0;
    // A scale of 0 gives infinities or NaN here, which Fixed refuses, so the walk then draws
    // nothing.
    const double c = std::cos(r) / scale, s = std::sin(r) / scale;
    KestAffineMap m;
    // The offset makes (dstX, dstY) map back to (srcX, srcY): with 0 degrees, scale 2, srcX 10 and
    // dstX 100, x0 is 10 - 50 = -40, and 0.5 * 100 - 40 = 10.
    m.xx = c, m.xy = s, m.x0 = srcX - (c * dstX + s * dstY);
    m.yx = -s, m.yy = c, m.y0 = srcY - (-s * dstX + c * dstY);
    return m;
}

int64_t KestWalkAffineRows(const KestBlendSurface& dst, const KestRect64& rect, int32_t srcWidth, int32_t srcHeight,
                           const KestAffineMap& m, bool neighbours,
                           const std::function<void(const KestAffineRun&)>& run)
{
    if (!Usable(dst) || srcWidth <= 0 || srcHeight <= 0 || srcWidth >= kMaxSourceSide || srcHeight >= kMaxSourceSide)
        return 0;
    const int64_t left = std::max<int64_t>(rect.left, 0), right = std::min<int64_t>(rect.right, dst.width);
    const int64_t top = std::max<int64_t>(rect.top, 0), bottom = std::min<int64_t>(rect.bottom, dst.height);
    if (left >= right || top >= bottom) return 0;
    const int64_t nb = neighbours ? 1 : 0;
    const double shift = neighbours ? 0.5 : 0.0;
    // Inclusive limits: a width of 4 gives 262143, or 196607 with neighbours, where the integer
    // part stops at 2 so that pixel 3 can be read. A side of 1 with neighbours gives -1 and no
    // run.
    const int64_t hiX = (srcWidth - nb) * kOne - 1, hiY = (srcHeight - nb) * kOne - 1;
    int64_t xs = 0, ys = 0;
    if (!Fixed(m.xx, xs) || !Fixed(m.yx, ys)) return 0;
    int64_t drawn = 0;
    for (int64_t row = top; row < bottom; ++row) {
        const double cx = double(left) + 0.5, cy = double(row) + 0.5;
        int64_t x = 0, y = 0;
        // Each row starts from the doubles again, so rounding does not build up down the picture;
        // a row whose start has no 16.16 form is skipped alone.
        if (!Fixed(m.xx * cx + m.xy * cy + m.x0 - shift, x) || !Fixed(m.yx * cx + m.yy * cy + m.y0 - shift, y))
            continue;
        // Both calls narrow the same pair, leaving the indexes, counted from left, that are inside
        // on both axes.
        int64_t first = 0, last = right - left - 1;
        if (!Narrow(x, xs, 0, hiX, first, last) || !Narrow(y, ys, 0, hiY, first, last)) continue;
        // Every position of the run lies in [0, 2^31): the kernel's 32-bit walk cannot wrap, and
        // a run of two or more pixels has steps below 2^31.
        const int64_t count = last - first + 1;
        KestAffineRun r;
        r.row = int32_t(row);
        r.column = int32_t(left + first);
        r.count = int32_t(count);
        r.dst = KestBlendRowOf(dst, row) + r.column;
        r.x = int32_t(x + first * xs), r.y = int32_t(y + first * ys);
        // A single pixel has no next one to step to, and its step may not fit in 32 bits, so 0 is
        // passed.
        r.xStep = count > 1 ? int32_t(xs) : 0, r.yStep = count > 1 ? int32_t(ys) : 0;
        run(r);
        drawn += count;
    }
    return drawn;
}

KestKernelSlotId KestAffineSlot(uint32_t mode, uint32_t opacity, bool dstAlpha, bool bilinear)
{
    const bool fade = (opacity & 0xFF) != 255;
    const std::string f = fade ? "Fade" : "Full", flag = dstAlpha ? "Set" : "Clear";
    // Tested first because the bilinear names carry no Set or Clear; mode 2 at opacity 128 with
    // alpha goes on to "affineNearest2FadeSet".
    if ((mode == 0 || mode == 11) && bilinear && !dstAlpha)
        return KestKernelSlotByName(("affineBilinear" + std::to_string(mode) + f).c_str());
    std::string name;
    switch (mode) {
    case 0: case 2: case 11: name = "affineNearest" + std::to_string(mode) + f + flag; break;
    case 1: name = "affineNearest1" + f; break;
    // At full opacity mode 15 shares the kernel of mode 1.
    case 15: name = fade ? "affineNearest15Fade" : "affineNearest1Full"; break;
    case 3: case 12: case 14: name = "affineNearest" + std::to_string(mode) + f; break;
    default: return Id::Count;
    }
    return KestKernelSlotByName(name.c_str());
}

bool KestAffineSlotIsBilinear(KestKernelSlotId slot)
{
    return slot == Id::affineBilinear0Full || slot == Id::affineBilinear0Fade || slot == Id::affineBilinear11Full ||
           slot == Id::affineBilinear11Fade;
}

bool KestAffineBlend(const KestBlendSurface& dst, const KestRect64& rect, const KestBlendSurface& src,
                     const KestAffineMap& map, uint32_t mode, uint32_t opacity, bool dstAlpha, bool bilinear)
{
    const uint32_t op = opacity & 0xFF;
    const Id slot = KestAffineSlot(mode, op, dstAlpha, bilinear);
    // The walker is given only the source's width and height, so its bits and pitch are checked
    // here.
    if (slot == Id::Count || !Usable(src)) return false;
    // Only the pointer type that fits the slot is looked up; the other stays null and picks the
    // branch in the callback.
    const auto full = op == 255 ? KestKernelSlotFn<KestAffineRowFn>(slot) : nullptr;
    const auto fade = op != 255 ? KestKernelSlotFn<KestAffineRowOpacityFn>(slot) : nullptr;
    if (!full && !fade) return false;
    // Neighbours follow the slot chosen, not the request: mode 2 asked for as bilinear still gets
    // a nearest kernel and the full source range.
    const int64_t drawn = KestWalkAffineRows(
        dst, rect, src.width, src.height, map, KestAffineSlotIsBilinear(slot), [&](const KestAffineRun& r) {
            if (full) full(r.dst, r.count, src.bits, r.x, r.y, r.xStep, r.yStep, src.pitch);
            else fade(r.dst, r.count, src.bits, r.x, r.y, r.xStep, r.yStep, src.pitch, op);
        });
    return drawn > 0;
}
