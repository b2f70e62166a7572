// The predictive-filter row decoder: its worked cases, every filter type against a per-byte
// decoder written here, the bounds it keeps, and whole pictures through the reference encoder
// and every role of the three decoders.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

#include "pixel/filter_row_decoder.h"
#include "pixel/kernel_table.h"
#include "tools/common/filter_row_encoder.h"
#include "tools/common/row_codec.h"
#include "tools/common/scene_picture.h"

namespace {

using Rgb = std::array<int32_t, 3>;  // blue, green, red

// The colour transforms as written in the format's table.
const std::function<Rgb(int32_t, int32_t, int32_t)> kTransforms[16] = {
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + G, G, R + G}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G + B, R + B + G}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + R + G, G + R, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + R, G + B + R, R + B + R + G}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + R, G + B + R, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + G, G, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G + B, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G, R + G}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + G + R + B, G + R + B, R + B}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + R, G + R, R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G + B, R + B}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G + R + B, R + B}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + G, G + R + B + G, R + B + G}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B + G + R, G + R, R + B + G + R}; },
    [](int32_t B, int32_t G, int32_t R) { return Rgb{B, G + 2 * B, R + 2 * B}; },
};

// Bytes count from the low end, so 0 is blue, 1 green, 2 red and 3 the top byte: Byte(0x80406020,
// 1) is 0x60.
int32_t Byte(uint32_t v, int i) { return int32_t((v >> (8 * i)) & 0xFF); }

// Per byte and per pixel, straight from the format's description.
void ReferenceDecode(const std::vector<uint32_t>& previous, std::vector<uint32_t>& current, int32_t width,
                     int32_t start, int32_t limit, const std::vector<uint8_t>& types, int32_t wordsPerBlock,
                     const std::vector<uint32_t>& words, uint32_t initial, int32_t oddSkip, uint32_t direction)
{
    // p is the pixel decoded just before and u the one above it. At the row's start both are the
    // initial value; from a later block they come from the two rows, so start 2 reads pixel 15 of
    // each and ignores initial.
    uint32_t p = initial, u = initial;
    if (start > 0) {
        p = current[size_t(8 * start - 1)];
        u = previous[size_t(8 * start - 1)];
    }
    for (int32_t i = start; i < limit; ++i) {
        // The row ends here with the earlier blocks already written and the later ones untouched.
        if (types[size_t(i)] > 31) return;
        // The last block may be narrower: with width 12, block 1 has 4 pixels.
        const int32_t w = std::min(8, width - 8 * i);
        // The skip moves odd blocks only and does not add up along the row. With 10 words per
        // block, a skip of 2 and full blocks, block 1 starts at 10 + 16 = 26, block 2 at 20 and
        // block 3 at 46. It scales with the block's own width, so a short odd block moves less.
        const int32_t base = i * wordsPerBlock + (i % 2 == 1 ? oddSkip * w : 0);
        for (int32_t j = 0; j < w; ++j) {
            const uint32_t r = words[size_t(base + ((direction & 1) ? j : w - 1 - j))];
            // The type holds two choices: its half picks the transform and its low bit picks
            // average or median. Type 30 is transform 15 with the median.
            const Rgb t = kTransforms[types[size_t(i)] / 2](Byte(r, 0), Byte(r, 1), Byte(r, 2));
            // The top byte passes through untransformed. The other sums may exceed 255 here, as
            // they are cut to a byte only once the prediction is added.
            const int32_t tBytes[4] = {t[0], t[1], t[2], Byte(r, 3)};
            const uint32_t up = previous[size_t(8 * i + j)];
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                const int32_t a = Byte(p, c), b = Byte(up, c), cc = Byte(u, c);
                int32_t pred;
                // The average rounds up, so 0 and 255 give 128. Otherwise the prediction is a + b
                // - cc held between the smaller and the larger of a and b.
                if (types[size_t(i)] % 2 == 1) pred = (a + b + 1) / 2;
                else if (cc >= std::max(a, b)) pred = std::min(a, b);
                else if (cc <= std::min(a, b)) pred = std::max(a, b);
                else pred = a + b - cc;
                out |= uint32_t((pred + tBytes[c]) & 0xFF) << (8 * c);
            }
            // Both neighbours move on by one pixel and carry over into the next block, so a single
            // wrong pixel can spoil the rest of the row.
            current[size_t(8 * i + j)] = p = out;
            u = up;
        }
    }
}

