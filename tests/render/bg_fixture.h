// Shared by the surface tests: a heap or bitmap surface filled with one colour or with random
// words, with the blend tables the drawing operations read already built, and readers of its
// pixels.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/bg.h"
#include "render/blend_tables.h"

namespace kest_bg_test {

inline ref_ptr<IKBg> MakeBg(int32_t w, int32_t h, bool alpha, uint32_t fill = 0, bool dib = false)
{
    KestBuildBlendTables();
    ref_ptr<IKBg> bg(new KestBg);
    EXPECT_EQ(bg->Create(w, h, alpha, dib), S_OK);
    bg->Fill(fill, nullptr);
    return bg;
}

// A heap surface of random pixel words (the same for the same seed).
inline ref_ptr<IKBg> RandomBg(int32_t w, int32_t h, bool alpha, uint32_t seed)
{
    auto bg = MakeBg(w, h, alpha);
    std::mt19937 rng(seed);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) bg->GetRowTable()[y][x] = rng();
    return bg;
}

// Every pixel, rows top to bottom.
inline std::vector<uint32_t> Pixels(IKBg* bg)
{
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < bg->GetSize()->cy; ++y)
        for (int32_t x = 0; x < bg->GetSize()->cx; ++x) out.push_back(bg->GetRowTable()[y][x]);
    return out;
}

// Rows of '#' (written) and '.' (still the sentinel).
inline std::string Map(IKBg* bg, uint32_t sentinel)
{
    std::string out;
    for (int32_t y = 0; y < bg->GetSize()->cy; ++y) {
        for (int32_t x = 0; x < bg->GetSize()->cx; ++x) out += bg->GetRowTable()[y][x] == sentinel ? '.' : '#';
        out += '\n';
    }
    return out;
}

}  // namespace kest_bg_test
