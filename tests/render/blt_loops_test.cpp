// The loops onto an opaque destination, the additive blits and FillAlpha.
#include <gtest/gtest.h>

#include "bg_fixture.h"
#include "core/interface_mng.h"
#include "platform/headless.h"
#include "platform/text.h"
#include "render/bg.h"
#include "render/blend_tables.h"
#include "render/blt_loops.h"

namespace {

using kest_bg_test::MakeBg;

uint32_t Grey(uint32_t a, uint32_t v) { return a << 24 | v * 0x010101u; }
uint32_t Blue(uint32_t p) { return p & 0xFF; }

// One pixel of `src` blitted onto one pixel of `dst` by Blt type 0 onto an opaque destination.
uint32_t BlitOne(uint32_t dst, uint32_t src, bool srcAlpha, int32_t opacity, int32_t type = 0)
{
    auto d = MakeBg(1, 1, false, dst);
    auto s = MakeBg(1, 1, srcAlpha, src);
    d->Blt(s.get(), 0, 0, opacity, nullptr, nullptr, nullptr, type);
    return d->GetBits()[0];
}

TEST(BltLoops, OpaqueFade)
{
    EXPECT_EQ(Blue(BlitOne(Grey(0, 100), Grey(0, 99), false, 254)), 98u);
    EXPECT_EQ(Blue(BlitOne(Grey(0, 100), Grey(0, 101), false, 254)), 100u);
    EXPECT_EQ(Blue(BlitOne(Grey(0, 0), Grey(0, 255), false, 128)), 126u);
    EXPECT_EQ(BlitOne(0x00123456, 0x00ABCDEF, false, 255), 0x00ABCDEFu);  // the copy is exact
}

TEST(BltLoops, AlphaAndItsFadeWeights)
{
    EXPECT_EQ(Blue(BlitOne(Grey(0, 255), Grey(128, 255), true, 255)), 254u);
    EXPECT_EQ(BlitOne(0x00123456, 0x00FFFFFF, true, 255) & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(BlitOne(0x00123456, 0xFFABCDEF, true, 255) & 0xFFFFFF, 0xABCDEFu);
    // Alternate opacities so the process-wide weight cache is rebuilt between calls.
    for (int round = 0; round < 3; ++round) {
        // op 200, a 255: w = 200: floor(255 * 200 / 256) + floor(0 * 55 / 256) = 199.
        EXPECT_EQ(Blue(BlitOne(Grey(0, 0), Grey(255, 255), true, 200)), 199u);
        // op 200, a 254: w = floor(254 * 200 / 256) = 198.
        EXPECT_EQ(Blue(BlitOne(Grey(0, 0), Grey(254, 256 - 1), true, 200)), 197u);  // floor(255*198/256)
        EXPECT_EQ(Blue(BlitOne(Grey(0, 0), Grey(255, 256 - 1), true, 100)), 99u);
        EXPECT_EQ(Blue(BlitOne(Grey(0, 77), Grey(0, 255), true, 100)), 77u);  // alpha 0: unchanged
    }
}

TEST(BltLoops, AdditiveFromBlt)
{
    // A black source lowers a non-zero channel by one and leaves 0 at 0.
    EXPECT_EQ(BlitOne(0x00C80000, 0x00000000, false, 255, 1), 0x00C70000u);
    EXPECT_EQ(Blue(BlitOne(Grey(0, 200), Grey(0, 100), false, 255, 1)), 255u);
    EXPECT_EQ(Blue(BlitOne(Grey(0, 200), Grey(0, 100), false, 128, 1)), 199u + 50u);
    // The alpha form: alpha 0 leaves d, else the destination weight stays 255.
    EXPECT_EQ(Blue(BlitOne(Grey(0, 200), Grey(0, 100), true, 255, 1)), 200u);
    EXPECT_EQ(Blue(BlitOne(Grey(0, 200), Grey(128, 100), true, 255, 1)), 199u + 49u);
}

TEST(BltLoops, AddAlphaRebuildsWeightsForEachColour)
{
    auto d = MakeBg(1, 1, false);
    auto s = MakeBg(1, 1, true, Grey(255, 100));
    auto* kd = static_cast<KestBg*>(d.get());
    // Colour 0 weights the destination by 255 - W(255, 255) = 0; colour 0xFFFFFF keeps 255.
    d->Fill(Grey(0, 200), nullptr);
    kd->BltAddAlpha(s.get(), 0, 0, 0x000000, 0xFFFFFF, nullptr, nullptr, nullptr);
    EXPECT_EQ(Blue(d->GetBits()[0]), 99u);
    d->Fill(Grey(0, 200), nullptr);
    kd->BltAddAlpha(s.get(), 0, 0, 0xFFFFFF, 0xFFFFFF, nullptr, nullptr, nullptr);
    EXPECT_EQ(Blue(d->GetBits()[0]), 255u);
    d->Fill(Grey(0, 200), nullptr);
    kd->BltAddAlpha(s.get(), 0, 0, 0x000000, 0xFFFFFF, nullptr, nullptr, nullptr);
    EXPECT_EQ(Blue(d->GetBits()[0]), 99u);
}

TEST(BltLoops, FillAlphaRect)
{
    struct Case {
        int32_t opacity;
        uint32_t maskAlpha, dst, colour, expected;
    };
    const Case cases[] = {
        {255, 255, 0x00000000, 0x00A0B0C0, 0x00A0B0C0},  // exactly the colour
        {255, 254, 0x00000000, 0x00FFFFFF, 0x00FCFCFC},  // w = 253: floor(255 * 253 / 256) = 252
        {255, 0, 0x00123456, 0x00FFFFFF, 0x00123456},    // unchanged
        {128, 255, 0x00FFFFFF, 0x00FFFFFF, 0x00FEFEFE},  // w = 127: 126 + 128 = 254
        {511, 255, 0x00000000, 0x00A0B0C0, 0x00A0B0C0},  // opacity is the low byte
        {256, 255, 0x00000000, 0x00A0B0C0, 0x00000000},  // low byte 0: nothing
    };
    for (const Case& c : cases) {
        auto d = MakeBg(1, 1, false, c.dst);
        auto mask = MakeBg(1, 1, true, c.maskAlpha << 24);
        EXPECT_EQ(d->FillAlpha(mask.get(), 0, 0, c.colour, c.opacity, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(d->GetBits()[0] & 0xFFFFFF, c.expected) << c.opacity << " " << c.maskAlpha;
    }
}

TEST(BltLoops, FillAlphaRefusesAnOpaqueMaskWithAUserValue)
{
    auto d = MakeBg(2, 2, false, 0x11111111);
    auto mask = MakeBg(2, 2, false);
    mask->SetUserValue(5);
    kp::headless::ClearMessageBoxes();
    EXPECT_EQ(d->FillAlpha(mask.get(), 0, 0, 0xFFFFFF, 255, nullptr, nullptr, nullptr), E_FAIL);
    EXPECT_EQ(d->GetBits()[0], 0x11111111u);
    const auto boxes = kp::headless::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, kp::Lit("エラー"));
    EXPECT_EQ(boxes[0].text, "FillAlpha:Can't use  this method");  // two spaces before "this"
}

TEST(BltLoops, RunsOfEightGiveTheSameResultAsSinglePixels)
{
    auto src = MakeBg(19, 3, true);
    for (int i = 0; i < 57; ++i) src->GetBits()[i] = uint32_t(i * 37 % 256) << 24 | uint32_t(i * 0x030507);
    auto whole = MakeBg(19, 3, false, 0x00808080);
    whole->Blt(src.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
    auto single = MakeBg(19, 3, false, 0x00808080);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 19; ++x) {
            const RECT one{x, y, x + 1, y + 1};
            single->Blt(src.get(), x, y, 255, &one, nullptr, nullptr, 0);
        }
    for (int i = 0; i < 57; ++i) ASSERT_EQ(whole->GetBits()[i] & 0xFFFFFF, single->GetBits()[i] & 0xFFFFFF) << i;
}

}  // namespace
