// The gradient blends: the worked cases, and each kernel against a plain reference on random
// pictures, masks and colours.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixel/gradient.h"

namespace {

// Selects the kernel and with it the source of coverage: a mask byte for A8, the alpha of a source
// pixel for A32, a constant 255 for Fill.
enum class Kind { A8, A32, Fill };

// Runs one kernel over a w x rows block of `pixels` (row pitch `stride` pixels).
void RunKernel(Kind kind, std::vector<uint32_t>& pixels, int32_t stride, const std::vector<uint8_t>& mask,
         const std::vector<uint32_t>& source, int32_t w, int32_t rows, uint32_t c1, uint32_t c2) {
    // The kernels take the row pitch in bytes. The mask and the source get no pitch: they are
    // packed w to a row even where the destination stride is wider.
    const int32_t pitch = stride * 4;
    switch (kind) {
    case Kind::A8: KestBlendGradientA8(pixels.data(), pitch, mask.data(), w, rows, c1, c2); break;
    case Kind::A32: KestBlendGradientA32(pixels.data(), pitch, source.data(), w, rows, c1, c2); break;
    case Kind::Fill: KestBlendGradientFill(pixels.data(), pitch, w, rows, c1, c2); break;
    }
}

// One flat picture per case: each pixel starts as dst with the same coverage, so the columns of a
// row must agree and one expected value per row is enough. The check indexes expected up to rows -
// 1, so it must hold that many entries.
struct EdgeCase {
    const char* name;
    Kind kind;
    int32_t rows;
    uint32_t c1, c2;
    uint32_t dst;       // every destination pixel before
    uint32_t coverage;  // mask byte (A8) or source pixel (A32)
    std::vector<uint32_t> expected;  // first pixel of each row after
};

TEST(Gradient, WorkedCases) {
    // The opaque case by hand: alpha 0x40 at coverage 200 gives 65 * 200 / 256 = 50, the result
    // alpha is 50 + 255 - 50 = 255, red becomes 50 (0x32) and blue 255 - 50 = 205 (0xCD). In the
    // four-row fade row r lies r / 4 of the way, so the last row is 0x3F and c2 itself is not
    // reached.
    const EdgeCase cases[] = {
        {"one row uses the top colour", Kind::Fill, 1, 0xFF102030, 0xFFF0E0D0, 0, 0, {0xFF102030}},
        {"equal colours are plain", Kind::Fill, 3, 0xFF405060, 0xFF405060, 0, 0,
         {0xFF405060, 0xFF405060, 0xFF405060}},
        {"white at full coverage over clear black", Kind::A8, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 255,
         {0xFFFFFFFF}},
        {"white at coverage 128 over clear black", Kind::A8, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0x00000000, 128,
         {0x80FFFFFF}},
        {"opaque destination keeps alpha 255", Kind::A8, 1, 0x40FF0000, 0x40FF0000, 0xFF0000FF, 200,
         {0xFF3200CD}},
        {"A8 clear colour over clear pixel", Kind::A8, 1, 0x00FFFFFF, 0x00FFFFFF, 0x00123456, 255, {0x00123456}},
        {"Fill clear colour over clear pixel", Kind::Fill, 1, 0x00FFFFFF, 0x00FFFFFF, 0x00123456, 0,
         {0x00123456}},
        {"A32 source alpha 0 is skipped", Kind::A32, 1, 0xFFFFFFFF, 0xFFFFFFFF, 0x80123456, 0x00FFFFFF,
         {0x80123456}},
        {"A32 colour alpha 0 is skipped", Kind::A32, 1, 0x00FFFFFF, 0x00FFFFFF, 0x80123456, 0xFFFFFFFF,
         {0x80123456}},
        {"alpha 255 to 0 over 4 rows", Kind::Fill, 4, 0xFFFFFFFF, 0x00FFFFFF, 0x00000000, 0,
         {0xFFFFFFFF, 0xBFFFFFFF, 0x7FFFFFFF, 0x3FFFFFFF}},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t w = 3;
        std::vector<uint32_t> pixels(size_t(w) * c.rows, c.dst);
        std::vector<uint8_t> mask(pixels.size(), static_cast<uint8_t>(c.coverage));
        std::vector<uint32_t> source(pixels.size(), c.coverage);
        RunKernel(c.kind, pixels, w, mask, source, w, c.rows, c.c1, c.c2);
        for (int32_t r = 0; r < c.rows; ++r) {
            for (int32_t x = 0; x < w; ++x) EXPECT_EQ(pixels[size_t(r) * w + x], c.expected[r]) << "row " << r;
        }
    }
}

TEST(Gradient, NothingBelowOnePixel) {
    // White at full coverage would change this value, and the buffer is shared by all the calls,
    // so one comparison at the end catches a write from any of them.
    std::vector<uint32_t> pixels(4, 0x11223344);
    const std::vector<uint8_t> mask(4, 255);
    const std::vector<uint32_t> source(4, 0xFFFFFFFF);
    for (Kind kind : {Kind::A8, Kind::A32, Kind::Fill}) {
        RunKernel(kind, pixels, 2, mask, source, 0, 2, 0xFFFFFFFF, 0xFFFFFFFF);
        RunKernel(kind, pixels, 2, mask, source, 2, 0, 0xFFFFFFFF, 0xFFFFFFFF);
        RunKernel(kind, pixels, 2, mask, source, -1, -1, 0xFFFFFFFF, 0xFFFFFFFF);
    }
    EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0x11223344));
}

