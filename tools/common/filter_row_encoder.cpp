// Reference encoder of the predictive-filter row format.
#include "tools/common/filter_row_encoder.h"

#include <algorithm>
#include <array>

namespace kest_tools {

namespace {

using Matrix = std::array<std::array<int32_t, 3>, 3>;

// The colour transforms as matrices over (blue, green, red): row = transformed channel.
constexpr Matrix kForward[16] = {
    {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{1, 1, 0}, {0, 1, 0}, {0, 1, 1}}},
    {{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}}, {{{1, 1, 1}, {0, 1, 1}, {0, 0, 1}}},
    {{{1, 0, 1}, {1, 1, 1}, {1, 1, 2}}}, {{{1, 0, 1}, {1, 1, 1}, {0, 0, 1}}},
    {{{1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {1, 1, 0}, {0, 0, 1}}},
    {{{1, 0, 0}, {0, 1, 0}, {0, 1, 1}}}, {{{2, 1, 1}, {1, 1, 1}, {1, 0, 1}}},
    {{{1, 0, 1}, {0, 1, 1}, {0, 0, 1}}}, {{{1, 0, 0}, {1, 1, 0}, {1, 0, 1}}},
    {{{1, 0, 0}, {1, 1, 1}, {1, 0, 1}}}, {{{1, 1, 0}, {1, 2, 1}, {1, 1, 1}}},
    {{{1, 1, 1}, {0, 1, 1}, {1, 1, 2}}}, {{{1, 0, 0}, {2, 1, 0}, {2, 0, 1}}},
};

// Every transform has determinant 1, so its adjugate is its inverse (modulo 256).
Matrix Adjugate(const Matrix& m)
{
    Matrix a{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // The indices wrap round, which gives each cofactor its sign without a separate
            // factor, and taking the rows from c and the columns from r transposes. For
            // kForward[1], a[0][1] is 1 * 0 - 1 * 1 = -1: green is taken off blue again.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            a[r][c] = m[r1][c1] * m[r2][c2] - m[r1][c2] * m[r2][c1];
        }
    return a;
}

const std::array<Matrix, 16>& Inverses()
{
    // Built once, on the first call; later calls share the same table.
    static const std::array<Matrix, 16> inv = [] {
        std::array<Matrix, 16> out{};
        for (int t = 0; t < 16; ++t) out[size_t(t)] = Adjugate(kForward[t]);
        return out;
    }();
    return inv;
}

uint32_t Apply(const Matrix& m, uint32_t word)
{
    const int32_t in[3] = {int32_t(word & 0xFF), int32_t((word >> 8) & 0xFF), int32_t((word >> 16) & 0xFF)};
    // The top byte takes no part in the transform and passes through unchanged.
    uint32_t out = word & 0xFF000000;
    for (int r = 0; r < 3; ++r) {
        const int32_t v = m[r][0] * in[0] + m[r][1] * in[1] + m[r][2] * in[2];
        // Inverse matrices have negative entries, so v can be below zero; the mask wraps it modulo
        // 256, for example -5 to 251.
        out |= uint32_t(v & 0xFF) << (8 * r);
    }
    return out;
}

uint32_t SubBytes(uint32_t a, uint32_t b)
{
    uint32_t out = 0;
    // Each difference wraps within its own byte: the higher bits and any borrow are masked off, so
    // 0x10 - 0x20 gives 0xF0 and leaves its neighbours alone.
    for (int s = 0; s < 32; s += 8) out |= (((a >> s) - (b >> s)) & 0xFF) << s;
    return out;
}

uint32_t Predict(uint32_t type, uint32_t left, uint32_t above, uint32_t upperLeft)
{
    // Bit 0 of the type picks the predictor and the bits above it the colour transform: type 5 is
    // the average with transform 2.
    return (type & 1) ? AverageUpPredict(left, above) : MedianEdgePredict(left, above, upperLeft);
}

// Size of a residual word as a coder sees it: the magnitudes of its bytes as signed values.
uint32_t Cost(uint32_t word)
{
    uint32_t c = 0;
    for (int s = 0; s < 32; s += 8) {
        const uint32_t v = (word >> s) & 0xFF;
        // 255 counts as 1 and 128 as 128, so small steps down are as cheap as small steps up.
        c += std::min(v, 256 - v);
    }
    return c;
}

}  // namespace

int32_t FilterRowResidualCount(int32_t width, const FilterRowLayout& layout)
{
    // The products are taken in 64 bits so that a large oddSkip cannot overflow the test.
    if (width <= 0 || layout.oddSkip < 0 || int64_t(layout.wordsPerBlock) < 8 * (1 + int64_t(layout.oddSkip)))
        return 0;
    int64_t need = 0;
    for (int32_t i = 0; 8 * int64_t(i) < width; ++i) {
        const int32_t w = std::min<int32_t>(8, width - 8 * i);
        // A short odd block is moved by its own width, not by 8. With 16 words per block and
        // oddSkip 1, a row of 12 pixels has block 1 at 16 + 4 = 20 and needs 24 words.
        const int64_t base = int64_t(i) * layout.wordsPerBlock + ((i & 1) ? int64_t(layout.oddSkip) * w : 0);
        need = std::max(need, base + w);
    }
    // A count that does not fit an int32_t is reported as 0, just like a refused layout.
    return need > INT32_MAX ? 0 : int32_t(need);
}

uint32_t MedianEdgePredict(uint32_t left, uint32_t above, uint32_t upperLeft)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const int32_t a = (left >> s) & 0xFF, b = (above >> s) & 0xFF, c = (upperLeft >> s) & 0xFF;
        // With a = 10 and b = 50, c = 60 gives 10, c = 5 gives 50 and c = 30 gives 30. The sum is
        // used only when c lies strictly between a and b, so the result stays between them too and
        // fits the byte.
        const int32_t v = c >= std::max(a, b) ? std::min(a, b) : c <= std::min(a, b) ? std::max(a, b) : a + b - c;
        out |= uint32_t(v) << s;
    }
    return out;
}

