// The row conversion kernels through the table, for the plain roles and the processor roles:
// the format's worked cases, each conversion against a per-pixel formula over random rows,
// gamma, and the 65-level coverage kernels with the blur.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pixel/composite_tables.h"
#include "pixel/convert_kernels.h"
#include "pixel/kernel_table.h"

namespace {

// Passed whole to KestInstallPixelKernels as the feature word of the last instantiation below, so
// one run of the suite covers whatever the table picks when all of these bits are set together.
constexpr uint32_t kAllFeatures = KEST_CPU_FPU | KEST_CPU_MMX | KEST_CPU_MMX_EXT | KEST_CPU_SSE | KEST_CPU_SSE2 |
                                  KEST_CPU_CMOV | 6;

// Pixels are 32-bit words with blue in the low byte and alpha in the high one: 0x40112233 has A
// 0x40, R 0x11, G 0x22 and B 0x33.
uint32_t B(uint32_t p) { return p & 0xFF; }
uint32_t G(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t R(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t A(uint32_t p) { return p >> 24; }
// Nothing is masked here, so a component above 255 would spill into the channel above it. Callers
// whose sums can pass 255, such as the plane formulas, reduce them with & 255 first.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

// Every test runs once with the plain kernels and once with each processor's variants.
class ConvertKernels : public ::testing::TestWithParam<uint32_t> {
protected:
    // The kernel table is one global object, so installing before each test also undoes whatever
    // an earlier test or parameter left in it. k is a reference to that table: it sees the kernels
    // installed here, and assigning to a slot through it changes the slot for all callers.
    void SetUp() override { KestInstallPixelKernels(GetParam()); }
    KestPixelKernelTable& k = KestPixelKernels;
};

TEST_P(ConvertKernels, EverySlotOfTheFamilyIsFilled)
{
    // Walks the slot ids as consecutive integers, both ends included. A slot declared outside the
    // range from swapBytes to decodeFilterRowFrom is not checked here.
    for (int32_t i = int32_t(KestKernelSlotId::swapBytes); i <= int32_t(KestKernelSlotId::decodeFilterRowFrom); ++i)
        EXPECT_TRUE(KestKernelSlotFilled(KestKernelSlotId(i))) << KestKernelSlotName(KestKernelSlotId(i));
}

TEST_P(ConvertKernels, WorkedCases)
{
    {  // Reversing one byte changes nothing; four swap ends and middles.
        uint8_t one[] = {9};
        k.reverseBytes.fn(one, 1);
        EXPECT_EQ(one[0], 9);
        uint8_t four[] = {1, 2, 3, 4};
        k.reverseBytes.fn(four, 4);
        EXPECT_EQ(std::vector<uint8_t>(four, four + 4), (std::vector<uint8_t>{4, 3, 2, 1}));
    }
    {  // All fifteen bits give opaque white; (4, 17, 20) gives (33, 140, 165).
        // Five bits widen as (x << 3) + (x >> 2): 4 gives 32 + 1 = 33, 17 gives 136 + 4 = 140, 20
        // gives 160 + 5 = 165, and 31 gives 248 + 7 = 255.
        const uint16_t in[] = {0x7FFF, 4 << 10 | 17 << 5 | 20, 0x8000};
        uint32_t out[3];
        k.rgb555To32.fn(out, in, 3);
        EXPECT_EQ(out[0], 0xFFFFFFFFu);
        EXPECT_EQ(out[1], Argb(255, 33, 140, 165));
        EXPECT_EQ(out[2], 0xFF000000u);  // bit 15 is ignored
    }
    {  // Grey keeps white and alpha; pure blue becomes 18.
        // The weights 54, 183 and 19 add up to 256, which is why white stays exactly 255. Pure
        // blue is 19 x 255 = 4845, and 4845 >> 8 = 18 = 0x12.
        uint32_t row[] = {0xFFFFFFFF, 0x40FFFFFF, 0x7F0000FF};
        k.greyRow.fn(row, 3);
        EXPECT_EQ(row[0], 0xFFFFFFFFu);
        EXPECT_EQ(row[1], 0x40FFFFFFu);
        EXPECT_EQ(row[2], 0x7F121212u);
    }
    {  // Gamma leaves pixels of alpha 0 whatever their colour.
        std::vector<uint8_t> tables(768);
        // Each of the three tables inverts its channel, so 0x12, 0x34, 0x56 become 0xED, 0xCB,
        // 0xA9. As the tables are equal, this case says nothing about which table serves which
        // channel; the random gamma case below does.
        for (int i = 0; i < 768; ++i) tables[size_t(i)] = uint8_t(255 - i % 256);
        uint32_t row[] = {0x00123456, 0x01123456};
        k.applyGamma.fn(row, 2, tables.data());
        EXPECT_EQ(row[0], 0x00123456u);
        EXPECT_EQ(row[1], 0x01EDCBA9u);
    }
    {  // Coverage: scale 65536 maps 255 to 63 and never reaches 64; 262144 gives 64 from 64 on.
        // A scale of 262144 stands for 1. 65536 is a quarter of that, so 255 becomes 63.75 and
        // truncates to 63. At 262144 the value passes through unchanged until the cap of 64 takes
        // over.
        std::vector<uint8_t> all(256), out(256);
        for (int i = 0; i < 256; ++i) all[size_t(i)] = uint8_t(i);
        k.coverage8To65.fn(out.data(), all.data(), 256, 65536);
        EXPECT_EQ(out[255], 63);
        EXPECT_EQ(*std::max_element(out.begin(), out.end()), 63);
        k.coverage8To65.fn(out.data(), all.data(), 256, 262144);
        for (int i = 0; i < 256; ++i) EXPECT_EQ(out[size_t(i)], std::min(i, 64)) << i;
    }
    {  // An odd count of nibbles writes the last byte's high nibble only.
        const uint8_t in[] = {0x12, 0x34, 0x56};
        // The sixth byte is a guard: a kernel that expanded whole input bytes would write the 6 of
        // 0x56 over its 0xEE.
        uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
        k.expand4To8.fn(out, in, 5);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{1, 2, 3, 4, 5, 0xEE}));
    }
    {  // Dithered 5-6-5: white is 0xFFFF and black 0 in every cell.
        const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, black[4] = {};
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                uint16_t out[4];
                k.rgb32To565Dither.fn(out, white, 4, x, y);
                for (uint16_t w : out) EXPECT_EQ(w, 0xFFFF) << x << "," << y;
                k.rgb32To565Dither.fn(out, black, 4, x, y);
                for (uint16_t w : out) EXPECT_EQ(w, 0) << x << "," << y;
            }
    }
    {  // Gamma 1 from 0 to 255 is the identity, in all three tables.
        // Three triples of gamma, low end and high end, one for each colour.
        const KestGammaParams p{1.0f, 0, 255, 1.0f, 0, 255, 1.0f, 0, 255};
        std::vector<uint8_t> tables(768);
        k.buildGammaTables.fn(tables.data(), &p);
        for (int i = 0; i < 768; ++i) EXPECT_EQ(tables[size_t(i)], i % 256) << i;
    }
    {  // Planes of zero deltas copy the previous row with alpha 255.
        // The previous row's alphas 0x00, 0x80 and 0x12 differ from 255 on purpose: with three
        // planes the alpha is set to 255, not carried down from the row above.
        const uint32_t previous[] = {0x00112233, 0x80FFEEDD, 0x12345678};
        const uint8_t zeros[3] = {};
        const uint8_t* planes[] = {zeros, zeros, zeros};
        uint32_t row[3];
        k.composePlanes3.fn(row, previous, planes, 3);
        EXPECT_EQ(row[0], 0xFF112233u);
        EXPECT_EQ(row[1], 0xFFFFEEDDu);
        EXPECT_EQ(row[2], 0xFF345678u);
    }
}

