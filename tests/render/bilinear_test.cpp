// Blt type 2 onto a destination without alpha: the bilinear walk, its clipping, the 1:1
// fall-back, mirrored axes and the pixel values of the four loops.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "bg_fixture.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "render/lane_ops.h"

namespace {

using kest_bg_test::MakeBg;
using kest_bg_test::Pixels;
using kest_bg_test::RandomBg;

constexpr uint32_t kSentinel = 0x5A123456;

ref_ptr<IKBg> Row(std::initializer_list<uint32_t> pixels, bool alpha)
{
    auto bg = MakeBg(int32_t(pixels.size()), 1, alpha);
    int32_t x = 0;
    for (uint32_t p : pixels) bg->GetBits()[x++] = p;
    return bg;
}

// A 1-row stretch of src (rect and size as given) onto a fresh row of `width` pixels.
std::vector<uint32_t> StretchRow(IKBg* src, const RECT* srcRect, int32_t dw, int32_t width, uint32_t opacity,
                                 const RECT* clip = nullptr, uint32_t fill = 0)
{
    auto dst = MakeBg(width, 1, false, fill);
    const SIZE size{dw, 1};
    EXPECT_EQ(dst->Blt(src, 0, 0, int32_t(opacity), srcRect, &size, clip, KEST_BLT_BILINEAR), S_OK);
    return Pixels(dst.get());
}

TEST(Bilinear, TwoPixelsStretchedToFour)
{
    auto src = Row({0x00000000, 0x00FFFFFF}, false);
    EXPECT_EQ(StretchRow(src.get(), nullptr, 4, 4, 255),
              (std::vector<uint32_t>{0x007E7E7E, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF}));
}

// Pixel k of a 2 -> 4 stretch samples 0.5, 1.0, 1.5, 2.0: a ramp of 64 per column shows the
// position as value / 64 (the last sample reads column 2, outside the rect but inside the
// surface; a 2-pixel surface clamps it to column 1).
TEST(Bilinear, SamplePositionsAndLeftClip)
{
    auto ramp = Row({0, 64, 128}, false);
    const RECT two{0, 0, 2, 1};
    EXPECT_EQ(StretchRow(ramp.get(), &two, 4, 4, 255), (std::vector<uint32_t>{32, 64, 96, 128}));
    auto narrow = Row({0, 64}, false);
    EXPECT_EQ(StretchRow(narrow.get(), nullptr, 4, 4, 255), (std::vector<uint32_t>{32, 64, 64, 64}));

    // A left clip of k pixels continues the unclipped positions, for various ratios.
    for (int32_t sw : {2, 3, 7, 13})
        for (int32_t dw : {4, 5, 9, 31, 2, 1}) {
            if (sw == dw) continue;
            auto src = RandomBg(sw, 1, false, uint32_t(sw * 100 + dw));
            const auto full = StretchRow(src.get(), nullptr, dw, dw, 255, nullptr, kSentinel);
            for (int32_t k = 1; k < dw; ++k) {
                const RECT clip{k, 0, dw, 1};
                const auto cut = StretchRow(src.get(), nullptr, dw, dw, 255, &clip, kSentinel);
                for (int32_t x = 0; x < dw; ++x)
                    ASSERT_EQ(cut[size_t(x)], x < k ? kSentinel : full[size_t(x)]) << sw << "->" << dw << " k " << k;
            }
        }
}

TEST(Bilinear, TopClipContinuesTheRows)
{
    auto src = RandomBg(5, 3, false, 7);
    auto full = MakeBg(8, 11, false, kSentinel);
    const SIZE size{8, 11};
    full->Blt(src.get(), 0, 0, 255, nullptr, &size, nullptr, KEST_BLT_BILINEAR);
    for (int32_t k = 1; k < 11; ++k) {
        auto cut = MakeBg(8, 11, false, kSentinel);
        const RECT clip{0, k, 8, 11};
        cut->Blt(src.get(), 0, 0, 255, nullptr, &size, &clip, KEST_BLT_BILINEAR);
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 8; ++x)
                ASSERT_EQ(cut->GetRowTable()[y][x], y < k ? kSentinel : full->GetRowTable()[y][x]) << k;
    }
}

