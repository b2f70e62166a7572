// Whatever the arguments, the blend dispatch, the layer blit and the blur stay inside both
// surfaces: surfaces sit in buffers with guard columns and rows that must keep their words, and
// checking kernels verify every row they are handed.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "bg_fixture.h"
#include "pixel/blend_dispatch.h"
#include "pixel/box_blur.h"
#include "pixel/kernel_table.h"
#include "render/bg.h"

namespace {

using kest_bg_test::MakeBg;

// Random pixels have bit 7 cleared and this word has it set (low byte 0xEF), so a pixel copied
// into a guard by mistake can never look like an intact guard.
constexpr uint32_t kGuard = 0xDEADBEEF;

// A surface with two guard columns after every row and a guard row above and below.
struct Guarded {
    int32_t w, h, stride;
    std::vector<uint32_t> buf;
    Guarded(int32_t width, int32_t height, std::mt19937& rng)
        : w(width), h(height), stride(width + 2), buf(size_t((height + 2) * (width + 2)), kGuard)
    {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) buf[size_t((y + 1) * stride + x)] = rng() & 0xFFFFFF7F;
    }
    // Starts one row into the buffer, past the upper guard row. The pitch is in bytes: a width of
    // 3 has a stride of 5 words, so 20 bytes.
    KestBlendSurface View() { return KestBlendSurface{buf.data() + stride, stride * 4, w, h}; }
    bool GuardsIntact() const
    {
        for (int32_t y = 0; y < h + 2; ++y)
            for (int32_t x = 0; x < stride; ++x) {
                const bool pixel = y >= 1 && y <= h && x < w;
                if (!pixel && buf[size_t(y * stride + x)] != kGuard) return false;
            }
        return true;
    }
    // True when [p, p + count) lies in one row of the surface.
    bool Holds(const uint32_t* p, int64_t count) const
    {
        // The index counts words from pixel (0, 0). With w = 3 and stride 5, index 6 is column 1:
        // two words end at 3 and fit, three end at 4 and reach the guard. Negative indexes must be
        // turned away before the modulo, since -1 % 5 + 1 is 0 and would pass. An empty run fails
        // too, so a kernel must not be called for zero pixels.
        const int64_t at = p - (buf.data() + stride);
        if (at < 0 || at >= int64_t(h) * stride || count < 1) return false;
        return at % stride + count <= w;
    }
    bool InBuffer(const uint32_t* p) const { return p >= buf.data() && p < buf.data() + buf.size(); }
};

// The kernel signatures carry no context pointer, so the checking kernels find the surfaces here.
// They only ever clear g_ok; the test sets it again for each iteration.
Guarded* g_dst = nullptr;
Guarded* g_src = nullptr;
bool g_ok = true;

// A source row handed to an unscaled kernel is the source itself or a copy outside both buffers.
void CheckRow(uint32_t* d, const uint32_t* s, int32_t n)
{
    if (!g_dst->Holds(d, n)) g_ok = false;
    // InBuffer counts the guards as well, so a source pointer into a guard is caught here and not
    // taken for an outside copy.
    if (g_src->InBuffer(s) || g_dst->InBuffer(s)) {
        if (!g_src->Holds(s, n) && !g_dst->Holds(s, n)) g_ok = false;
    }
}
void CheckBlend(uint32_t* d, const uint32_t* s, int32_t n) { CheckRow(d, s, n); }
void CheckBlendOp(uint32_t* d, const uint32_t* s, int32_t n, uint32_t) { CheckRow(d, s, n); }
void CheckNearest(uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t step)
{
    if (!g_dst->Holds(d, n)) g_ok = false;
    // Positions are 16.16 fixed point: x = 0x18000 with step 0x8000 reads texels 1 and 2. The sum
    // is kept in 64 bits so that large steps cannot overflow it.
    for (int64_t i = 0, p = x; i < n; ++i, p += step)
        if (!g_src->Holds(s + (p >> 16), 1)) g_ok = false;
}
void CheckNearestOp(uint32_t* d, int32_t n, const uint32_t* s, int32_t x, int32_t step, uint32_t)
{
    CheckNearest(d, n, s, x, step);
}
void CheckBilinear(uint32_t* d, int32_t n, const uint32_t* u, const uint32_t* l, uint32_t, int32_t x, int32_t step)
{
    if (!g_dst->Holds(d, n)) g_ok = false;
    // Two neighbouring texels are needed from each row, so the last column is not a valid position
    // and a source one pixel wide cannot pass at all.
    for (int64_t i = 0, p = x; i < n; ++i, p += step)
        if (!g_src->Holds(u + (p >> 16), 2) || !g_src->Holds(l + (p >> 16), 2)) g_ok = false;
}
void CheckBilinearOp(uint32_t* d, int32_t n, const uint32_t* u, const uint32_t* l, uint32_t w, int32_t x,
                     int32_t step, uint32_t)
{
    CheckBilinear(d, n, u, l, w, x, step);
}

template <class Fn>
void Install(Fn& fn)
{
    // The slot's function type picks the branch; if constexpr discards the others, whose
    // assignments would not compile. A slot of another type matches nothing and keeps its kernel.
    if constexpr (std::is_same_v<Fn, KestBlendRowFn>) fn = &CheckBlend;
    else if constexpr (std::is_same_v<Fn, KestBlendRowOpacityFn>) fn = &CheckBlendOp;
    else if constexpr (std::is_same_v<Fn, KestNearestRowFn>) fn = &CheckNearest;
    else if constexpr (std::is_same_v<Fn, KestNearestRowOpacityFn>) fn = &CheckNearestOp;
    else if constexpr (std::is_same_v<Fn, KestBilinearRowFn>) fn = &CheckBilinear;
    else if constexpr (std::is_same_v<Fn, KestBilinearRowOpacityFn>) fn = &CheckBilinearOp;
}