// The words are drawn from the caller's generator, so adding or reordering calls changes the data
// of later ones, while a fixed seed repeats the same run.
std::vector<uint32_t> RandomWords(std::mt19937& rng, size_t n)
{
    std::vector<uint32_t> v(n);
    for (auto& w : v) w = uint32_t(rng());
    return v;
}

// A role with wholeBlocks set writes 8 pixels per block whatever the width, so its rows must hold
// 8 * blocks pixels.
struct Role {
    const char* name;
    KestDecodeFilterRowFn fn;
    bool wholeBlocks;
};

class FilterRow : public ::testing::Test {
protected:
    // The plain decoder goes on through the installed decodeFilterRowFrom slot, so the table has
    // to be filled before a test calls it.
    void SetUp() override { KestInstallPixelKernels(0); }

    std::vector<Role> Roles() const
    {
        const auto& c = KestKernelCatalog().decodeFilterRow;
        return {{"plain", c.plain, false}, {"mmx", c.mmx, true}, {"sse", c.sse, true}};
    }
    // The plain role over packed vectors.
    static bool Plain(const std::vector<uint32_t>& previous, std::vector<uint32_t>& current, int32_t width,
                      int32_t blocks, const std::vector<uint8_t>& types, int32_t wordsPerBlock,
                      const std::vector<uint32_t>& words, uint32_t initial, int32_t oddSkip, uint32_t direction,
                      KestDecodeFilterRowFn fn = &KestDecodeFilterRow)
    {
        // The lengths come from the vectors themselves, so the decoder's bounds checks see the
        // real buffer sizes. Despite the helper's name, a caller can pass the function of another
        // role as the last argument.
        return fn(previous.data(), int32_t(previous.size()), current.data(), int32_t(current.size()), width, blocks,
                  types.data(), int32_t(types.size()), wordsPerBlock, words.data(), int32_t(words.size()), initial,
                  oddSkip, direction);
    }
};

TEST_F(FilterRow, MedianPredictPerByte)
{
    // The values are packed pixels predicted byte by byte. In the fourth case 0xFF + 0x01 - 0x80
    // is 0x80, and the carry of the sum must not reach the next byte. In the last, the low byte is
    // 0x40 + 0x10 - 0x25 = 0x2B.
    struct Case {
        uint32_t a, b, c, expected;
    } cases[] = {
        {10, 20, 25, 10},          // c above both: the smaller
        {10, 20, 5, 20},           // c below both: the larger
        {10, 20, 15, 15},          // between: a + b - c
        {0xFF00, 0x0100, 0x8000, 0x8000},
        {0x10203040, 0x40302010, 0x25252525, 0x2B2B2B2B},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KestMedianPredict(c.a, c.b, c.c), c.expected) << std::hex << c.a << " " << c.b << " " << c.c;
        // The encoder has its own predictor, and it must agree with the decoder's or the residuals
        // would not lead back to the same pixels.
        EXPECT_EQ(kest_tools::MedianEdgePredict(c.a, c.b, c.c), c.expected);
    }
}

