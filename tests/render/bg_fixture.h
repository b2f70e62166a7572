// Shared by the surface tests: a heap or bitmap surface filled with one colour, with the
// blend tables the drawing operations read already built.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>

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

}  // namespace kest_bg_test