uint32_t AverageUpPredict(uint32_t left, uint32_t above)
{
    uint32_t out = 0;
    // Halves round up: 3 and 4 give 4.
    for (int s = 0; s < 32; s += 8) out |= ((((left >> s) & 0xFF) + ((above >> s) & 0xFF) + 1) / 2) << s;
    return out;
}

// The mask keeps the index inside the 16 matrices, whatever the higher bits hold.
uint32_t InverseColourTransform(uint32_t transform, uint32_t delta) { return Apply(Inverses()[transform & 15], delta); }

uint32_t ColourTransform(uint32_t transform, uint32_t residual) { return Apply(kForward[transform & 15], residual); }

std::vector<uint8_t> ChooseFilterTypes(const uint32_t* previous, const uint32_t* current, int32_t width,
                                       uint32_t initial)
{
    std::vector<uint8_t> types;
    uint32_t left = initial, upperLeft = initial;
    for (int32_t x0 = 0; x0 < width; x0 += 8) {
        const int32_t w = std::min<int32_t>(8, width - x0);
        uint32_t best = 0, bestCost = UINT32_MAX;
        for (uint32_t type = 0; type < 32; ++type) {
            // Every trial starts again from the pixels before the block, so the types are compared
            // on equal terms.
            uint32_t p = left, u = upperLeft, cost = 0;
            for (int32_t j = 0; j < w; ++j) {
                const uint32_t delta = SubBytes(current[x0 + j], Predict(type, p, previous[x0 + j], u));
                cost += Cost(InverseColourTransform(type >> 1, delta));
                p = current[x0 + j];
                u = previous[x0 + j];
            }
            // The strict comparison keeps the lowest type on a tie.
            if (cost < bestCost) {
                bestCost = cost;
                best = type;
            }
        }
        types.push_back(uint8_t(best));
        // The real pixels are carried on, not predictions, so the type chosen for one block has no
        // effect on the costs of the next.
        left = current[x0 + w - 1];
        upperLeft = previous[x0 + w - 1];
    }
    return types;
}

std::vector<uint32_t> EncodeFilterRow(const uint32_t* previous, const uint32_t* current, int32_t width,
                                      const uint8_t* types, const FilterRowLayout& layout)
{
    // A count of 0 leaves `words` empty; the loop below tests for that and so never writes into
    // it.
    std::vector<uint32_t> words(size_t(FilterRowResidualCount(width, layout)), 0);
    uint32_t p = layout.initial, u = layout.initial;
    for (int32_t i = 0; 8 * int64_t(i) < width && !words.empty(); ++i) {
        const int32_t w = std::min<int32_t>(8, width - 8 * i);
        const size_t base = size_t(i) * size_t(layout.wordsPerBlock) + ((i & 1) ? size_t(layout.oddSkip) * size_t(w) : 0);
        for (int32_t j = 0; j < w; ++j) {
            const int32_t x = 8 * i + j;
            const uint32_t delta = SubBytes(current[x], Predict(types[i], p, previous[x], u));
            // With the bit clear, a block's words are reversed within its own width: in a block of
            // 4 pixels, pixel 0 goes to slot 3. Prediction still runs from left to right.
            const size_t slot = (layout.direction & 1) ? size_t(j) : size_t(w - 1 - j);
            // The inverse is stored because the decoder applies the forward transform, which then
            // yields `delta` again.
            words[base + slot] = InverseColourTransform(types[i] >> 1u, delta);
            p = current[x];
            u = previous[x];
        }
    }
    return words;
}

}  // namespace kest_tools