TEST_F(FilterRow, WorkedCases)
{
    // Filter type 0 with zero residuals over a row equal to the initial pixel gives that pixel.
    {
        // Left, above and above-left are equal throughout, so the median is that same value and
        // the zero residual keeps it, across the block border too.
        const uint32_t initial = 0x80406020;
        std::vector<uint32_t> previous(16, initial), current(16, 0), words(16, 0);
        ASSERT_TRUE(Plain(previous, current, 16, 2, {0, 0}, 8, words, initial, 0, 1));
        EXPECT_EQ(current, previous);
    }
    // Type 1 (average), initial 0 over bytes of 255: 128 plus the residual.
    {
        std::vector<uint32_t> previous(8, 0xFFFFFFFF), current(8, 0), words(8, 0);
        words[0] = 0x01020304;
        ASSERT_TRUE(Plain(previous, current, 8, 1, {1}, 8, words, 0, 0, 1));
        EXPECT_EQ(current[0], 0x81828384u);
    }
    // Transform 15 with blue 200, green 10, red 20 over zero predictions: green 154, red 164.
    {
        // Green is 10 + 2 * 200 = 410, which wraps to 154, and red is 20 + 400 = 420, which wraps
        // to 164.
        std::vector<uint32_t> previous(8, 0), current(8, 0), words(8, 0);
        words[0] = 20u << 16 | 10u << 8 | 200u;
        ASSERT_TRUE(Plain(previous, current, 8, 1, {30}, 8, words, 0, 0, 1));
        EXPECT_EQ(current[0], 164u << 16 | 154u << 8 | 200u);
    }
    // Direction bit clear: pixel 0 of a full block takes the block's eighth word.
    {
        std::vector<uint32_t> previous(8, 0), current(8, 0), words(8, 0);
        words[7] = 0x00000055;
        ASSERT_TRUE(Plain(previous, current, 8, 1, {0}, 8, words, 0, 0, 0));
        EXPECT_EQ(current[0], 0x55u);
    }
}

TEST_F(FilterRow, WidthTwelveByRole)
{
    // The rows hold 16 pixels although the width is 12, since the whole-block roles write two full
    // blocks.
    std::mt19937 rng(7);
    const std::vector<uint32_t> previous = RandomWords(rng, 16), words = RandomWords(rng, 16);
    const std::vector<uint8_t> types = {3, 4};
    for (const Role& role : Roles()) {
        std::vector<uint32_t> current(16, 0xDEADBEEF), expected(16, 0xDEADBEEF);
        ASSERT_TRUE(Plain(previous, current, 12, 2, types, 8, words, 0x11223344, 0, 1, role.fn)) << role.name;
        // The plain role decodes 8 + 4 pixels; the whole-block roles 16.
        ReferenceDecode(previous, expected, role.wholeBlocks ? 16 : 12, 0, 2, types, 8, words, 0x11223344, 0, 1);
        EXPECT_EQ(current, expected) << role.name;
        // Pixel 12 is the first past the width: it keeps its marker under the plain role and is
        // overwritten by the others.
        EXPECT_EQ(current[12] == 0xDEADBEEF, !role.wholeBlocks) << role.name;
    }
}

TEST_F(FilterRow, TypeAbove31EndsTheRow)
{
    std::mt19937 rng(8);
    const std::vector<uint32_t> previous = RandomWords(rng, 32), words = RandomWords(rng, 32);
    for (const Role& role : Roles()) {
        std::vector<uint32_t> current(32, 0xDEADBEEF);
        // Blocks 0 and 1 are decoded before type 32 stops the row, so the call returns false and
        // pixels 0 to 15 stay written. The valid type after it is not reached.
        EXPECT_FALSE(Plain(previous, current, 32, 4, {2, 5, 32, 0}, 8, words, 0, 0, 1, role.fn)) << role.name;
        for (size_t x = 0; x < 32; ++x) EXPECT_EQ(current[x] == 0xDEADBEEF, x >= 16) << role.name << " " << x;
    }
}