TEST(DispatchBounds, RandomArgumentsStayInsideBothSurfaces)
{
    auto keep = MakeBg(1, 1, false);  // the kernel set-up
    const KestPixelKernelTable saved = KestPixelKernels;
    // The fixed seed lets the same build repeat a failing iteration by its number.
    std::mt19937 rng(4521);
    const int64_t wild[] = {INT32_MIN, INT32_MIN + 1, -(int64_t(1) << 30), -70000, -40000, 40000, 70000,
                            int64_t(1) << 30, INT32_MAX - 1, INT32_MAX};
    // One value in six is extreme, the rest lie in -12..18 around surfaces of 1..9 pixels. Edges
    // are drawn independently, so rectangles may be inverted, empty or outside, and a width such
    // as INT32_MAX - INT32_MIN needs more than 32 bits.
    auto coord = [&]() -> int32_t {
        if (rng() % 6 == 0) return int32_t(wild[rng() % 10]);
        return int32_t(rng() % 31) - 12;
    };
    for (int iter = 0; iter < 6000; ++iter) {
        // The checking kernels write nothing and only test the ranges they are handed; the real
        // ones do write, and a stray write then shows in the guards.
        const bool checking = iter % 2 == 0;  // checking kernels, or the real ones
        if (checking) {
#define KEST_KERNEL_SLOT(name, Fn) Install(KestPixelKernels.name.fn);
#include "pixel/kernel_slots.def"
#undef KEST_KERNEL_SLOT
        } else {
            KestPixelKernels = saved;
        }
        Guarded dst(1 + int32_t(rng() % 9), 1 + int32_t(rng() % 9), rng);
        Guarded src(1 + int32_t(rng() % 9), 1 + int32_t(rng() % 9), rng);
        const bool same = rng() % 5 == 0;  // the source is the destination's pixels
        Guarded& from = same ? dst : src;
        g_dst = &dst, g_src = &from, g_ok = true;
        const KestRect64 clip{coord(), coord(), coord(), coord()};
        const KestRect64 to{coord(), coord(), coord(), coord()};
        const KestRect64 sr{coord(), coord(), coord(), coord()};
        // The mode is 0..33 and KestBlendRectWide gets it whole; the stretch reduces it to 0..15
        // and the gather maps it to 16..31.
        const uint32_t mode = rng() % 34, opacity = rng() % 3 == 0 ? 255 : rng() % 256;
        const bool alpha = rng() % 2;
        switch (rng() % 5) {
        case 0:
            KestCopyRect(dst.View(), int32_t(to.left), int32_t(to.top), from.View(), int32_t(sr.left), int32_t(sr.top),
                         int32_t(sr.right), int32_t(sr.bottom), int32_t(rng() % 5));
            break;
        case 1: KestBlendRectWide(dst.View(), to.left, to.top, from.View(), sr, mode, opacity, alpha); break;
        case 2: KestStretchBlendRectWide(dst.View(), clip, to, from.View(), sr, mode % 16, opacity, alpha, rng() % 32); break;
        case 3: KestGatherBlendRect(dst.View(), clip, to, from.View(), sr, 16 + mode % 16, opacity, alpha); break;
        case 4:
            KestBoxBlurRect(dst.View(), clip, KestBlurBox{coord(), coord(), coord(), coord()}, alpha);
            break;
        }
        ASSERT_TRUE(g_ok) << "iteration " << iter;
        ASSERT_TRUE(dst.GuardsIntact()) << "iteration " << iter;
        ASSERT_TRUE(src.GuardsIntact()) << "iteration " << iter;
    }
    KestPixelKernels = saved;
}

// The same through the surfaces (with the sanitizers this also watches reads).
TEST(DispatchBounds, LayerBlitAndBlurOnSurfaces)
{
    std::mt19937 rng(77);
    const int32_t wild[] = {INT32_MIN, -(1 << 30), -40000, 40000, 1 << 30, INT32_MAX};
    auto coord = [&]() -> int32_t { return rng() % 5 == 0 ? wild[rng() % 6] : int32_t(rng() % 25) - 9; };
    auto make = [&]() {
        ref_ptr<IKBg> bg(new KestBg);
        bg->Create(1 + int32_t(rng() % 8), 1 + int32_t(rng() % 8), rng() % 2, false);
        return bg;
    };
    for (int iter = 0; iter < 1500; ++iter) {
        auto dst = make();
        auto src = make();
        const RECT sr{coord(), coord(), coord(), coord()}, clip{coord(), coord(), coord(), coord()};
        const SIZE size{coord(), coord()};
        // The low three bits decide which optional arguments are null: 5 passes sr and clip but no
        // size.
        const int32_t pick = int32_t(rng() % 8);
        dst->Blt(rng() % 4 == 0 ? dst.get() : src.get(), coord(), coord(), int32_t(rng()), pick & 1 ? &sr : nullptr,
                 pick & 2 ? &size : nullptr, pick & 4 ? &clip : nullptr, KEST_BLT_LAYER);
        // Blur has to return S_OK even when the box or the clip is empty, inverted or outside the
        // surface.
        EXPECT_EQ(dst->Blur(coord(), coord(), coord(), coord(), rng() % 2 ? &clip : nullptr), S_OK);
    }
}

}  // namespace