// The reference: the colour of row r in closed form, and the compositing written with plain
// fractions of 256.
uint32_t RefRowColour(uint32_t c1, uint32_t c2, int32_t rows, int32_t r) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t shift = 24 - 8 * k;
        const int32_t a = static_cast<int32_t>((c1 >> shift) & 0xFF);
        const int32_t b = static_cast<int32_t>((c2 >> shift) & 0xFF);
        // The division truncates towards zero before the step is doubled and multiplied by r.
        // Dividing last would round differently and no longer match the kernels bit for bit.
        const int32_t step = ((b - a) * 128) / rows;
        out |= static_cast<uint32_t>((a * 256 + 2 * r * step) >> 8) << shift;
    }
    return out;
}

// Multiplies b by a / 255 approximately: a = 255 returns b unchanged and a = 0 gives 0. The
// arguments are not interchangeable: Scale(1, 128) is 1, but Scale(128, 1) is 0.
int32_t Scale(int32_t a, int32_t b) { return ((a == 0 ? 0 : a + 1) * b) / 256; }

// Source-over with straight colours: sa is the colour's alpha scaled by the coverage m, u the
// overlap of both alphas and v the resulting alpha. Channels are summed premultiplied and then
// divided by v.
uint32_t RefBlend(uint32_t d, uint32_t s, int32_t m) {
    const int32_t dA = d >> 24;
    const int32_t sa = Scale(s >> 24, m);
    const int32_t u = Scale(sa, dA);
    const int32_t v = sa + dA - u;
    // Both alphas are zero here, so there is nothing to divide by; the pixel keeps its hidden
    // colour bits, as the clear-over-clear cases expect.
    if (v <= 0) return d;
    uint32_t out = uint32_t(v > 255 ? 255 : v) << 24;
    for (int shift : {16, 8, 0}) {
        const int32_t dc = (d >> shift) & 0xFF;
        const int32_t sc = (s >> shift) & 0xFF;
        int64_t p = Scale(dA, dc) + Scale(sa, sc) - Scale(u, dc);
        // The division by v goes through a truncated 16-bit reciprocal. White at alpha 128 gives
        // 128 * 512 = 65536, one past the range, and the cap below turns that into 255 instead of
        // 256, which would spill into the next channel.
        int64_t q = p * (65536 / v);
        if (q > 65535) q = 65535;
        q /= 256;
        if (q < 0) q = 0;
        out |= uint32_t(q) << shift;
    }
    return out;
}

TEST(Gradient, KernelsMatchTheReferenceOnRandomData) {
    std::mt19937 rng(7);
    auto byte = [&] { return static_cast<uint32_t>(rng() & 0xFF); };
    // Values near the edges (0, 1, 254, 255) are where rounding goes wrong.
    auto channel = [&] {
        static const uint32_t edges[] = {0, 1, 127, 128, 254, 255};
        return (rng() % 3 == 0) ? edges[rng() % 6] : byte();
    };
    auto colour = [&] { return (channel() << 24) | (channel() << 16) | (channel() << 8) | channel(); };
    for (int round = 0; round < 200; ++round) {
        const int32_t w = 1 + static_cast<int32_t>(rng() % 9);
        const int32_t rows = 1 + static_cast<int32_t>(rng() % 9);
        // Up to two extra pixels per row, so that a kernel that mixes up width and pitch or writes
        // past w is noticed.
        const int32_t stride = w + static_cast<int32_t>(rng() % 3);
        const uint32_t c1 = colour();
        const uint32_t c2 = colour();
        std::vector<uint32_t> dst(size_t(stride) * rows);
        for (auto& p : dst) p = colour();
        std::vector<uint8_t> mask(size_t(w) * rows);
        for (auto& m : mask) m = static_cast<uint8_t>(channel());
        std::vector<uint32_t> source(size_t(w) * rows);
        for (auto& s : source) s = colour();
        for (Kind kind : {Kind::A8, Kind::A32, Kind::Fill}) {
            std::vector<uint32_t> got = dst;
            RunKernel(kind, got, stride, mask, source, w, rows, c1, c2);
            for (int32_t y = 0; y < rows; ++y) {
                const uint32_t s = RefRowColour(c1, c2, rows, y);
                for (int32_t x = 0; x < stride; ++x) {
                    const size_t at = size_t(y) * stride + x;
                    // Padding pixels beyond w must come back untouched.
                    uint32_t want = dst[at];
                    if (x < w) {
                        const size_t i = size_t(y) * w + x;
                        const int32_t m = kind == Kind::A8 ? mask[i] : kind == Kind::A32 ? int32_t(source[i] >> 24) : 255;
                        // A skip is not the same as blending with alpha 0, which can lose colour
                        // to rounding: destination 0x01646464 would become 0x01000000, since
                        // Scale(1, 100) is 0. A32 skips on a clear row colour, while A8 and Fill
                        // still blend it.
                        const bool skip = m == 0 || (kind == Kind::A32 && (s >> 24) == 0);
                        if (!skip) want = RefBlend(dst[at], s, m);
                    }
                    ASSERT_EQ(got[at], want) << "kind " << int(kind) << " round " << round << " at " << x << "," << y;
                }
            }
        }
    }
}

}  // namespace
