// KestSpriteBox: pending colour and fill type taken over at composition, and the fill it draws
// (opacity from colour and world alpha, upright rectangle, scaled rectangle, rotated
// quadrilateral, clip, additive type). Each drawing is compared with the fill called directly
// with the expected arguments on a copy of the same picture.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/bg.h"
#include "sprite/sprite_box.h"
#include "tests/render/bg_fixture.h"
#include "tests/core/input_fixture.h"

namespace {

using kest_bg_test::MakeBg;
using kest_bg_test::Pixels;

constexpr uint32_t kGround = 0xFF204080;  // opaque picture, alpha byte set

class SpriteBoxTest : public InputFrameTest {
protected:
    // Composes the box (no parent) and draws it into a new 320 x 240 picture for one dirty
    // rectangle (the whole picture by default).
    ref_ptr<IKBg> DrawBox(KestSpriteBox& box, const RECT& dirty = RECT{0, 0, 320, 240}) {
        ref_ptr<IKBg> picture = MakeBg(320, 240, false, kGround);
        box.UpdateWorldState(nullptr, nullptr);
        box.Draw(picture.get(), box.GetWorldState(), &dirty);
        return picture;
    }
    // A picture like DrawBox's with FillArea called directly.
    static ref_ptr<IKBg> Filled(uint32_t colour, int32_t opacity, const RECT& area, int32_t type = 0) {
        ref_ptr<IKBg> picture = MakeBg(320, 240, false, kGround);
        const RECT clip{0, 0, 320, 240};
        picture->FillArea(colour, opacity, &area, &clip, type);
        return picture;
    }
};

TEST_F(SpriteBoxTest, NewBoxIsOpaqueWhiteAndChangesShowAtTheNextComposition) {
    ref_ptr<KestSpriteBox> box(new KestSpriteBox());
    KestColor c{};
    box->GetColor(&c);
    EXPECT_EQ((std::vector<int>{c.r, c.g, c.b, c.a}), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(box->GetFillType(), 0);
    EXPECT_EQ(box->GetFlags(), 3u);
    box->SetSize(16, 16);
    box->UpdateWorldState(nullptr, nullptr);
    EXPECT_FALSE(box->UpdateWorldState(nullptr, nullptr));

    struct Case {
        const char* name;
        KestColor colour;
        int32_t type;
        bool changed;
    };
    const Case cases[] = {
        {"same colour", {255, 255, 255, 255}, 0, false},
        {"red byte", {254, 255, 255, 255}, 0, true},
        {"alpha byte", {254, 255, 255, 0}, 0, true},
        {"fill type", {254, 255, 255, 0}, 1, true},
        {"back, all at once", {255, 255, 255, 255}, 0, true},
    };
    for (const Case& k : cases) {
        box->SetColor(k.colour);
        box->SetFillType(k.type);
        box->GetColor(&c);
        EXPECT_EQ(c.a, k.colour.a) << k.name;  // pending at once
        EXPECT_EQ(box->GetFillType(), k.type) << k.name;
        EXPECT_EQ(box->UpdateWorldState(nullptr, nullptr), k.changed) << k.name;
        EXPECT_FALSE(box->UpdateWorldState(nullptr, nullptr)) << k.name;
    }
}

TEST_F(SpriteBoxTest, OpacityIsColourAlphaTimesWorldAlpha) {
    struct Case {
        uint8_t colourAlpha, worldAlpha;
        int32_t opacity;  // -1: nothing drawn
    };
    const Case cases[] = {{255, 255, 255}, {255, 128, 128}, {255, 0, -1}, {128, 255, 128}, {128, 128, 64}, {0, 255, -1}};
    for (const Case& k : cases) {
        ref_ptr<KestSpriteBox> box(new KestSpriteBox());
        box->SetPosition(10, 20, 0);
        box->SetSize(100, 50);
        box->SetColor(KestColor{0x10, 0x80, 0xF0, k.colourAlpha});
        box->SetAlpha(k.worldAlpha);
        ref_ptr<IKBg> drawn = DrawBox(*box);
        ref_ptr<IKBg> expected = k.opacity < 0 ? MakeBg(320, 240, false, kGround)
                                               : Filled(0x1080F0, k.opacity, RECT{10, 20, 110, 70});
        EXPECT_EQ(Pixels(drawn.get()), Pixels(expected.get())) << int(k.colourAlpha) << " x " << int(k.worldAlpha);
    }
}

TEST_F(SpriteBoxTest, ScaledBoxFillsItsRectangleAndRotatedItsQuadrilateral) {
    // Scaled by 2 without rotation: the scaled rectangle through the rectangle fill, which
    // writes the colour word (alpha byte 0) on an opaque picture.
    ref_ptr<KestSpriteBox> scaled(new KestSpriteBox());
    scaled->SetPosition(100, 50, 0);
    scaled->SetSize(40, 20);
    scaled->SetColor(KestColor{0xFF, 0, 0, 255});
    const float scale[16] = {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    scaled->SetMatrix(scale);
    ref_ptr<IKBg> drawn = DrawBox(*scaled);
    EXPECT_EQ(Pixels(drawn.get()), Pixels(Filled(0xFF0000, 255, RECT{100, 50, 180, 90}).get()));
    EXPECT_EQ(drawn->GetRowTable()[60][120], 0x00FF0000u);

    // Rotated by 30 degrees about its centre: the quadrilateral through the polygon fill, which
    // keeps the alpha byte.
    ref_ptr<KestSpriteBox> rotated(new KestSpriteBox());
    rotated->SetPosition(200, 120, 0);
    rotated->SetCenter(20, 20);
    rotated->SetSize(40, 40);
    rotated->SetColor(KestColor{0xFF, 0, 0, 255});
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    const float turn[16] = {c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    rotated->SetMatrix(turn);
    drawn = DrawBox(*rotated);
    // Corners of a 40 x 40 square turned by 30 degrees about (200, 120), truncated.
    const POINT corners[4] = {{192, 92}, {227, 112}, {172, 127}, {207, 147}};
    ref_ptr<IKBg> expected = MakeBg(320, 240, false, kGround);
    const RECT all{0, 0, 320, 240};
    expected->FillPolygon(corners, 0xFF0000, 255, &all, 0);
    EXPECT_EQ(Pixels(drawn.get()), Pixels(expected.get()));
    EXPECT_EQ(drawn->GetRowTable()[120][200], 0xFFFF0000u);  // alpha byte kept
    EXPECT_EQ(drawn->GetRowTable()[101][181], kGround);      // the unrotated corner is outside
}

TEST_F(SpriteBoxTest, ClipAndFillType) {
    ref_ptr<KestSpriteBox> box(new KestSpriteBox());
    box->SetPosition(10, 20, 0);
    box->SetSize(100, 50);
    box->SetColor(KestColor{0x40, 0x40, 0x40, 255});

    // The dirty rectangle clips; a world clip that misses it draws nothing.
    ref_ptr<IKBg> drawn = DrawBox(*box, RECT{0, 0, 50, 240});
    EXPECT_EQ(Pixels(drawn.get()), Pixels(Filled(0x404040, 255, RECT{10, 20, 50, 70}).get()));
    const RECT away{200, 0, 320, 240};
    box->SetClipRect(&away);
    drawn = DrawBox(*box, RECT{0, 0, 100, 240});
    EXPECT_EQ(Pixels(drawn.get()), Pixels(MakeBg(320, 240, false, kGround).get()));
    const RECT part{0, 0, 30, 240};
    box->SetClipRect(&part);
    drawn = DrawBox(*box);
    EXPECT_EQ(Pixels(drawn.get()), Pixels(Filled(0x404040, 255, RECT{10, 20, 30, 70}).get()));
    box->SetClipRect(nullptr);

    // Fill type 1 adds the colour.
    box->SetFillType(1);
    drawn = DrawBox(*box);
    EXPECT_EQ(Pixels(drawn.get()), Pixels(Filled(0x404040, 255, RECT{10, 20, 110, 70}, 1).get()));
    EXPECT_EQ(drawn->GetRowTable()[30][30] & 0xFFFFFF, 0x6080C0u);
}

}  // namespace
