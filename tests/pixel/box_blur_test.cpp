// The box blur: its worked edge cases, the pass chosen by area, and every pass in every role
// against a brute-force average with that pass's rounding.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "pixel/box_blur.h"
#include "pixels_fixture.h"
#include "pixel/kernel_slot_fn.h"
#include "pixel/kernel_table.h"

namespace {

class BoxBlur : public ::testing::Test {
protected:
    static void SetUpTestSuite() { KestInstallPixelKernels(0); }
    void TearDown() override { KestInstallPixelKernels(0); }
};

using kest_pixel_test::Pixels;

TEST_F(BoxBlur, RefusedBoxesAndRegionsChangeNothing)
{
    struct Case {
        KestRect64 region;
        KestBlurBox box;
        bool result;
    };
    const Case cases[] = {
        {{0, 0, 4, 4}, {0, 0, 0, 0}, false},            // all-zero box
        {{4, 0, 9, 4}, {-1, -1, 1, 1}, false},          // region beside the surface
        {{0, 0, 4, 4}, {1, 0, 2, 0}, false},            // box right of the pixel
        {{0, 0, 4, 4}, {0, -3, 0, -1}, false},          // box above the pixel
        {{0, 0, 4, 4}, {-2048, -2048, 2048, 2048}, true},  // 2^24 pixels or more: refused for size
        {{0, 0, 4, 4}, {INT32_MIN, 0, INT32_MAX, 0}, true},
        {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, {0, INT32_MIN, 0, INT32_MAX}, true},
    };
    for (const Case& c : cases)
        for (bool alpha : {false, true}) {
            Pixels p(4, 4);
            std::mt19937 rng(3);
            for (auto& v : p.px) v = rng();
            const auto before = p.px;
            EXPECT_EQ(KestBoxBlurRect(p.View(), c.region, c.box, alpha), c.result);
            EXPECT_EQ(p.px, before);
        }
}

TEST_F(BoxBlur, WorkedValues)
{
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<uint32_t> in;
        KestBlurBox box;
        bool alpha;
        std::vector<uint32_t> out;
    };
    const Case cases[] = {
        // Each pixel with the one below; the bottom row's window holds only itself.
        {"box below", 1, 3, {10, 20, 31}, {0, 0, 0, 1}, false, {15, 26, 31}},
        // The truncated reciprocal of 3: (2 + 1) * 21845 stays below 65536.
        {"1 x 3 over 0, 0, 2", 3, 1, {0, 0, 2}, {-1, 0, 1, 0}, false, {0, 0, 1}},
        // At the left edge the window starts at column 0.
        {"left edge", 4, 1, {0, 100, 200, 40}, {-2, 0, 1, 0}, false, {50, 100, 85, 113}},
        // A transparent pixel gives no colour; a window without alpha gives colour 0.
        {"transparent beside red", 2, 1, {0x00FFFFFF, 0xFFFF0000}, {-1, 0, 0, 0}, true, {0x00000000, 0x80FF0000}},
        {"alpha sum 0", 2, 1, {0x00FFFFFF, 0x0080FF40}, {-1, 0, 0, 0}, true, {0x00000000, 0x00000000}},
    };
    for (const Case& c : cases) {
        Pixels p(c.w, c.h);
        p.px = c.in;
        EXPECT_TRUE(KestBoxBlurRect(p.View(), p.All(), c.box, c.alpha)) << c.name;
        EXPECT_EQ(p.px, c.out) << c.name;
    }
}

