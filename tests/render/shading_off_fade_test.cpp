// SfShadingOffFade: the edge extension, the box blur, the level chains, the stages of each
// mode, short durations, and the timer's line.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/pcount.h"
#include "fade_fixture.h"
#include "platform/dialog.h"
#include "render/sf_shading_off_fade.h"

namespace {

using namespace kest_fade_test;
using ShadingOffTest = EngineFixture;
using Fade = SfShadingOffFade;

// Lane 0 is the lowest byte; the narrowing cast drops the lanes above the chosen one.
uint8_t Byte(uint32_t p, int lane) { return uint8_t(p >> (8 * lane)); }

TEST_F(ShadingOffTest, BoxBlurOfUniformAndOfRandomPictures) {
    auto src = Solid(20, 15, 0xFFFFFFFF);
    auto dst = Solid(20, 15, 0x01020304);
    Fade::BoxBlur11(dst.get(), src.get());
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            // The blur writes width - 11 by height - 11 pixels starting at (5, 5), here 9 x 4. An
            // 11 x 11 window would also fit at x = 14 and y = 9, but that column and row keep what
            // the target held.
            const bool middle = x >= 5 && x < 14 && y >= 5 && y < 9;
            // White loses one step: 121 * 255 * 541 >> 16 = 254, or 0xFE, in each of the four
            // lanes.
            ASSERT_EQ(At(dst.get(), x, y), middle ? 0xFEFEFEFEu : 0x01020304u) << x << "," << y;
        }
    // The sliding sums against the box summed out in full.
    auto noise = Solid(29, 17, 0);
    // The fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 rng(7);
    for (int32_t y = 0; y < 17; ++y)
        for (int32_t x = 0; x < 29; ++x) noise->GetRowTable()[y][x] = rng();
    auto out = Solid(29, 17, 0);
    Fade::BoxBlur11(out.get(), noise.get());
    // 17 - 11 = 6 rows and 29 - 11 = 18 columns are written. Here x and y name the window's top
    // left corner, and its result lands 5 further right and down.
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 18; ++x)
            for (int lane = 0; lane < 4; ++lane) {
                uint32_t sum = 0;
                for (int32_t j = 0; j < 11; ++j)
                    for (int32_t i = 0; i < 11; ++i) sum += Byte(At(noise.get(), x + i, y + j), lane);
                // 541 / 65536 is slightly less than 1 / 121 and the shift rounds down, so a blur
                // can't brighten a lane. The largest product, 30855 * 541, still fits 32 bits.
                ASSERT_EQ(Byte(At(out.get(), 5 + x, 5 + y), lane), (sum * 541) >> 16) << x << "," << y;
            }
}

TEST_F(ShadingOffTest, EdgeExtension) {
    // A 3 x 2 frame: W = 14, H = 13.
    auto p = Solid(14, 13, 0);
    // Six different values, so a border pixel copied from the wrong place shows up.
    const uint32_t middle[2][3] = {{0x11, 0x22, 0x33}, {0x44, 0x55, 0x66}};
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) p->GetRowTable()[5 + y][5 + x] = middle[y][x];
    Fade::ExtendEdges(p.get());
    // Each border pixel repeats the nearest frame pixel: (0, 0) gives 0x11 and (13, 12) gives
    // 0x66. The border is 5 wide at the left and top and 6 at the right and bottom.
    auto expected = [&](int32_t x, int32_t y) { return middle[std::clamp(y - 5, 0, 1)][std::clamp(x - 5, 0, 2)]; };
    for (int32_t y = 0; y < 13; ++y)
        for (int32_t x = 0; x < 14; ++x) ASSERT_EQ(At(p.get(), x, y), expected(x, y)) << x << "," << y;
}

TEST_F(ShadingOffTest, LevelsLoseOneStepPerBlur) {
    auto levels = Fade::BuildLevels(Solid(30, 20, 0xC8C8C8).get());
    ASSERT_EQ(levels.size(), 3u);
    const uint32_t expected[3] = {0xC5C5C5, 0xBDBDBD, 0xB5B5B5};  // 197, 189, 181: 3, 11 and 19 blurs
    for (size_t i = 0; i < 3; ++i) {
        // 30 + 11: a level keeps the border around the frame.
        EXPECT_EQ(levels[i]->GetSize()->cx, 41);
        // The frame starts at (5, 5) inside a level, so these are its first pixel, its last one (5
        // + 29, 5 + 19) and one inside.
        for (auto [x, y] : {std::pair{5, 5}, std::pair{34, 24}, std::pair{20, 12}})
            EXPECT_EQ(At(levels[i].get(), x, y) & 0xFFFFFF, expected[i]) << i;
    }
    // Mode 2: the old frame (200) blurred 1, 3 and 9 times, each mixed with the new frame's
    // (100) levels 81, 89, 97 at 63, 127 and 191.
    auto mix = [](uint32_t under, uint32_t over, int32_t opacity) {
        // Mixing single pixels with the engine's own Blt gives the expected values the same
        // rounding as the real levels.
        auto a = Solid(1, 1, under * 0x010101);
        a->Blt(Solid(1, 1, over * 0x010101).get(), 0, 0, opacity, nullptr, nullptr, nullptr, 0);
        return At(a.get(), 0, 0) & 0xFF;
    };
    const uint32_t r0 = mix(199, 81, 63);
    // Two further blurs take one step each, making three in all; the six in the next line make
    // nine.
    const uint32_t r1 = mix(r0 - 2, 89, 127);
    const uint32_t r2 = mix(r1 - 6, 97, 191);
    auto mixed = Fade::BuildMixedLevels(Solid(30, 20, 0xC8C8C8).get(), Solid(30, 20, 0x646464).get());
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(At(mixed[0].get(), 12, 12) & 0xFF, r0);
    EXPECT_EQ(At(mixed[1].get(), 12, 12) & 0xFF, r1);
    EXPECT_EQ(At(mixed[2].get(), 12, 12) & 0xFF, r2);
}

