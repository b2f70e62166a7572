// The colour-table filter: its table from a picture or the grey ramp, and what Draw recolours.
#include <gtest/gtest.h>

#include "director/sc_sepia_sprite.h"
#include "render/bg.h"
#include "tests/sprite/sprite_fixture.h"

namespace {

using SepiaSpriteTest = sprite_test::SpriteFrameTest;

ref_ptr<IKBg> Picture(int32_t w, int32_t h, uint32_t first) {
    ref_ptr<IKBg> bg = KestCreateBgSized(w, h, false, false);
    uint32_t** rows = bg->GetRowTable();
    uint32_t v = first;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) rows[y][x] = v++;
    }
    return bg;
}

TEST_F(SepiaSpriteTest, TableFromPictureOrGreyRamp) {
    struct Case {
        int32_t w, h;
        uint32_t index, expected;
    };
    const Case cases[] = {
        {0, 0, 127, 0x7F7F7F},                 // no picture: the grey ramp
        {16, 1, 0, 0x00123400},                // picture pixels, alpha cleared
        {16, 1, 15, 0x0012340F},
        {16, 1, 16, 0x101010},                 // beyond the picture: the ramp
        {256, 2, 255, 0x001234FF},             // only the first row of 256 x 2
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        ref_ptr<IKBg> bg = k.w > 0 ? Picture(k.w, k.h, 0xFF123400u) : ref_ptr<IKBg>();
        ref_ptr<KestScSepiaSprite> sprite(new KestScSepiaSprite(bg.get()));
        EXPECT_EQ(sprite->GetTable()[k.index], k.expected);
    }
}

TEST_F(SepiaSpriteTest, DrawRecoloursInsideClipAndPicture) {
    ref_ptr<KestScSepiaSprite> sprite(new KestScSepiaSprite(nullptr));
    ref_ptr<IKBg> target = KestCreateBgSized(8, 4, true, false);
    target->Fill(0xFFFF8000u, nullptr);  // red 255, green 128, blue 0, opaque
    KestSprite::DrawState state;
    const RECT rect{-5, 0, 4, 100};  // reaches outside the picture on two sides
    sprite->Draw(target.get(), &state, &rect);
    uint32_t** rows = target->GetRowTable();
    EXPECT_EQ(rows[0][0], 0x007F7F7Fu);  // mean 383 / 3, alpha cleared
    EXPECT_EQ(rows[3][3], 0x007F7F7Fu);
    EXPECT_EQ(rows[0][4], 0xFFFF8000u);

    // A dirty rectangle outside the clip, and a matrix in force: untouched.
    target->Fill(0xFFFF8000u, nullptr);
    state.clip = 1;
    state.clipRect = RECT{6, 0, 8, 4};
    sprite->Draw(target.get(), &state, &rect);
    EXPECT_EQ(rows[0][0], 0xFFFF8000u);
    state.clip = 0;
    state.matrixFlag = 1;
    sprite->Draw(target.get(), &state, &rect);
    EXPECT_EQ(rows[0][0], 0xFFFF8000u);
}

TEST_F(SepiaSpriteTest, IgnoresItsOwnMatrixAndRedrawsOnANewTable) {
    ref_ptr<KestScSepiaSprite> sprite = Add(new KestScSepiaSprite(nullptr));
    sprite->SetSize(800, 600);
    const float m[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    sprite->SetMatrix(m);
    EXPECT_EQ(sprite->GetMatrix(), nullptr);
    Frame();
    Frame();
    EXPECT_FALSE(sprite->UpdateWorldState(nullptr, sprite->GetWorldState()->target));
    sprite->SetTable(nullptr);
    EXPECT_TRUE(sprite->UpdateWorldState(nullptr, sprite->GetWorldState()->target));
    EXPECT_FALSE(sprite->UpdateWorldState(nullptr, sprite->GetWorldState()->target));
}

}  // namespace