TEST_F(BoxBlur, UniformSurfacesKeepTheirValue)
{
    struct Case {
        KestBlurBox box;
        uint32_t value;
        bool alpha;
        uint32_t centre;  // the pixel whose window is the whole box
    };
    const Case cases[] = {
        {{-6, -6, 5, 5}, 0xFFFFFFFF, false, 0xFFFFFFFF},  // 144 pixels, 16-bit pass
        {{-6, -6, 5, 5}, 0xFFFFFFFF, true, 0xFFFFFFFF},
        {{-5, -10, 4, 9}, 0xFFFFFFFF, false, 0xFEFEFEFE},  // 200 pixels: 255 drops to 254
        {{-8, -8, 8, 8}, 0xFFFFFFFF, false, 0xFFFFFFFF},   // 289 pixels, 32-bit pass
        {{-8, -8, 8, 8}, 0x80402010, false, 0x80402010},
        {{-8, -8, 8, 8}, 0xFF402010, true, 0xFF402010},
    };
    for (const Case& c : cases) {
        Pixels p(30, 30, c.value);
        ASSERT_TRUE(KestBoxBlurRect(p.View(), p.All(), c.box, c.alpha));
        EXPECT_EQ(p.At(15, 15), c.centre);
        if (c.centre == c.value) {
            EXPECT_EQ(p.px, std::vector<uint32_t>(p.px.size(), c.value));
        }
    }
}

TEST_F(BoxBlur, AreaChoosesThePass)
{
    struct Case {
        KestBlurBox box;
        bool alpha;
        KestBlurPass pass;
    };
    const Case cases[] = {
        {{-7, -8, 7, 8}, false, KestBlurPass::Opaque16},  // 15 x 17 = 255
        {{-7, -7, 8, 8}, false, KestBlurPass::Opaque32},  // 16 x 16 = 256
        {{-7, -8, 7, 8}, true, KestBlurPass::Alpha16},
        {{8, 8, -7, -7}, true, KestBlurPass::Alpha32},    // ordered first
        {{-2047, -2047, 2048, 2048}, false, KestBlurPass::None},
    };
    for (const Case& c : cases) {
        Pixels p(4, 4);
        KestRect64 region = p.All();
        KestBlurBox box = c.box;
        EXPECT_EQ(KestBoxBlurChoosePass(p.View(), region, box, c.alpha), c.pass);
    }
}

// The MMX 32-bit slides multiply by floor(2^32 / n): one lower where S + n/2 is a multiple of
// a non-power-of-two n; windows below 3 pixels average exactly.
TEST_F(BoxBlur, ReciprocalSlideOfTheMmxRole)
{
    struct Case {
        uint32_t sum, n, plain, mmx;
    };
    const Case cases[] = {{5, 3, 2, 1}, {299, 3, 100, 99}, {4, 2, 2, 2}, {7, 1, 7, 7}, {7, 4, 2, 2}, {11, 4, 3, 3}};
    for (KestKernelSlotId id : {KestKernelSlotId::blurSlideOpaque32, KestKernelSlotId::blurSlideAlpha32})
        for (const Case& c : cases) {
            for (KestKernelRole role : {KestKernelRole::Plain, KestKernelRole::Mmx, KestKernelRole::MmxExt}) {
                auto slide = KestKernelCatalogFn<KestBlurSlide32Fn>(id, role);
                ASSERT_NE(slide, nullptr);
                uint32_t running[4] = {c.sum, c.sum, c.sum, 255 * c.n}, zero[4] = {};
                uint32_t out = 0;
                slide(&out, running, zero, zero, c.n, 1);
                const uint32_t want = role == KestKernelRole::Plain ? c.plain : c.mmx;
                const uint32_t colour = id == KestKernelSlotId::blurSlideOpaque32 ? want : std::min(255u, want);
                EXPECT_EQ(out & 0xFF, colour) << c.sum << "/" << c.n;
            }
        }
}

// Brute force: each pixel of the region from the unblurred picture, with the pass's rounding.
uint32_t Average(uint64_t s, uint32_t n, KestBlurPass pass, bool reciprocal)
{
    if (pass == KestBlurPass::Opaque16 || pass == KestBlurPass::Alpha16) return uint32_t((s + n / 2) * (65536 / n) >> 16);
    if (reciprocal && n >= 3) return uint32_t(((s + n / 2) * ((uint64_t(1) << 32) / n)) >> 32);
    return uint32_t((s + n / 2) / n);
}