TEST_F(ShadingOffTest, Stages) {
    ref_ptr<Fade> fade(new Fade(0, 0));
    struct Case {
        int32_t elapsed;
        uint32_t stage, stageOpacity;
        int32_t fadeOpacity;
    };
    // At 1500 the eased time is 3000 * (1 - cos(pi / 4)) = 878: stage 0, 878 * 255 / 1000.
    const Case cases[] = {{0, 0, 0, 0}, {1500, 0, 223, 127}, {3000, 3, 0, 255}};
    for (const Case& c : cases) {
        // The fade opacity follows the plain time, 1500 * 255 / 3000 = 127, while stage and stage
        // opacity follow the eased time.
        fade->Step(3000, c.elapsed, nullptr);
        EXPECT_EQ(fade->GetStage(), c.stage) << c.elapsed;
        EXPECT_EQ(fade->GetStageOpacity(), c.stageOpacity) << c.elapsed;
        EXPECT_EQ(fade->GetFadeOpacity(), c.fadeOpacity) << c.elapsed;
    }
    uint32_t stage = 0, opacity = 0;
    // Mode 2 cuts the duration into four spans of 250 and StageAt does no easing: 600 is 100 into
    // span 2, and 100 * 255 / 250 = 102.
    Fade::StageAt(2, 1000, 600, stage, opacity);
    EXPECT_EQ(stage, 2u);
    EXPECT_EQ(opacity, 102u);
    // Modes outside 0 to 2, on either side, become 2.
    EXPECT_EQ(ref_ptr<Fade>(new Fade(7, 1))->GetMode(), 2);
    EXPECT_EQ(ref_ptr<Fade>(new Fade(-1, 0))->GetMode(), 2);
}

TEST_F(ShadingOffTest, ShortDurationsEndOnTheNewFrame) {
    auto from = Solid(12, 9, 0x204080);
    auto to = Solid(12, 9, 0xF0E0D0);
    for (int32_t mode = 0; mode <= 2; ++mode)
        for (int32_t ms : {0, 5, 8, 15, -20}) {
            ref_ptr<Fade> fade(new Fade(mode, 0));
            fade->BeginFrom(ms, from.get());
            fade->BeginFromTo(ms, from.get(), to.get());
            auto target = Solid(12, 9, 0);
            // The clamp gives durations of 0 and -20 one Step and Draw at t = 0, and that single
            // draw must already show the new frame.
            for (int32_t t = 0; t <= std::max(ms, 0); ++t) {
                fade->Step(ms, t, to.get());
                fade->Draw(target.get(), nullptr, to.get());
            }
            EXPECT_EQ(At(target.get(), 0, 0) & 0xFFFFFF, 0xF0E0D0u) << mode << "/" << ms;
            EXPECT_EQ(At(target.get(), 11, 8) & 0xFFFFFF, 0xF0E0D0u) << mode << "/" << ms;
            fade->End();
            EXPECT_TRUE(fade->GetLevels().empty());
        }
}

TEST_F(ShadingOffTest, TheRectangleHasNoEffect) {
    auto from = Solid(16, 12, 0x102030);
    auto to = Solid(16, 12, 0xA0B0C0);
    ref_ptr<Fade> fade(new Fade(2, 0));
    fade->BeginFromTo(1000, from.get(), to.get());
    fade->Step(1000, 400, to.get());
    auto whole = Solid(16, 12, 0);
    auto part = Solid(16, 12, 0);
    // Both targets start black, so a draw limited to this corner would leave black pixels in one
    // of them and fail the comparison.
    const RECT corner{0, 0, 2, 2};
    fade->Draw(whole.get(), nullptr, to.get());
    fade->Draw(part.get(), &corner, to.get());
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(At(part.get(), x, y), At(whole.get(), x, y));
}

TEST_F(ShadingOffTest, BuildTimePrintedOnce) {
    // The switch outlives the test, so its old value is put back below, ahead of the assertions
    // that could leave the function early.
    const bool was = kp::IsDebugOutputEnabled();
    kp::SetDebugOutputEnabled(true);
    testing::internal::CaptureStderr();
    {
        // The block destroys the fade and the timer before the capture is read, so a second line
        // printed on destruction would be counted too.
        ref_ptr<Fade> fade(new Fade(0, 0));
        fade->BeginFromTo(100, Solid(8, 8, 0).get(), Solid(8, 8, 0).get());
        KestPCount timer("label");
        timer.Print();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    kp::SetDebugOutputEnabled(was);
    const std::string label = "バッファ作成 ";
    const size_t at = err.find(label);
    // The search must succeed before going on, since the substring below is cut out relative to
    // this position.
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.find(label, at + 1), std::string::npos);
    const size_t end = err.find('\n', at);
    ASSERT_NE(end, std::string::npos);
    // Everything between the label and the line's end must be digits, so a unit or a sign would
    // fail.
    const std::string number = err.substr(at + label.size(), end - at - label.size());
    EXPECT_FALSE(number.empty());
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos) << number;
    const size_t other = err.find("label ");
    ASSERT_NE(other, std::string::npos);
    EXPECT_EQ(err.find("label ", other + 1), std::string::npos);
}

}  // namespace