// Hand-checked pixels of the four loops on a 2 x 1 source stretched to 4 x 1 over black.
TEST(Bilinear, PixelValuesOfTheFourLoops)
{
    struct Case {
        uint32_t left, right;
        bool alpha;
        uint32_t opacity;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        // Opaque, 128: the mix 126 / 255, then the destination moved half way: 2 * floor(126 / 4).
        {0x00000000, 0x00FFFFFF, false, 128, {0x003E3E3E, 0x007E7E7E, 0x007E7E7E, 0x007E7E7E}},
        // Alpha, 255: samples lerped over black by their alpha (red 126 alpha 64; blue 254
        // alpha 254), then interpolated with M = 256 * 63; alpha cleared.
        {0x80FF0000, 0xFF0000FF, true, 255, {0x003E007C, 0x000000FE, 0x000000FE, 0x000000FE}},
        // Alpha, 128: samples blended by floor(128 * alpha / 255) (red 64; blue 128).
        {0x80FF0000, 0xFF0000FF, true, 128, {0x0020003E, 0x00000080, 0x00000080, 0x00000080}},
    };
    for (const Case& c : cases) {
        auto src = Row({c.left, c.right}, c.alpha);
        EXPECT_EQ(StretchRow(src.get(), nullptr, 4, 4, c.opacity), c.expected) << c.alpha << " " << c.opacity;
    }
}

TEST(Bilinear, AlphaSourceLeavesAlphaZero)
{
    auto src = RandomBg(7, 5, true, 3);
    for (uint32_t opacity : {255u, 128u, 1u}) {
        auto dst = MakeBg(13, 9, false, 0xFF808080);
        const SIZE size{13, 9};
        dst->Blt(src.get(), 0, 0, int32_t(opacity), nullptr, &size, nullptr, KEST_BLT_BILINEAR);
        for (uint32_t p : Pixels(dst.get())) ASSERT_EQ(p >> 24, 0u) << opacity;
    }
}

// A stretch to the source rect's own size is exactly type 0, clipping rules included.
TEST(Bilinear, SameSizeIsTypeZero)
{
    struct Case {
        int32_t x, y;
        RECT srcRect;
        RECT clip;
    };
    const Case cases[] = {
        {0, 0, {0, 0, 6, 5}, {0, 0, 10, 8}},     {-3, 2, {0, 0, 6, 5}, {0, 0, 10, 8}},
        {7, 6, {1, 1, 5, 4}, {0, 0, 10, 8}},     {2, 1, {2, 0, 6, 5}, {3, 2, 9, 5}},
        {-1, -1, {-2, -2, 4, 4}, {0, 0, 10, 8}}, {4, 3, {3, 3, 9, 9}, {-5, -5, 20, 20}},
    };
    for (bool alpha : {false, true})
        for (uint32_t opacity : {255u, 100u})
            for (const Case& c : cases) {
                auto src = RandomBg(6, 5, alpha, 11);
                auto a = RandomBg(10, 8, false, 12);
                auto b = RandomBg(10, 8, false, 12);
                const SIZE size{c.srcRect.right - c.srcRect.left, c.srcRect.bottom - c.srcRect.top};
                a->Blt(src.get(), c.x, c.y, int32_t(opacity), &c.srcRect, &size, &c.clip, KEST_BLT_BILINEAR);
                b->Blt(src.get(), c.x, c.y, int32_t(opacity), &c.srcRect, nullptr, &c.clip, KEST_BLT_NORMAL);
                EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << c.x << "," << c.y << " " << alpha << " " << opacity;
            }
}

TEST(Bilinear, ClipLargerThanTheDestinationIsCut)
{
    auto src = RandomBg(9, 4, false, 5);
    auto a = MakeBg(12, 10, false, kSentinel);
    auto b = MakeBg(12, 10, false, kSentinel);
    const SIZE size{30, 25};
    const RECT huge{-100, -100, 1000, 1000};
    a->Blt(src.get(), -4, -3, 255, nullptr, &size, &huge, KEST_BLT_BILINEAR);
    b->Blt(src.get(), -4, -3, 255, nullptr, &size, nullptr, KEST_BLT_BILINEAR);
    EXPECT_EQ(Pixels(a.get()), Pixels(b.get()));
}

TEST(Bilinear, EmptyExtentsDrawNothing)
{
    auto src = RandomBg(8, 8, false, 9);
    struct Case {
        SIZE size;
        RECT srcRect;
    };
    const Case cases[] = {
        {{0, 10}, {0, 0, 8, 8}}, {{10, 0}, {0, 0, 8, 8}}, {{10, 10}, {3, 0, 3, 8}},
        {{10, 10}, {0, 5, 8, 5}}, {{10, 10}, {-9, -9, -1, -1}},  // nothing of the rect on the surface
        {{10, 10}, {8, 8, 20, 20}},
    };
    for (const Case& c : cases) {
        auto dst = MakeBg(16, 16, false, kSentinel);
        EXPECT_EQ(dst->Blt(src.get(), 2, 2, 255, &c.srcRect, &c.size, nullptr, KEST_BLT_BILINEAR), S_OK);
        for (uint32_t p : Pixels(dst.get())) ASSERT_EQ(p, kSentinel) << c.size.cx << "x" << c.size.cy;
    }
}