std::vector<uint32_t> BruteForce(Pixels p, KestRect64 region, KestBlurBox box, bool alpha, bool mmx)
{
    KestBlurPass pass = KestBoxBlurChoosePass(p.View(), region, box, alpha);
    if (pass == KestBlurPass::None) return p.px;
    const bool wide = pass == KestBlurPass::Opaque32 || pass == KestBlurPass::Alpha32;
    std::vector<uint32_t> out = p.px;
    for (int64_t y = region.top; y < region.bottom; ++y)
        for (int64_t x = region.left; x < region.right; ++x) {
            uint64_t sum[4] = {};
            uint32_t n = 0;
            for (int64_t yy = std::max<int64_t>(0, y + box.top); yy <= std::min<int64_t>(p.h - 1, y + box.bottom); ++yy)
                for (int64_t xx = std::max<int64_t>(0, x + box.left); xx <= std::min<int64_t>(p.w - 1, x + box.right);
                     ++xx, ++n) {
                    const uint32_t v = p.At(int32_t(xx), int32_t(yy)), a = v >> 24;
                    const uint32_t weight = a >= 128 ? a + 1 : a;
                    for (int c = 0; c < 3; ++c) sum[c] += alpha ? ((v >> (8 * c)) & 0xFF) * weight / 256 : (v >> (8 * c)) & 0xFF;
                    sum[3] += a;
                }
            // The MMX slides serve the pixels whose window slides freely inside the surface.
            const bool slid = mmx && wide && x + box.left >= 0 && x + box.right + 1 < p.w && x < region.right - 1;
            uint32_t avg[4];
            for (int c = 0; c < 4; ++c) avg[c] = Average(sum[c], n, pass, slid);
            if (alpha)
                for (int c = 0; c < 3; ++c) avg[c] = avg[3] ? std::min(255u, avg[c] * 255 / avg[3]) : 0;
            out[size_t(y * p.w + x)] = avg[3] << 24 | avg[2] << 16 | avg[1] << 8 | avg[0];
        }
    return out;
}

TEST_F(BoxBlur, EveryPassInEveryRoleMatchesTheBruteForceAverage)
{
    std::mt19937 rng(22);
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    const uint32_t words[] = {0, KEST_CPU_MMX, KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE};
    for (uint32_t word : words) {
        KestInstallPixelKernels(word);
        for (int iter = 0; iter < 200; ++iter) {
            Pixels p(pick(1, 64), pick(1, 30));
            for (auto& v : p.px) {
                v = rng();
                if (pick(0, 3) == 0) v &= 0x00FFFFFF;
                if (pick(0, 3) == 0) v |= 0xFF000000;
            }
            const bool big = pick(0, 1);
            KestBlurBox box{-pick(0, big ? 12 : 5), -pick(0, big ? 12 : 5), pick(0, big ? 12 : 5),
                            pick(0, big ? 12 : 5)};
            if (pick(0, 5) == 0) std::swap(box.left, box.right), std::swap(box.top, box.bottom);
            const KestRect64 region{pick(-3, p.w), pick(-3, p.h), pick(0, p.w + 3), pick(0, p.h + 3)};
            const bool alpha = pick(0, 1);
            const auto want = BruteForce(p, region, box, alpha, word != 0);
            KestBoxBlurRect(p.View(), region, box, alpha);
            ASSERT_EQ(p.px, want) << "word " << word << " iteration " << iter << " box " << box.left << ","
                                  << box.top << "," << box.right << "," << box.bottom;
        }
    }
}

// A region of fewer rows than the ring holds: every row is written back at the end.
TEST_F(BoxBlur, RegionShorterThanTheRing)
{
    Pixels p(6, 12);
    for (int32_t i = 0; i < int32_t(p.px.size()); ++i) p.px[size_t(i)] = uint32_t(i * 37 % 256) * 0x01010101u;
    const KestRect64 region{1, 5, 5, 7};
    const KestBlurBox box{-1, -6, 1, 2};
    const auto want = BruteForce(p, region, box, false, false);
    ASSERT_TRUE(KestBoxBlurRect(p.View(), region, box, false));
    EXPECT_EQ(p.px, want);
}

}  // namespace