TEST_F(FilterRow, FromLaterBlockTakesItsNeighbours)
{
    std::mt19937 rng(9);
    const std::vector<uint32_t> previous = RandomWords(rng, 32), words = RandomWords(rng, 32);
    const std::vector<uint8_t> types = {0, 0, 0, 1};
    // The row starts with random pixels because block 2 reads pixel 15 from it. The copy in
    // expected also shows that blocks 0 and 1 are left alone.
    std::vector<uint32_t> current = RandomWords(rng, 32);
    std::vector<uint32_t> expected = current;
    ASSERT_TRUE(KestDecodeFilterRowFrom(previous.data(), 32, current.data(), 32, 32, 2, 4, types.data(), 4, 8,
                                        words.data(), 32, 0x12345678, 0, 1));
    ReferenceDecode(previous, expected, 32, 2, 4, types, 8, words, 0x12345678, 0, 1);
    EXPECT_EQ(current, expected);
    // Pixel 16 used p = current[15] and u = previous[15]: block 2 is type 0 (median).
    const uint32_t t = words[16];
    uint32_t sum = 0;
    // With 8 words per block, no skip and the direction bit set, pixel 16 takes word 16. Type 0
    // leaves the residual untransformed, so adding it bytewise to the median must give the pixel;
    // using the initial value 0x12345678 instead would break this.
    const uint32_t pred = KestMedianPredict(current[15], previous[16], previous[15]);
    for (int c = 0; c < 4; ++c) sum |= uint32_t((Byte(pred, c) + Byte(t, c)) & 0xFF) << (8 * c);
    EXPECT_EQ(current[16], sum);
}

struct FromCall {
    int32_t width, start, limit, typeCount, residualCount;
};
// RecordFrom has to be a plain function to fit the slot and cannot capture anything, so its calls
// are kept in a global that the test clears first.
std::vector<FromCall> g_fromCalls;

// It reports success without touching the rows, so a true result from the plain decoder is simply
// the slot's answer passed on.
bool RecordFrom(const uint32_t*, int32_t, uint32_t*, int32_t, int32_t width, int32_t start, int32_t limit,
                const uint8_t*, int32_t typeCount, int32_t, const uint32_t*, int32_t residualCount, uint32_t, int32_t,
                uint32_t)
{
    g_fromCalls.push_back({width, start, limit, typeCount, residualCount});
    return true;
}

TEST_F(FilterRow, PlainRowCallsTheSlotOfFrom)
{
    std::vector<uint32_t> previous(24, 0), current(24, 0), words(24, 0);
    // The slot is put back before the first assertion, because a failing ASSERT returns at once
    // and would leave the recorder installed.
    const KestDecodeFilterRowFromFn installed = KestPixelKernels.decodeFilterRowFrom.fn;
    KestPixelKernels.decodeFilterRowFrom.fn = &RecordFrom;
    g_fromCalls.clear();
    const bool ok = Plain(previous, current, 20, 3, {0, 1, 2}, 8, words, 0, 0, 1);
    KestPixelKernels.decodeFilterRowFrom.fn = installed;
    EXPECT_TRUE(ok);
    ASSERT_EQ(g_fromCalls.size(), 1u);
    // The plain decoder hands its arguments on unchanged, with 0 as the start block and its block
    // count as the limit.
    EXPECT_EQ(g_fromCalls[0].width, 20);
    EXPECT_EQ(g_fromCalls[0].start, 0);
    EXPECT_EQ(g_fromCalls[0].limit, 3);
    EXPECT_EQ(g_fromCalls[0].typeCount, 3);
    EXPECT_EQ(g_fromCalls[0].residualCount, 24);
}

