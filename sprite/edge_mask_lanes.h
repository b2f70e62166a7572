// The edge mask's vector form over N 16-bit lanes (see KestEdgeMask in sprite/font_maker.h):
// every byte of a mask row takes the steps of its square in the same order as the reference
// (glyph rows top to bottom, each left to right), so the row's bytes advance together, step by
// step. Glyph columns outside the picture are no step at all: those lanes keep their value
// (their step multiplies by 256 and adds 0).
// Each product (255 - a) c fits 16 bits. Included by the file of each lane count; internal
// linkage, so that each instance is compiled for its own target.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// The vector of N lanes (spelled out per count: the vector attribute takes no template size).
template <int N>
struct EdgeLanesOf;
template <>
struct EdgeLanesOf<8> {
    typedef uint16_t Type __attribute__((vector_size(16)));
};
template <>
struct EdgeLanesOf<16> {
    typedef uint16_t Type __attribute__((vector_size(32)));
};

template <int N>
std::vector<uint8_t> KestEdgeMaskLanes(uint32_t* const* rows, int32_t w, int32_t h, int32_t widen, int32_t reach) {
    using Lanes = typename EdgeLanesOf<N>::Type;
    auto load = [](const uint16_t* p) {
        Lanes v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    const int32_t mw = w + 2 * widen;
    const int32_t mh = h + 2 * widen;
    std::vector<uint8_t> mask(size_t(std::max(mw, 0)) * std::max(mh, 0), 0);
    if (w < 1 || h < 1 || mw < 1 || mh < 1) return mask;
    const int32_t span = 2 * reach;
    const int32_t chunks = (mw + N - 1) / N;
    // Glyph column gx sits at index gx + span of a padded row, so that mask byte x's step d
    // reads index x + d; the padding reaches past the last lane of the last chunk.
    const size_t padded = size_t(chunks) * N + size_t(span) + 1;
    // Working rows kept from call to call: a glyph's mask is made for every glyph rendered,
    // and these would be most of its allocations.
    struct Scratch {
        std::vector<uint16_t> alpha, weight, c;
        std::vector<uint8_t> inkedRow;
    };
    thread_local Scratch scratch;
    // Each step is c = a + ((m c) >> 8) with m = 255 - a. A column outside the picture is no
    // step: there a = 0 and m = 256, which leaves c as it is (256 c fits 16 bits), so the
    // lanes need no mask to keep their value.
    std::vector<uint16_t>& alpha = scratch.alpha;
    alpha.assign(padded * size_t(h), 0);
    std::vector<uint16_t>& weight = scratch.weight;
    weight.assign(padded * size_t(h), 256);
    std::vector<uint8_t>& inkedRow = scratch.inkedRow;
    inkedRow.assign(size_t(h), 0);
    for (int32_t gy = 0; gy < h; ++gy) {
        uint16_t* a = alpha.data() + size_t(gy) * padded + span;
        uint16_t* m = weight.data() + size_t(gy) * padded + span;
        uint32_t ink = 0;
        for (int32_t gx = 0; gx < w; ++gx) {
            a[gx] = static_cast<uint16_t>(rows[gy][gx] >> 24);
            m[gx] = static_cast<uint16_t>(255 - a[gx]);
            ink |= a[gx];
        }
        inkedRow[size_t(gy)] = ink != 0;
    }
    // The lanes live in plain memory: a vector type as a container's element loses its
    // alignment, so every access goes through an unaligned load or store. The loops go through
    // plain pointers, which the compiler keeps in registers across the stores.
    std::vector<uint16_t>& c = scratch.c;
    c.resize(size_t(chunks) * N);
    uint16_t* const lanes = c.data();
    const uint16_t* const alphaRows = alpha.data();
    const uint16_t* const weightRows = weight.data();
    const uint8_t* const inked = inkedRow.data();
    for (int32_t y = 0; y < mh; ++y) {
        const int32_t gy0 = std::max(0, y - span), gy1 = std::min(h - 1, y);
        // Until a step meets ink every lane stays 0, whatever the steps: skip the blank rows.
        int32_t first = gy0;
        while (first <= gy1 && !inked[first]) ++first;
        if (first > gy1) continue;
        std::fill(lanes, lanes + size_t(chunks) * N, uint16_t{0});
        for (int32_t gy = first; gy <= gy1; ++gy) {
            const uint16_t* a = alphaRows + size_t(gy) * padded;
            const uint16_t* m = weightRows + size_t(gy) * padded;
            for (int32_t k = 0; k < chunks; ++k) {
                Lanes ck = load(lanes + size_t(k) * N);
                for (int32_t d = 0; d <= span; ++d) {
                    const size_t at = size_t(k) * N + size_t(d);
                    ck = load(a + at) + ((load(m + at) * ck) >> 8);
                }
                std::memcpy(lanes + size_t(k) * N, &ck, sizeof ck);
            }
        }
        uint8_t* out = mask.data() + size_t(y) * mw;
        for (int32_t x = 0; x < mw; ++x) out[x] = static_cast<uint8_t>(lanes[x]);
    }
    return mask;
}

}  // namespace

// The sixteen-lane instance, compiled for AVX2 (call only when the active level is AVX2).
std::vector<uint8_t> KestEdgeMaskAvx2(uint32_t* const* rows, int32_t w, int32_t h, int32_t widen, int32_t reach);
