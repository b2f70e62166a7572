// Blt type 14 (the layer blend, mode 21) and Blur through the kernel dispatch.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "bg_fixture.h"
#include "pixel/box_blur.h"
#include "pixel/kernel_table.h"
#include "render/bg.h"
#include "render/bg_layer.h"

namespace {

using kest_bg_test::MakeBg;

void Randomise(IKBg* bg, uint32_t seed)
{
    std::mt19937 rng(seed);
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    for (int32_t i = 0; i < w * h; ++i) bg->GetBits()[i] = rng();
}

std::vector<uint32_t> PixelsOf(IKBg* bg)
{
    int32_t w = 0, h = 0;
    bg->QuerySize(&w, &h);
    return std::vector<uint32_t>(bg->GetBits(), bg->GetBits() + w * h);
}

// The installed mode-21 kernel of a case applied to one pixel pair.
uint32_t Overlay(uint32_t d, uint32_t s, uint32_t opacity, bool dstAlpha)
{
    const auto& k = KestPixelKernels;
    if (opacity == 255) (dstAlpha ? k.layer21Alpha.fn : k.layer21Full.fn)(&d, &s, 1);
    else (dstAlpha ? k.layer21AlphaFade.fn : k.layer21Fade.fn)(&d, &s, 1, opacity);
    return d;
}

// Equal sizes blend the source rect with mode 21 at (x, y); a given size that differs blends
// the nearest samples with the same kernel.
TEST(BltLayer, BlendsWithModeTwentyOneAtThePosition)
{
    struct Case {
        const char* name;
        int32_t dw, dh, sw, sh, x, y;
        bool sized;
        SIZE size;
        bool dstAlpha;
        uint32_t opacity;
    };
    const Case cases[] = {
        {"own size", 4, 3, 4, 3, 1, 1, false, {}, false, 255},
        {"own size, alpha fade", 4, 3, 4, 3, -1, 1, false, {}, true, 100},
        {"given size", 7, 6, 3, 2, 2, 3, true, {3, 2}, false, 200},
        {"stretched twice", 9, 5, 2, 2, 1, 1, true, {4, 4}, true, 255},
        {"mirrored", 6, 2, 3, 1, 0, 0, true, {-6, 1}, false, 255},
    };
    for (const Case& c : cases) {
        auto dst = MakeBg(c.dw, c.dh, c.dstAlpha);
        auto src = MakeBg(c.sw, c.sh, true);
        Randomise(dst.get(), 1);
        Randomise(src.get(), 2);
        const auto before = PixelsOf(dst.get());
        EXPECT_EQ(dst->Blt(src.get(), c.x, c.y, int32_t(c.opacity), nullptr, c.sized ? &c.size : nullptr, nullptr,
                           KEST_BLT_LAYER),
                  S_OK);
        const int32_t w = c.sized ? c.size.cx : c.dw, h = c.sized ? c.size.cy : c.dh;
        const int32_t left = w < 0 ? c.x + w : c.x;
        for (int32_t y = 0; y < c.dh; ++y)
            for (int32_t x = 0; x < c.dw; ++x) {
                const uint32_t d = before[size_t(y * c.dw + x)];
                uint32_t want = d;
                const int32_t i = x - left, j = y - c.y;
                if (i >= 0 && i < std::abs(w) && j >= 0 && j < h) {
                    int32_t sx = int32_t(int64_t(i) * c.sw / std::abs(w)), sy = int32_t(int64_t(j) * c.sh / h);
                    if (w < 0) sx = c.sw - 1 - sx;
                    if (!c.sized || (w == c.sw && h == c.sh)) sx = i, sy = j;
                    if (sx < c.sw && sy < c.sh) want = Overlay(d, src->GetBits()[sy * c.sw + sx], c.opacity, c.dstAlpha);
                }
                ASSERT_EQ(dst->GetBits()[y * c.dw + x], want) << c.name << " at " << x << "," << y;
            }
    }
}

// The stand tint: a uniform colour picture of the base size over a smaller face picture blends
// exactly as the unscaled colour does, and keeps the face's alpha.
TEST(BltLayer, UniformColourOverASmallerPictureBlendsAsUnscaled)
{
    auto colour = MakeBg(400, 600, true, 0xFF8040C0);
    for (uint32_t opacity : {255u, 160u}) {
        auto face = MakeBg(100, 80, true);
        Randomise(face.get(), 7);
        const auto before = PixelsOf(face.get());
        face->Blt(colour.get(), 0, 0, int32_t(opacity), nullptr, nullptr, nullptr, KEST_BLT_LAYER);
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_EQ(face->GetBits()[i], Overlay(before[i], 0xFF8040C0, opacity, true)) << i;
            ASSERT_EQ(face->GetBits()[i] >> 24, before[i] >> 24);
        }
    }
}

TEST(BltLayer, OpacityWithoutLowByteChangesNothing)
{
    for (int32_t opacity : {0, 256, 512}) {
        auto dst = MakeBg(5, 5, false);
        auto src = MakeBg(5, 5, true, 0xFFFFFFFF);
        Randomise(dst.get(), 3);
        const auto before = PixelsOf(dst.get());
        EXPECT_EQ(dst->Blt(src.get(), 0, 0, opacity, nullptr, nullptr, nullptr, KEST_BLT_LAYER), S_OK);
        EXPECT_EQ(PixelsOf(dst.get()), before);
    }
}

// Blur(l, t, r, b) reaches l pixels left, t rows up, r right and b down; the alpha flag picks the
// alpha pass.
TEST(BgBlur, ReachesAndPass)
{
    struct Case {
        int32_t l, t, r, b;
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        {0, 0, 0, 1, {15, 26, 31}},
        {0, 1, 0, 0, {10, 15, 26}},
        {0, 0, 0, 0, {10, 20, 31}},
    };
    for (const Case& c : cases) {
        auto bg = MakeBg(1, 3, false);
        bg->GetBits()[0] = 10, bg->GetBits()[1] = 20, bg->GetBits()[2] = 31;
        EXPECT_EQ(bg->Blur(c.l, c.t, c.r, c.b, nullptr), S_OK);
        EXPECT_EQ(PixelsOf(bg.get()), c.out);
    }
    // Alpha surface: a transparent neighbour gives no colour.
    auto bg = MakeBg(2, 1, true);
    bg->GetBits()[0] = 0x00FFFFFF, bg->GetBits()[1] = 0xFFFF0000;
    const RECT second{1, 0, 2, 1};
    EXPECT_EQ(bg->Blur(1, 0, 0, 0, &second), S_OK);
    EXPECT_EQ(bg->GetBits()[0], 0x00FFFFFFu);
    EXPECT_EQ(bg->GetBits()[1], 0x80FF0000u);
    // A surface without pixels does nothing.
    ref_ptr<IKBg> empty(new KestBg);
    EXPECT_EQ(empty->Blur(1, 1, 1, 1, nullptr), S_OK);
}

}  // namespace