// Every type and direction, with and without the odd-block skip, against the per-byte decoder.
TEST_F(FilterRow, EveryTypeAgainstPerByteDecoder)
{
    std::mt19937 rng(10);
    for (const Role& role : Roles())
        for (uint32_t type = 0; type < 32; ++type)
            for (uint32_t direction : {0u, 1u})
                for (int32_t oddSkip : {0, 2}) {
                    // Width 37 gives the plain role a last block of 5 pixels. The whole-block
                    // roles get 40, so that the reference decoder covers the same pixels as they
                    // do.
                    const int32_t width = role.wholeBlocks ? 40 : 37, blocks = 5, wordsPerBlock = 10;
                    const std::vector<uint32_t> previous = RandomWords(rng, 40);
                    // Block 3 reaches furthest: with a skip of 2 it starts at 30 + 16 = 46 and
                    // ends at word 53, within the 66 words drawn.
                    const std::vector<uint32_t> words = RandomWords(rng, size_t(blocks * wordsPerBlock + 2 * 8));
                    std::vector<uint8_t> types(5, uint8_t(type));
                    // Adding 7 flips the low bit, so each row mixes average and median blocks and
                    // tests the change from one to the other.
                    types[3] = uint8_t((type + 7) % 32);
                    const uint32_t initial = uint32_t(rng());
                    std::vector<uint32_t> current(40, 0), expected(40, 0);
                    ASSERT_TRUE(Plain(previous, current, width, blocks, types, wordsPerBlock, words, initial, oddSkip,
                                      direction, role.fn));
                    ReferenceDecode(previous, expected, width, 0, blocks, types, wordsPerBlock, words, initial,
                                    oddSkip, direction);
                    ASSERT_EQ(current, expected) << role.name << " type " << type << " direction " << direction
                                                 << " skip " << oddSkip;
                }
}

TEST_F(FilterRow, RefusesCallsThatNeedMoreThanItsBuffers)
{
    // The two flags differ where the roles need different room. With width 12 and two blocks the
    // plain role needs 12 pixels in a row, the others 16. With width 8 block 1 starts past the row
    // for the plain role, while the others go by the row lengths and accept it.
    struct Case {
        const char* name;
        int32_t previousLength, currentLength, width, blocks, typeCount, wordsPerBlock, residualCount, oddSkip;
        bool plainRefuses, wholeRefuses;
    } cases[] = {
        {"fits", 16, 16, 16, 2, 2, 8, 16, 0, false, false},
        {"too few types", 16, 16, 16, 2, 1, 8, 16, 0, true, true},
        {"too few residual words", 16, 16, 16, 2, 2, 8, 15, 0, true, true},
        {"odd-block skip past the words", 16, 16, 16, 2, 2, 8, 23, 1, true, true},
        {"negative words per block", 16, 16, 16, 2, 2, -8, 16, 0, true, true},
        {"negative odd-block skip", 16, 16, 16, 2, 2, 8, 16, -1, true, true},
        {"block past the row", 16, 16, 8, 2, 2, 8, 16, 0, true, false},
        {"previous row short", 12, 16, 12, 2, 2, 8, 16, 0, false, true},
        {"current row short", 16, 12, 12, 2, 2, 8, 16, 0, false, true},
        {"width past the rows", 12, 12, 16, 2, 2, 8, 16, 0, true, true},
    };
    std::mt19937 rng(11);
    for (const Case& c : cases)
        for (const Role& role : Roles()) {
            // Buffers of exactly the stated lengths, so that a read past them is caught by the
            // sanitizers.
            const std::vector<uint32_t> previous = RandomWords(rng, size_t(c.previousLength));
            const std::vector<uint32_t> words = RandomWords(rng, size_t(c.residualCount));
            // Type 6 is valid, so a refusal can only come from the sizes. In the skip case block 1
            // starts at 8 + 8 = 16 and needs 24 words, one more than the 23 given.
            std::vector<uint8_t> types(size_t(c.typeCount), 6);
            std::vector<uint32_t> current(size_t(c.currentLength), 0xDEADBEEF);
            const bool ok = role.fn(previous.data(), c.previousLength, current.data(), c.currentLength, c.width,
                                    c.blocks, types.data(), c.typeCount, c.wordsPerBlock, words.data(),
                                    c.residualCount, 0, c.oddSkip, 1);
            const bool refuses = role.wholeBlocks ? c.wholeRefuses : c.plainRefuses;
            EXPECT_EQ(ok, !refuses) << c.name << " " << role.name;
            if (refuses) {
                // These checks must run before the first write, unlike a bad type, which is met
                // only when its block comes up.
                EXPECT_EQ(current, std::vector<uint32_t>(size_t(c.currentLength), 0xDEADBEEF))
                    << c.name << " " << role.name;
            }
        }
    // A start block past the row.
    std::vector<uint32_t> previous(16, 0), current(16, 7), words(64, 0);
    const uint8_t types[4] = {0, 0, 0, 0};
    // Block 2 would start at pixel 16, just past a row of 16, although the types and words would
    // be enough for it.
    EXPECT_FALSE(KestDecodeFilterRowFrom(previous.data(), 16, current.data(), 16, 16, 2, 3, types, 4, 8, words.data(),
                                         64, 0, 0, 1));
    EXPECT_FALSE(KestDecodeFilterRowFrom(previous.data(), 16, current.data(), 16, 16, -1, 1, types, 4, 8, words.data(),
                                         64, 0, 0, 1));
    // Both calls, with the start past the row and with a start of -1, must leave the row
    // unwritten.
    EXPECT_EQ(current, std::vector<uint32_t>(16, 7));
}