TEST(Bilinear, WithoutSizeStretchesOverTheDestination)
{
    auto src = MakeBg(100, 50, false, 0x00FFFFFF);
    auto dst = MakeBg(200, 100, false, kSentinel);
    dst->Blt(src.get(), 10, 20, 255, nullptr, nullptr, nullptr, KEST_BLT_BILINEAR);
    for (int32_t y = 0; y < 100; ++y)
        for (int32_t x = 0; x < 200; ++x) {
            const bool inside = x >= 10 && y >= 20;
            ASSERT_EQ(dst->GetRowTable()[y][x], inside ? 0x00FFFFFFu : kSentinel) << x << "," << y;
        }
}

// A source rect beyond the source surface is cut to it before the steps are taken.
TEST(Bilinear, SourceRectBeyondTheSurface)
{
    auto src = RandomBg(6, 4, false, 21);
    const SIZE size{17, 13};
    const RECT cut{0, 1, 6, 4};
    for (const RECT& beyond : {RECT{-5, 1, 6, 4}, RECT{0, 1, 40, 9}, RECT{-100000, 1, 100000, 4}}) {
        auto a = MakeBg(20, 16, false, kSentinel);
        auto b = MakeBg(20, 16, false, kSentinel);
        a->Blt(src.get(), 1, 2, 255, &beyond, &size, nullptr, KEST_BLT_BILINEAR);
        b->Blt(src.get(), 1, 2, 255, &cut, &size, nullptr, KEST_BLT_BILINEAR);
        EXPECT_EQ(Pixels(a.get()), Pixels(b.get())) << beyond.left << ".." << beyond.right;
    }
    // Positions from source coordinate 32768 on do not fit 16.16: nothing is drawn.
    auto wide = MakeBg(33000, 1, false, 0x00FFFFFF);
    auto dst = MakeBg(8, 1, false, kSentinel);
    const RECT far{32760, 0, 32770, 1};
    const SIZE eight{8, 1};
    dst->Blt(wide.get(), 0, 0, 255, &far, &eight, nullptr, KEST_BLT_BILINEAR);
    for (uint32_t p : Pixels(dst.get())) EXPECT_EQ(p, kSentinel);
    const RECT near{32758, 0, 32768, 1};
    dst->Blt(wide.get(), 0, 0, 255, &near, &eight, nullptr, KEST_BLT_BILINEAR);
    for (uint32_t p : Pixels(dst.get())) EXPECT_EQ(p, 0x00FFFFFFu);
}

// Extreme positions and sizes stay inside both surfaces (checked by the sanitizer build).
TEST(Bilinear, ExtremeArgumentsStayInside)
{
    auto src = RandomBg(5, 5, true, 2);
    auto dst = MakeBg(16, 16, false, kSentinel);
    const struct {
        int32_t x, y;
        SIZE size;
    } cases[] = {
        {INT32_MIN, INT32_MIN, {INT32_MAX, INT32_MAX}}, {INT32_MAX, 0, {INT32_MIN, 16}},
        {-1000000, -3, {1000016, 30}},                  {8, 8, {INT32_MAX, INT32_MAX}},
        {15, 15, {-INT32_MAX, -7}},
    };
    for (const auto& c : cases)
        for (uint32_t op : {255u, 77u})
            EXPECT_EQ(dst->Blt(src.get(), c.x, c.y, int32_t(op), nullptr, &c.size, nullptr, KEST_BLT_BILINEAR), S_OK);
}

// A mirrored axis (one negative extent) draws the unmirrored stretch reflected within the
// destination rect; a clip applies in destination coordinates.
TEST(Bilinear, MirroredAxisIsTheReflectedStretch)
{
    auto src = RandomBg(7, 5, false, 31);
    const int32_t x = 3, y = 2, dw = 11, dh = 9;
    struct Case {
        bool mx, my, bySource;
    };
    const Case cases[] = {{true, false, false}, {false, true, false}, {true, true, false},
                          {true, false, true},  {false, true, true},  {true, true, true}};
    for (const RECT& clip : {RECT{0, 0, 20, 16}, RECT{5, 4, 12, 9}, RECT{0, 0, 6, 3}})
        for (const Case& c : cases) {
            auto plain = MakeBg(20, 16, false, kSentinel);
            const SIZE size{dw, dh};
            plain->Blt(src.get(), x, y, 255, nullptr, &size, nullptr, KEST_BLT_BILINEAR);

            auto mirrored = MakeBg(20, 16, false, kSentinel);
            if (c.bySource) {
                const RECT flipped{c.mx ? 7 : 0, c.my ? 5 : 0, c.mx ? 0 : 7, c.my ? 0 : 5};
                mirrored->Blt(src.get(), x, y, 255, &flipped, &size, &clip, KEST_BLT_BILINEAR);
            } else {
                const SIZE flipped{c.mx ? -dw : dw, c.my ? -dh : dh};
                mirrored->Blt(src.get(), c.mx ? x + dw : x, c.my ? y + dh : y, 255, nullptr, &flipped, &clip,
                              KEST_BLT_BILINEAR);
            }
            for (int32_t py = 0; py < 16; ++py)
                for (int32_t px = 0; px < 20; ++px) {
                    const int32_t rx = c.mx ? 2 * x + dw - 1 - px : px;
                    const int32_t ry = c.my ? 2 * y + dh - 1 - py : py;
                    const bool inRect = px >= x && px < x + dw && py >= y && py < y + dh;
                    const bool inClip = px >= clip.left && px < clip.right && py >= clip.top && py < clip.bottom;
                    const uint32_t want = inRect && inClip ? plain->GetRowTable()[ry][rx] : kSentinel;
                    ASSERT_EQ(mirrored->GetRowTable()[py][px], want)
                        << c.mx << c.my << c.bySource << " clip " << clip.left << " at " << px << "," << py;
                }
        }
}

