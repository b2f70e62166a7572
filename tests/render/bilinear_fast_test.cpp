// Blt type 2 with the fast bilinear rows against the pixel loop alone: whole stretches of opaque
// and alpha sources, up and down, clipped, mirrored and faded, give the same destination.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixel/blit_rows.h"
#include "pixel/simd.h"
#include "render/bilinear_loops.h"
#include "render/blend_tables.h"

namespace {

// Each case is drawn twice from one pseudo-random source onto two equally seeded destinations,
// first with the Scalar rows installed and then with the level under test, and the two buffers
// must match exactly. Picture owns the pixels and lends them to the loops as typed views. The
// installed rows are state shared beyond this test, so each install must come directly before its
// draw, and the configured level is put back at the end.
struct Picture {
    int32_t w, h;
    std::vector<uint32_t> px;
    // Points into the buffer of px, so px must not be resized once the constructor has filled
    // this.
    std::vector<uint32_t*> rows;
    Picture(int32_t width, int32_t height, uint32_t seed) : w(width), h(height), px(size_t(width) * size_t(height))
    {
        // Unsigned wrap-around is intended; the top byte varies too, so an ARGB view sees many
        // different alphas.
        for (uint32_t& p : px) p = seed = seed * 214013u + 2531011u;
        for (int32_t y = 0; y < h; ++y) rows.push_back(px.data() + size_t(y) * size_t(w));
    }
    // The same memory serves as an opaque or an alpha source; w * 4 is the row pitch in bytes.
    template <class F>
    Surface<F> View() { return Surface<F>(px.data(), w, h, w * 4, rows.data()); }
};

TEST(BilinearFastRows, WholeStretchesMatchThePixelLoop)
{
    KestBuildBlendTables();  // the faded alpha samples blend through them
    struct Case {
        int32_t srcW, srcH;
        RECT srcRect;
        SIZE size;
        int32_t x, y;
        RECT clip;
        uint32_t opacity;
    };
    // A negative extent runs back from the given position: x 70 with width -61 covers columns 9 to
    // 69.
    const Case cases[] = {
        {40, 30, {0, 0, 40, 30}, {67, 45}, 0, 0, {0, 0, 80, 60}, 255},      // up
        {40, 30, {0, 0, 40, 30}, {17, 11}, 3, 2, {0, 0, 80, 60}, 255},      // down
        {40, 30, {0, 0, 40, 30}, {23, 17}, 1, 5, {0, 0, 80, 60}, 255},      // down by less than 2
        {64, 30, {0, 0, 64, 30}, {32, 15}, 0, 0, {0, 0, 80, 60}, 128},      // down by 2, faded
        {40, 30, {5, 3, 33, 29}, {71, 52}, -6, -4, {2, 1, 70, 50}, 128},    // clipped, faded
        {40, 30, {0, 0, 40, 30}, {-61, 40}, 70, 0, {0, 0, 80, 60}, 200},    // mirrored across
        {40, 30, {0, 0, 40, 30}, {59, -37}, 0, 50, {0, 0, 80, 60}, 255},    // mirrored down
        {2, 2, {0, 0, 2, 2}, {80, 60}, 0, 0, {0, 0, 80, 60}, 1},            // two columns only
        {40, 30, {39, 0, 40, 30}, {9, 60}, 0, 0, {0, 0, 80, 60}, 255},      // the last column: edges only
    };
    for (KestSimdLevel level : {KestSimdLevel::Sse2, KestSimdLevel::Avx2}) {
        // Relies on the enum being ordered by capability.
        if (level > KestSimdBest()) continue;
        for (const Case& c : cases) {
            Picture src(c.srcW, c.srcH, 46);
            for (bool alpha : {false, true}) {
                // Equal seeds make untouched pixels match as well, so a fast row that writes
                // outside the clip shows up as a difference.
                Picture ref(80, 60, 7), got(80, 60, 7);
                const auto draw = [&](Picture& dst) {
                    const auto d = dst.View<PixelXRGB>();
                    if (alpha && c.opacity == 255)
                        KestBltBilinearAlpha(d, src.View<PixelARGB>(), c.x, c.y, c.opacity, &c.srcRect, &c.size,
                                             &c.clip);
                    else if (alpha)
                        KestBltBilinearAlphaFade(d, src.View<PixelARGB>(), c.x, c.y, c.opacity, &c.srcRect, &c.size,
                                                 &c.clip);
                    else if (c.opacity == 255)
                        KestBltBilinearOpaque(d, src.View<PixelXRGB>(), c.x, c.y, c.opacity, &c.srcRect, &c.size,
                                              &c.clip);
                    else
                        KestBltBilinearOpaqueFade(d, src.View<PixelXRGB>(), c.x, c.y, c.opacity, &c.srcRect,
                                                  &c.size, &c.clip);
                };
                // The previous round left a fast level installed.
                KestInstallBlitRows(KestSimdLevel::Scalar);
                draw(ref);
                KestInstallBlitRows(level);
                draw(got);
                size_t at = 0;
                while (at < ref.px.size() && got.px[at] == ref.px[at]) ++at;
                // With rows of 80 pixels, index 165 is reported as (5,2).
                ASSERT_EQ(at, ref.px.size())
                    << "first difference at (" << at % 80 << "," << at / 80 << "): fast " << std::hex << got.px[at]
                    << ", reference " << ref.px[at] << std::dec << ", " << KestSimdLevelName(level)
                    << (alpha ? " alpha" : " opaque") << " size " << c.size.cx << "x" << c.size.cy << " opacity "
                    << c.opacity;
            }
        }
    }
    KestInstallBlitRows(KestSimdSetting());
}

}  // namespace