// Each conversion over random rows against its per-pixel formula.
TEST_P(ConvertKernels, ConversionsMatchTheirFormulas)
{
    constexpr int32_t n = 301;  // odd, and not a multiple of any step
    // The seed is fixed for each parameter, so a failure repeats with the same data, while the
    // three instantiations see different rows.
    std::mt19937 rng(31 + GetParam());
    auto bytes = [&](size_t size) {
        std::vector<uint8_t> v(size);
        for (auto& b : v) b = uint8_t(rng());
        return v;
    };
    // Four bytes per element is the widest input, so the same buffer also serves the 24-bit,
    // 16-bit, 8-bit, 4-bit and 1-bit sources, which read just the front of it.
    const std::vector<uint8_t> raw = bytes(4 * n);
    std::vector<uint32_t> pixels(n);
    std::memcpy(pixels.data(), raw.data(), raw.size());
    std::vector<uint16_t> words(n);
    std::memcpy(words.data(), raw.data(), 2 * n);
    std::vector<uint32_t> palette(256);
    for (auto& e : palette) e = uint32_t(rng());
    // Used for the 24-bit and 32-bit sources. The 5-5-5 case has its own weights, 56 + 187 + 21 =
    // 264, with a shift of 5, so that full white still reaches 255: 264 x 31 = 8184, and 8184 >> 5
    // = 255.
    auto grey = [](uint32_t r, uint32_t g, uint32_t b) { return (54 * r + 183 * g + 19 * b) >> 8; };
    // Packed pixels start at the high end of the byte: pixel 0 is bit 7, pixel 7 is bit 0 and
    // pixel 8 is bit 7 of the next byte. For nibbles, even pixels take the high half.
    auto bit = [&](int32_t i) { return (raw[size_t(i / 8)] >> (7 - i % 8)) & 1; };
    auto nibble = [&](int32_t i) { return i % 2 ? raw[size_t(i / 2)] & 15 : raw[size_t(i / 2)] >> 4; };
    auto widen5 = [](uint32_t x) { return (x << 3) + (x >> 2); };

    // Outputs of 8, 16 and 32 bits are all widened to uint32_t, so a single loop can compare every
    // kernel. The lambdas capture the locals by reference and so must run before this test body
    // ends.
    struct Case {
        const char* name;
        std::function<std::vector<uint32_t>()> run;   // the kernel's output as numbers
        std::function<uint32_t(int32_t)> expected;   // per element
    };
    // The output holds exactly n elements, so a kernel that rounds its count up to a whole step
    // writes past the end, where a sanitizer can catch it.
    auto out8 = [&](auto fn) {
        std::vector<uint8_t> o(n);
        fn(o.data());
        return std::vector<uint32_t>(o.begin(), o.end());
    };
    auto out16 = [&](auto fn) {
        std::vector<uint16_t> o(n);
        fn(o.data());
        return std::vector<uint32_t>(o.begin(), o.end());
    };
    auto out32 = [&](auto fn) {
        std::vector<uint32_t> o(n);
        fn(o.data());
        return o;
    };
    // yPhase 6 lies outside the 4 x 4 pattern to check that the kernels reduce it: 6 & 3 is row 2.
    // Starting at column 3 makes the second pixel wrap to column 0.
    const int32_t xPhase = 3, yPhase = 6;
    // A cell takes 512 bytes: 256 entries for the five-bit channels, then 256 for the six-bit
    // green of 5-6-5. The 5-5-5 case reads green from the first half as well. Here pixel 0 uses
    // cell 4 x 2 + 3 = 11 and pixel 1 uses cell 8.
    auto cell = [&](int32_t i) { return KestDither565Table + 512 * (4 * (yPhase & 3) + ((xPhase + i) & 3)); };
    std::vector<uint8_t> planes[4] = {bytes(n), bytes(n), bytes(n), bytes(n)};
    const uint8_t* planePtrs[4] = {planes[0].data(), planes[1].data(), planes[2].data(), planes[3].data()};
    // Deltas accumulate along the row, so pixel i depends on all the pixels before it. Red and
    // blue planes are stored relative to green, hence addGreen: with blue deltas 1, 2 and green
    // deltas 10, 20, the blue sum at pixel 1 is 33. The callers add the previous row's value and
    // keep the low 8 bits.
    auto planeSum = [&](int plane, int32_t i, bool addGreen) {
        uint32_t s = 0;
        for (int32_t j = 0; j <= i; ++j) s += planes[plane][size_t(j)] + (addGreen ? planes[1][size_t(j)] : 0);
        return s;
    };
    // Three consecutive tables of 256: blue at 0, green at 256, red at 512. Random contents make a
    // swapped table show up.
    std::vector<uint8_t> gamma = bytes(768);

    // Kernels that work in place (grey row, reverse row, gamma) first get a copy of pixels in the
    // output buffer, so the source stays intact for the expected formula and for later cases.
    const Case cases[] = {
        {"grey row", [&] { return out32([&](uint32_t* o) { std::copy(pixels.begin(), pixels.end(), o); k.greyRow.fn(o, n); }); },
         [&](int32_t i) { const uint32_t p = pixels[size_t(i)]; return (p & 0xFF000000) | grey(R(p), G(p), B(p)) * 0x010101; }},
        {"grey 8 to 32", [&] { return out32([&](uint32_t* o) { k.grey8To32.fn(o, raw.data(), n); }); },
         [&](int32_t i) { return 0xFF000000 | raw[size_t(i)] * 0x010101u; }},
        {"555 to grey", [&] { return out8([&](uint8_t* o) { k.rgb555ToGrey8.fn(o, words.data(), n); }); },
         [&](int32_t i) { const uint32_t w = words[size_t(i)]; return (56 * (w >> 10 & 31) + 187 * (w >> 5 & 31) + 21 * (w & 31)) >> 5; }},
        {"555 to 32", [&] { return out32([&](uint32_t* o) { k.rgb555To32.fn(o, words.data(), n); }); },
         [&](int32_t i) { const uint32_t w = words[size_t(i)]; return Argb(255, widen5(w >> 10 & 31), widen5(w >> 5 & 31), widen5(w & 31)); }},
        {"24 to grey", [&] { return out8([&](uint8_t* o) { k.rgb24ToGrey8.fn(o, raw.data(), n); }); },
         [&](int32_t i) { return grey(raw[size_t(3 * i + 2)], raw[size_t(3 * i + 1)], raw[size_t(3 * i)]); }},
        {"24 to 32 (first slot)", [&] { return out32([&](uint32_t* o) { k.rgb24To32A.fn(o, raw.data(), n); }); },
         [&](int32_t i) { return Argb(255, raw[size_t(3 * i + 2)], raw[size_t(3 * i + 1)], raw[size_t(3 * i)]); }},
        {"24 to 32 (second slot)", [&] { return out32([&](uint32_t* o) { k.rgb24To32B.fn(o, raw.data(), n); }); },
         [&](int32_t i) { return Argb(255, raw[size_t(3 * i + 2)], raw[size_t(3 * i + 1)], raw[size_t(3 * i)]); }},
        {"32 to grey", [&] { return out8([&](uint8_t* o) { k.rgb32ToGrey8.fn(o, pixels.data(), n); }); },
         [&](int32_t i) { const uint32_t p = pixels[size_t(i)]; return grey(R(p), G(p), B(p)); }},
        {"copy opaque", [&] { return out32([&](uint32_t* o) { k.copyOpaque.fn(o, pixels.data(), n); }); },
         [&](int32_t i) { return pixels[size_t(i)] | 0xFF000000; }},
        {"copy row", [&] { return out32([&](uint32_t* o) { k.copyRow.fn(o, pixels.data(), n); }); },
         [&](int32_t i) { return pixels[size_t(i)]; }},
        {"unpremultiply", [&] { return out32([&](uint32_t* o) { k.unpremultiply.fn(o, pixels.data(), n); }); },
         [&](int32_t i) {
             // Random pixels often have a colour above their alpha, which no premultiplied pixel
             // has, so the cap matters: 200 at alpha 100 would be 510 and gives 255. In range, 64
             // at alpha 128 gives 127. Alpha 0 gives colour 0 and avoids the division.
             const uint32_t p = pixels[size_t(i)], a = A(p);
             auto s = [&](uint32_t c) { return a == 0 ? 0 : std::min<uint32_t>(255, c * 255 / a); };
             return Argb(a, s(R(p)), s(G(p)), s(B(p)));
         }},
        {"reverse row", [&] { return out32([&](uint32_t* o) { std::copy(pixels.begin(), pixels.end(), o); k.reverseRow.fn(o, n); }); },
         [&](int32_t i) { return pixels[size_t(n - 1 - i)]; }},
        {"expand 1 to 8 with palette", [&] { return out8([&](uint8_t* o) { k.expand1To8Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[bit(i)] & 0xFF; }},
        {"expand 1 to 8", [&] { return out8([&](uint8_t* o) { k.expand1To8.fn(o, raw.data(), n); }); },
         [&](int32_t i) { return uint32_t(bit(i)); }},
        {"expand 1 to 32", [&] { return out32([&](uint32_t* o) { k.expand1To32Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[bit(i)]; }},
        {"expand 4 to 8 with palette", [&] { return out8([&](uint8_t* o) { k.expand4To8Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[size_t(nibble(i))] & 0xFF; }},
        {"expand 4 to 32", [&] { return out32([&](uint32_t* o) { k.expand4To32Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[size_t(nibble(i))]; }},
        {"expand 8 to 8", [&] { return out8([&](uint8_t* o) { k.expand8To8Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[raw[size_t(i)]] & 0xFF; }},
        {"expand 8 to 32", [&] { return out32([&](uint32_t* o) { k.expand8To32Pal.fn(o, raw.data(), n, palette.data()); }); },
         [&](int32_t i) { return palette[raw[size_t(i)]]; }},
        {"dither 565", [&] { return out16([&](uint16_t* o) { k.rgb32To565Dither.fn(o, pixels.data(), n, xPhase, yPhase); }); },
         [&](int32_t i) { const uint32_t p = pixels[size_t(i)]; const uint8_t* c = cell(i); return uint32_t(c[R(p)] << 11 | c[256 + G(p)] << 5 | c[B(p)]); }},
        {"dither 555", [&] { return out16([&](uint16_t* o) { k.rgb32To555Dither.fn(o, pixels.data(), n, xPhase, yPhase); }); },
         [&](int32_t i) { const uint32_t p = pixels[size_t(i)]; const uint8_t* c = cell(i); return uint32_t(c[R(p)] << 10 | c[G(p)] << 5 | c[B(p)]); }},
        {"dither 8", [&] { return out8([&](uint8_t* o) { k.rgb32To8Dither.fn(o, pixels.data(), n, xPhase, yPhase); }); },
         [&](int32_t i) {
             const uint32_t p = pixels[size_t(i)];
             // Three sections of 4096 bytes serve red, green and blue, each with 16 cells of 256
             // entries. With these phases pixel 0 starts at 1024 x 2 + 256 x 3 = 2816. The three
             // entries are added without a mask, so their sum must fit a byte to match the
             // kernel's output.
             const size_t at = 1024 * size_t(yPhase & 3) + 256 * size_t((xPhase + i) & 3);
             return uint32_t(KestDitherPaletteTables[at + R(p)] + KestDitherPaletteTables[4096 + at + G(p)] +
                             KestDitherPaletteTables[8192 + at + B(p)]);
         }},
        {"compose 3 planes", [&] { return out32([&](uint32_t* o) { k.composePlanes3.fn(o, pixels.data(), planePtrs, n); }); },
         [&](int32_t i) {
             const uint32_t p = pixels[size_t(i)];
             return Argb(255, (R(p) + planeSum(2, i, true)) & 255, (G(p) + planeSum(1, i, false)) & 255,
                         (B(p) + planeSum(0, i, true)) & 255);
         }},
        {"compose 4 planes", [&] { return out32([&](uint32_t* o) { k.composePlanes4.fn(o, pixels.data(), planePtrs, n); }); },
         [&](int32_t i) {
             const uint32_t p = pixels[size_t(i)];
             return Argb((A(p) + planeSum(3, i, false)) & 255, (R(p) + planeSum(2, i, true)) & 255,
                         (G(p) + planeSum(1, i, false)) & 255, (B(p) + planeSum(0, i, true)) & 255);
         }},
        {"gamma", [&] { return out32([&](uint32_t* o) { std::copy(pixels.begin(), pixels.end(), o); k.applyGamma.fn(o, n, gamma.data()); }); },
         [&](int32_t i) {
             const uint32_t p = pixels[size_t(i)];
             return A(p) == 0 ? p : Argb(A(p), gamma[512 + R(p)], gamma[256 + G(p)], gamma[B(p)]);
         }},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> got = c.run();
        // The assertion leaves the test at the first wrong element, so cases later in the table
        // are not run after a failure.
        for (int32_t i = 0; i < n; ++i) ASSERT_EQ(got[size_t(i)], c.expected(i)) << c.name << " at " << i;
    }
}

TEST_P(ConvertKernels, SwapsExchangeWholeBuffers)
{
    std::vector<uint8_t> a(1000), b(1000);
    for (size_t i = 0; i < a.size(); ++i) {
        a[i] = uint8_t(i);
        b[i] = uint8_t(i * 7 + 1);
    }
    auto a0 = a, b0 = b;
    // 999 is 3 x 256 + 231. The thousandth byte lies outside the count and acts as a guard, which
    // is why the comparisons stop one short of the end.
    k.swapBytes.fn(a.data(), b.data(), 999);  // several pieces of 256 and a short one
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.end() - 1), std::vector<uint8_t>(b0.begin(), b0.end() - 1));
    EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.end() - 1), std::vector<uint8_t>(a0.begin(), a0.end() - 1));
    EXPECT_EQ(a.back(), a0.back());
    std::vector<uint32_t> x = {1, 2, 3}, y = {4, 5, 6};
    // The count is in pixels here, not bytes: 3 exchanges all three words of both rows.
    k.swapRows.fn(x.data(), y.data(), 3);
    EXPECT_EQ(x, (std::vector<uint32_t>{4, 5, 6}));
    EXPECT_EQ(y, (std::vector<uint32_t>{1, 2, 3}));
}

TEST_P(ConvertKernels, GammaPremultipliedCases)
{
    std::vector<uint8_t> tables(768);
    // With these tables the opaque case maps 0x10 to 100 + 8 = 0x6C, 0x20 to 0x74 and 0x30 to
    // 0x7C. At alpha 1 a colour of 1 is full intensity, but even T[255] = 227 scaled back to that
    // alpha falls below 1 and truncates to 0.
    for (int i = 0; i < 768; ++i) tables[size_t(i)] = uint8_t((i % 256) / 2 + 100);  // T[0] 100, T[128] 164, T[255] 227
    struct Case {
        const char* name;
        uint32_t in, out;
    } cases[] = {
        {"opaque: through the tables", 0xFF102030, 0xFF6C747C},
        {"all zero: unchanged", 0x00000000, 0x00000000},
        // A 128, A' 129; red 160 > A: 32 + 227 x 129 / 256; green 64: T[128] x 129 / 256; blue 0: T[0] x 129 / 256.
        {"translucent", 0x80A04000, 0x80925232},
        {"alpha 1", 0x01010101, 0x01000000},
        {"alpha 0 with colour above it", 0x00000005, 0x00000005},
    };
    for (const Case& c : cases) {
        uint32_t p = c.in;
        k.applyGammaPremul.fn(&p, 1, tables.data());
        EXPECT_EQ(p, c.out) << c.name << std::hex << " got " << p;
    }
}

TEST_P(ConvertKernels, GammaTablesStayInRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected values follow from low + (high - low) x (i / 255) ^ (1 / gamma), rounded and
    // clamped. For the extreme ends high - low is 4294967295, too large for int32_t; the line
    // crosses zero between entries 127 and 128. Gamma 0 makes the exponent infinite, so entries
    // below the top become 0 and the top one stays 255. The 2.2 case widens the float itself, as
    // 2.2f is not exactly 2.2.
    struct Case {
        const char* name;
        float gamma;
        int32_t low, high;
        std::function<uint8_t(int)> expected;
    } cases[] = {
        {"wide ends clamp", 1.0f, -100, 400,
         [](int i) { return uint8_t(std::clamp(-100.0 + 500.0 * (i / 255.0) + 0.5, 0.0, 255.0)); }},
        {"inverted", 1.0f, 255, 0, [](int i) { return uint8_t(255 - i); }},
        {"gamma 2.2", 2.2f, 0, 255,
         [](int i) { return uint8_t(255.0 * std::pow(i / 255.0, 1.0 / double(2.2f)) + 0.5); }},
        {"extreme ends", 1.0f, INT32_MIN, INT32_MAX, [](int i) { return uint8_t(i < 128 ? 0 : 255); }},
        {"gamma 0", 0.0f, 0, 255, [](int i) { return uint8_t(i == 255 ? 255 : 0); }},
        // pow(1, NaN) is 1: only the top entry is a number.
        {"not-a-number gamma", nan, 0, 255, [](int i) { return uint8_t(i == 255 ? 255 : 0); }},
    };
    for (const Case& c : cases) {
        // Red, green and blue each take their own parameters; the other two stay the identity.
        const KestGammaParams p{c.gamma, c.low, c.high, 1.0f, 0, 255, 1.0f, 0, 255};
        std::vector<uint8_t> tables(768);
        k.buildGammaTables.fn(tables.data(), &p);
        for (int i = 0; i < 256; ++i) {
            // The first parameter triple must land in the table at 512, the one applyGamma uses
            // for red, while the table at 0 keeps the identity from the third triple.
            EXPECT_EQ(tables[size_t(512 + i)], c.expected(i)) << c.name << " " << i;
            EXPECT_EQ(tables[size_t(i)], i) << c.name;
        }
    }
}

// One recorded call of the add-scaled kernel, with its destination pointer turned into a row and a
// column so that it can be compared with a blur offset.
struct BlurCall {
    size_t row, column;
    int32_t count;
    uint32_t scale;
};
// A kernel slot holds a plain function pointer, which cannot carry captured state, so the recorder
// reaches its log and the destination's geometry through these globals. The base and a non-zero
// pitch must be set before the recorder is installed.
std::vector<BlurCall> g_calls;
const uint8_t* g_dstBase = nullptr;
int32_t g_dstPitch = 0;

void RecordAddScaled(uint8_t* dst, const uint8_t* src, int32_t count, uint32_t scale)
{
    // With a pitch of 14, a pointer 31 bytes into the destination is row 2, column 3. The call is
    // then passed on so that the blurred pixels still come out, through KestCoverage65AddScaled
    // whichever kernel the slot held before.
    const size_t at = size_t(dst - g_dstBase);
    g_calls.push_back({at / size_t(g_dstPitch), at % size_t(g_dstPitch), count, scale});
    KestCoverage65AddScaled(dst, src, count, scale);
}

TEST_P(ConvertKernels, CoverageBlur)
{
    struct Case {
        int32_t radius;
        int64_t weightSum;
    } cases[] = {{0, 1}, {1, 10}, {2, 35}};
    std::mt19937 rng(33);
    for (const Case& c : cases) {
        // A blur grows the picture by the radius on all four sides, so 7 x 5 becomes 11 x 9 for
        // radius 2. The extra 3 bytes of pitch separate mistakes in pitch from mistakes in width.
        const int32_t sw = 7, sh = 5, r = c.radius, dw = sw + 2 * r, dh = sh + 2 * r, pitch = dw + 3;
        std::vector<uint8_t> src(size_t(sw * sh));
        for (auto& v : src) v = uint8_t(rng() % 65);
        // The weights of the offsets, from the distance estimate.
        std::vector<std::array<int32_t, 3>> offsets;
        int64_t sum = 0;
        for (int32_t y = -r; y <= r; ++y)
            for (int32_t x = -r; x <= r; ++x) {
                const int32_t lo = std::min(std::abs(x), std::abs(y)), hi = std::max(std::abs(x), std::abs(y));
                const int32_t lo2 = lo + lo / 2;
                // Integer estimate of the distance from the larger and the smaller offset. For the
                // radii here the fractions all truncate to 0 and d is simply the larger of |x| and
                // |y|. Radius 1 thus gives weight 2 at the centre and 1 at its 8 neighbours, 10 in
                // all; radius 2 gives 3 + 8 x 2 + 16 x 1 = 35.
                const int32_t d = lo2 / 64 + hi + lo2 / 4 - hi / 128 - hi / 32;
                if (d <= r) {
                    offsets.push_back({x, y, r - d + 1});
                    sum += r - d + 1;
                }
            }
        ASSERT_EQ(sum, c.weightSum);
        // The unit weight, rounded down so that the scales together cannot exceed 262144, which
        // stands for 1: 26214 for a sum of 10 and 7489 for a sum of 35.
        const int64_t n = 262144 / sum;
        for (int32_t level : {256, 100}) {
            std::vector<uint8_t> dst(size_t(pitch * dh), 0xEE);
            g_calls.clear();
            g_dstBase = dst.data();
            g_dstPitch = pitch;
            // The blur is expected to reach the add-scaled kernel through the table, so replacing
            // the slot intercepts its calls. No assertion stands between the swap and the restore,
            // as an early exit there would leave the recorder installed with a pointer to a
            // destroyed buffer.
            const KestCoverageScaleFn installed = k.coverage65AddScaled.fn;
            k.coverage65AddScaled.fn = &RecordAddScaled;
            k.coverage65Blur.fn(dst.data(), pitch, dw, dh, src.data(), sw, sw, sh, r, level);
            k.coverage65AddScaled.fn = installed;
            // One call per offset and source row, offsets row by row.
            ASSERT_EQ(g_calls.size(), offsets.size() * size_t(sh)) << r;
            for (size_t o = 0; o < offsets.size(); ++o)
                for (int32_t row = 0; row < sh; ++row) {
                    const BlurCall& call = g_calls[o * size_t(sh) + size_t(row)];
                    // Offsets run from -r, so adding r puts the topmost and leftmost copy of the
                    // source at row 0 and column 0.
                    EXPECT_EQ(call.row, size_t(row + offsets[o][1] + r));
                    EXPECT_EQ(call.column, size_t(offsets[o][0] + r));
                    EXPECT_EQ(call.count, sw);
                    // The level is applied after the weight and truncates again: for radius 1, the
                    // centre at level 100 is 26214 x 2 x 100 / 256 = 20479.
                    EXPECT_EQ(call.scale, uint32_t(n * offsets[o][2] * level / 256));
                }
            for (int32_t y = 0; y < dh; ++y)
                for (int32_t x = 0; x < pitch; ++x) {
                    // Bytes between dw and the pitch are expected to be 0, not the 0xEE they were
                    // filled with: the blur clears pitch x height bytes, so the destination must
                    // own its padding, that of the last row included.
                    uint32_t expected = 0;
                    if (x < dw)
                        for (const auto& o : offsets) {
                            const int32_t sx = x - o[0] - r, sy = y - o[1] - r;
                            if (sx < 0 || sy < 0 || sx >= sw || sy >= sh) continue;
                            const uint64_t scale = uint64_t(n * o[2] * level / 256);
                            // Each offset's share is truncated before it is added, as the kernel
                            // works on bytes one pass at a time. Summing first and dividing once
                            // would give larger values.
                            expected += uint32_t(scale * src[size_t(sy * sw + sx)] / 262144);
                        }
                    EXPECT_EQ(dst[size_t(y * pitch + x)], std::min(expected, 64u)) << r << " " << x << "," << y;
                }
        }
    }
    // A full-coverage source at level 256 adds up to 64 less what the truncations drop (per
    // offset floor(N x weight x 64 / 262144)): 12 + 8 x 6 for radius 1, 5 + 8 x 3 + 16 x 1 for 2.
    struct Full {
        int32_t radius;
        uint8_t centre;
    } full[] = {{0, 64}, {1, 60}, {2, 45}};
    for (const Full& f : full) {
        // A source of 2r + 1 is the smallest in which the centre pixel receives all the offsets.
        // For radius 2 that is a 5 x 5 source in a 9 x 9 destination, with the centre at (4, 4).
        const int32_t r = f.radius, sw = 2 * r + 1, dw = sw + 2 * r;
        std::vector<uint8_t> source(size_t(sw * sw), 64), dst(size_t(dw * dw));
        k.coverage65Blur.fn(dst.data(), dw, dw, dw, source.data(), sw, sw, sw, r, 256);
        EXPECT_EQ(dst[size_t((dw / 2) * dw + dw / 2)], f.centre) << r;
    }
}

TEST_P(ConvertKernels, CoverageBlurRefusesSmallDestinations)
{
    // The source is 4 x 3, so radius 2 needs at least 8 x 7 and a pitch no smaller than the width.
    // A refused call must leave the destination untouched.
    struct Case {
        const char* name;
        int32_t dstPitch, dstWidth, dstHeight, radius;
        bool writes;
    } cases[] = {
        {"fits", 8, 8, 7, 2, true},
        {"one column short", 8, 7, 7, 2, false},
        {"one row short", 8, 8, 6, 2, false},
        {"pitch below width", 7, 8, 7, 2, false},
        {"negative radius clears", 8, 8, 7, -1, true},
    };
    const std::vector<uint8_t> src(4 * 3, 64);
    for (const Case& c : cases) {
        std::vector<uint8_t> dst(size_t(std::max(c.dstPitch, 1) * c.dstHeight), 0xEE);
        k.coverage65Blur.fn(dst.data(), c.dstPitch, c.dstWidth, c.dstHeight, src.data(), 4, 4, 3, c.radius, 256);
        // The first byte is enough to tell. In the fitting case it gets the corner share 7489 x 64
        // / 262144 = 1, with the negative radius it is cleared to 0, and a refusal leaves 0xEE.
        EXPECT_EQ(dst[0] != 0xEE, c.writes) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Words, ConvertKernels, ::testing::Values(0u, KEST_CPU_FALLBACK, kAllFeatures),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             // Any word other than the first two is named AllFeatures, so a fourth
                             // value needs its own name here: parameterized test names must be
                             // unique.
                             return info.param == 0 ? std::string("Plain")
                                                    : info.param == KEST_CPU_FALLBACK ? std::string("Mmx")
                                                                                      : std::string("AllFeatures");
                         });

}  // namespace