// The lane arithmetic behind the loops and the quad walk.
TEST(Bilinear, LaneArithmetic)
{
    uint32_t d = 0;
    KestLerpPixelAlpha(d, 0xFFFFFFFF);
    EXPECT_EQ(d, 0xFEFEFEFEu);  // alpha 255 and a difference of 255 add 254
    d = 0x12345678;
    KestLerpPixelAlpha(d, 0x00FFFFFF);
    EXPECT_EQ(d, 0x12345678u);  // alpha 0 leaves every byte
    d = 0xFF000000;
    KestLerpPixelAlpha(d, 0x80000000);
    EXPECT_EQ(d, 0xBF000000u);  // 255 + 2 * floor((128 - 255) * 128 / 512)
    // M = 256 * floor(255 * w / 512): w 255 moves 2 * floor(255 * 127 / 256) = 252 of 255.
    EXPECT_EQ(KestLerpPixels(0xFF000000, 0x00FFFFFF, 255), 0x00FCFCFCu);
    EXPECT_EQ(KestLerpPixels(0x00FFFFFF, 0x00000000, 1), 0x00FFFFFFu);
}

// The packed forms of the alpha lerp and the four bilinear operations give the plain forms' pixels, weights and opacities
// over their whole range, with random and extreme bytes.
TEST(Bilinear, PackedFormsGiveThePlainPixels)
{
    namespace plain = kest_lane_plain;
    KestBuildBlendTables();
    std::mt19937 rng(17);
    const uint32_t extremes[] = {0x00000000, 0xFFFFFFFF, 0xFF000000, 0x00FFFFFF, 0x01FE01FE, 0x80808080};
    auto pick = [&]() { return rng() % 4 == 0 ? extremes[rng() % 6] : uint32_t(rng()); };
    for (uint32_t wx = 0; wx < 256; ++wx)
        for (int32_t i = 0; i < 200; ++i) {
            const uint32_t d0 = pick(), wy = uint32_t(rng() & 0xFF), op = uint32_t(1 + rng() % 254);
            const KestBilinearSamples s{pick(), pick(), pick(), pick()};
            const uint32_t upper[2] = {s.s00, s.s01}, lower[2] = {s.s10, s.s11};
            auto run = [d0](auto form) {
                uint32_t d = d0;
                form(d);
                return d;
            };
            const struct {
                const char* what;
                uint32_t packed, plain;
            } results[] = {
                {"lerp alpha", run([&](uint32_t& d) { KestLerpPixelAlpha(d, s.s01); }),
                 run([&](uint32_t& d) { plain::LerpPixelAlpha(d, s.s01); })},
                {"opaque", run([&](uint32_t& d) { KestBilinearPixel(d, upper, lower, wx, wy); }),
                 run([&](uint32_t& d) { plain::BilinearPixel(d, s, wx, wy); })},
                {"opaque fade", run([&](uint32_t& d) { KestBilinearPixelFade(d, upper, lower, wx, wy, op); }),
                 run([&](uint32_t& d) { plain::BilinearPixelFade(d, s, wx, wy, op); })},
                {"alpha", run([&](uint32_t& d) { KestBilinearPixelAlpha(d, upper, lower, wx, wy); }),
                 run([&](uint32_t& d) { plain::BilinearPixelAlpha(d, s, wx, wy); })},
                {"alpha fade", run([&](uint32_t& d) { KestBilinearPixelAlphaFade(d, upper, lower, wx, wy, op); }),
                 run([&](uint32_t& d) { plain::BilinearPixelAlphaFade(d, s, wx, wy, op); })},
            };
            for (const auto& r : results) ASSERT_EQ(r.packed, r.plain) << r.what;
        }
}

}  // namespace