// Whole pictures through the reference encoder and back through every role of the window
// decompressor, the two residual decoders and the row decoder.
TEST_F(FilterRow, RoundTripsThroughEveryRole)
{
    std::mt19937 rng(12);
    struct Picture {
        const char* name;
        int32_t width, height;
        std::vector<uint32_t> pixels;
        kest_tools::FilterRowLayout layout;
    };
    std::vector<Picture> pictures;
    // Widths 203 and 29 end in short blocks of 3 and 5 pixels, while 64 divides evenly into blocks
    // of 8.
    pictures.push_back({"scene", 203, 61, kest_tools::MakeScenePicture(203, 61), {}});
    pictures.push_back({"random", 29, 7, RandomWords(rng, 29 * 7), {17, 1, 0, 0x80808080}});
    std::vector<uint32_t> flat(64 * 5, 0xFF336699);
    // A single differing pixel, at column 36 of row 1, breaks the flat picture and disturbs the
    // predictions of its neighbours.
    flat[100] = 0;
    pictures.push_back({"flat", 64, 5, flat, {8, 0, 0, 0xFF000000}});

    const auto& c = KestKernelCatalog();
    const KestWindowDecompressFn windows[] = {c.windowDecompress.plain, c.windowDecompress.integer};
    // This array and the next must list their roles in the same order, because one lane index
    // picks from both.
    const KestDecodeResidualsFn firsts[] = {c.decodeResidualsFirst.plain, c.decodeResidualsFirst.integer,
                                            c.decodeResidualsFirst.mmx, c.decodeResidualsFirst.mmxExt};
    const KestDecodeResidualsFn nexts[] = {c.decodeResidualsNext.plain, c.decodeResidualsNext.integer,
                                           c.decodeResidualsNext.mmx, c.decodeResidualsNext.mmxExt};
    for (const Picture& p : pictures) {
        // The picture is encoded once, so the 2 * 4 * 3 = 24 combinations of decoders work on the
        // same data and must give back the same pixels.
        const kest_tools::EncodedRows rows = kest_tools::EncodeRows(p.pixels.data(), p.width, p.height, p.layout);
        for (const KestWindowDecompressFn window : windows)
            for (size_t lane = 0; lane < 4; ++lane)
                for (const Role& role : Roles()) {
                    const kest_tools::RowDecoders d{window, firsts[lane], nexts[lane], role.fn};
                    std::vector<uint32_t> back;
                    std::string error;
                    ASSERT_TRUE(kest_tools::DecodeRows(rows, d, back, &error)) << p.name << ": " << error;
                    ASSERT_EQ(back, p.pixels) << p.name << " " << role.name << " lane role " << lane;
                }
    }
}

}  // namespace
