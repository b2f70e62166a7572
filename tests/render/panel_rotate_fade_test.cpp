// SfPanelFade and SfRotateFade: panel geometry and timing, the pattern tables, each panel's
// turn, and the angles, scales and drawing of the rotate fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "fade_fixture.h"
#include "render/fade_math.h"
#include "render/sf_panel_fade.h"
#include "render/sf_rotate_fade.h"

namespace {

using namespace kest_fade_test;
using PanelFadeTest = EngineFixture;
using RotateFadeTest = EngineFixture;

// Checks how a picture is divided into square panels and how the canvas grows where whole panels
// do not fit its height. Both are settled by BeginFrom, so no Step is needed.
TEST_F(PanelFadeTest, PanelsAndCanvas) {
    struct Case {
        int32_t w, h, size, panels, canvasW, canvasH;
    };
    // In these cases the panel size is an eighth of the width, but at least 1. 1024 / 8 = 128, and
    // 600 rows need five panels, so the canvas is 640 high and the spare 40 rows are split above
    // and below. A width of 7 would give 0, so the size is 1 and there are 7 * 3 = 21 panels.
    const Case cases[] = {
        {800, 600, 100, 48, 800, 600},   // 8 x 6, no border
        {1024, 600, 128, 40, 1024, 640}, // 8 x 5, 20 rows of border above and below
        {40, 30, 5, 48, 40, 30},
        {7, 3, 1, 21, 7, 3},
    };
    for (const Case& c : cases) {
        auto from = Solid(c.w, c.h, 0xFF8040);
        ref_ptr<SfPanelFade> fade(new SfPanelFade(0));
        fade->BeginFrom(1000, from.get());
        EXPECT_EQ(fade->GetPanelSize(), c.size) << c.w;
        EXPECT_EQ(int32_t(fade->GetPanels().size()), c.panels) << c.w;
        ASSERT_NE(fade->GetCanvas(), nullptr);
        EXPECT_EQ(fade->GetCanvas()->GetSize()->cx, c.canvasW) << c.w;
        EXPECT_EQ(fade->GetCanvas()->GetSize()->cy, c.canvasH) << c.w;
    }
    auto from = Solid(1024, 600, 0xFF8040);
    ref_ptr<SfPanelFade> fade(new SfPanelFade(0));
    fade->BeginFrom(1000, from.get());
    // The four reads sit on both sides of each border: the picture fills canvas rows 20 to 619,
    // and rows 19 and 620 are still black.
    EXPECT_EQ(At(fade->GetCanvas(), 0, 19), 0u);
    EXPECT_EQ(At(fade->GetCanvas(), 0, 20), 0xFF8040u);
    EXPECT_EQ(At(fade->GetCanvas(), 1023, 619), 0xFF8040u);
    EXPECT_EQ(At(fade->GetCanvas(), 1023, 620), 0u);
    // The first panel's centre lies in target coordinates: above the picture by the border.
    EXPECT_EQ(fade->GetPanels()[0].centreX, 64);
    EXPECT_EQ(fade->GetPanels()[0].centreY, 44);
}

TEST_F(PanelFadeTest, Timing) {
    auto from = Solid(800, 600, 0);
    ref_ptr<SfPanelFade> fade(new SfPanelFade(0));
    fade->BeginFrom(1000, from.get());
    // Half of the duration is one panel's turn and the other half spreads the starts. A start is
    // the turn time times the panel's table value, divided by the table's maximum plus one, so the
    // last panel ends at 489 + 500 = 989, inside the 1000.
    EXPECT_EQ(fade->GetTurnTime(), 500);
    EXPECT_EQ(fade->GetPanels().front().start, 10);  // 500 * 1 / 49
    EXPECT_EQ(fade->GetPanels().back().start, 489);  // 500 * 48 / 49

    // Not started: unturned, scale 1, opaque, on the corners (-b, -b), (b, -b), (1 - b, b), (b, b + 1).
    fade->Step(1000, 9, nullptr);
    // This reference is read again after later Steps, so the test relies on Step changing the
    // panels in place.
    const SfPanelFade::Panel& first = fade->GetPanels()[0];
    EXPECT_EQ(first.opacity, 255);
    // With b = 50 and the centre at (50, 50), the third corner is (-49, 50) and lands on (1, 100),
    // and the fourth is (50, 51) and lands on (100, 101).
    const POINT expected[4] = {{0, 0}, {100, 0}, {1, 100}, {100, 101}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(first.destination[i].x, expected[i].x) << i;
        EXPECT_EQ(first.destination[i].y, expected[i].y) << i;
    }
    // Half way through its turn: t = 0.5.
    fade->Step(1000, 10 + 250, nullptr);
    // The angle eases out as 1 - (1 - t)^2, which is 0.75 of the full turn at t = 0.5, while the
    // opacity follows the remaining (1 - t)^2. The scale has its own curve, a quarter sine wave.
    const float angle = 0.5235987f * (1.0f - 0.25f);
    const float scale = 1.0f + 0.2f * KestFadeSin(0.5f * 3.141592f * 0.5f);
    EXPECT_EQ(first.opacity, 63);  // 255 * 0.25
    const POINT mid = KestFadeTurn(50.0f, 51.0f, angle, scale, 50.0f, 50.0f);
    EXPECT_EQ(first.destination[3].x, mid.x);
    EXPECT_EQ(first.destination[3].y, mid.y);
    // Done: turned by pi / 6 at scale 1.2, and gone.
    fade->Step(1000, 1000, nullptr);
    for (const auto& p : fade->GetPanels()) EXPECT_EQ(p.opacity, 0);
    const POINT done = KestFadeTurn(-50.0f, -50.0f, 0.5235987f, 1.2f, 50.0f, 50.0f);
    EXPECT_EQ(first.destination[0].x, done.x);
    EXPECT_EQ(first.destination[0].y, done.y);

    auto to = Solid(800, 600, 0x00FF00);
    // A colour found in neither picture, so a pixel that Draw left out would show up in the
    // samples below.
    auto target = Solid(800, 600, 0x123456);
    const RECT all{0, 0, 800, 600};
    fade->Draw(target.get(), &all, to.get());
    for (int32_t y = 0; y < 600; y += 37)
        for (int32_t x = 0; x < 800; x += 41) ASSERT_EQ(At(target.get(), x, y), 0x00FF00u);
}

TEST(PanelPatterns, TablesAsWritten) {
    struct Case {
        int32_t pattern, index, value, max;
    };
    // The index is the panel and the value its place in the order of starts. The maximum is
    // checked because it sets the divisor for the start times: a wrong one would shift every
    // panel.
    const Case cases[] = {
        {0, 0, 1, 48},  {0, 47, 48, 48}, {1, 0, 7, 27},  {1, 10, 2, 27},  {2, 26, 0, 47}, {2, 0, 47, 47},
        {3, 8, 23, 47}, {3, 26, 47, 47}, {4, 1, 7, 48},  {4, 40, 6, 48},  {5, 0, 6, 48},  {5, 47, 43, 48},
        {6, 0, 48, 48}, {6, 47, 1, 48},  {7, 7, 1, 27},  {7, 45, 21, 27},
    };
    for (const Case& c : cases) {
        const int32_t* t = SfPanelFade::PatternTable(c.pattern);
        EXPECT_EQ(t[c.index], c.value) << c.pattern << "/" << c.index;
        EXPECT_EQ(*std::max_element(t, t + 48), c.max) << c.pattern;
    }
    // Numbers outside the range yield table 0 itself. The comparison is between pointers, so an
    // equal copy would not pass.
    for (int32_t odd : {-1, 8, 100, INT32_MIN}) EXPECT_EQ(SfPanelFade::PatternTable(odd), SfPanelFade::PatternTable(0));
}

TEST_F(PanelFadeTest, EmptyPictureAndNegativeDuration) {
    // A picture that was never given a size makes no panels. BeginFrom still succeeds, and Draw
    // then has to give the new picture at once.
    ref_ptr<IKBg> empty(new KestBg);
    ref_ptr<SfPanelFade> none(new SfPanelFade(3));
    EXPECT_EQ(none->BeginFrom(1000, empty.get()), S_OK);
    EXPECT_TRUE(none->GetPanels().empty());
    auto to = Solid(4, 4, 0xABCDEF);
    auto target = Solid(4, 4, 0);
    none->Step(1000, 500, to.get());
    none->Draw(target.get(), nullptr, to.get());
    EXPECT_EQ(At(target.get(), 3, 3), 0xABCDEFu);

    ref_ptr<SfPanelFade> negative(new SfPanelFade(-2));
    // A negative duration gives a turn time of 0, not -50. Elapsed time 0 then already counts as
    // the end of each turn, so the panels are gone without a division by the turn time deciding
    // it.
    negative->BeginFrom(-100, Solid(16, 12, 0).get());
    EXPECT_EQ(negative->GetTurnTime(), 0);
    negative->Step(0, 0, nullptr);
    for (const auto& p : negative->GetPanels()) {
        EXPECT_EQ(p.start, 0);
        EXPECT_EQ(p.opacity, 0);
    }
}

TEST_F(RotateFadeTest, ProgressAndPose) {
    ref_ptr<SfRotateFade> fade(new SfRotateFade(0x02, 0.5f));
    struct Case {
        int32_t ms, elapsed;
        float progress;
    };
    // Progress is 1 - (1 - x)^2, so half the time gives 0.75. Time before the start is held at 0,
    // and a duration below zero counts as finished. These results are exact in binary, which
    // permits EXPECT_EQ on floats.
    const Case cases[] = {{1000, 0, 0.0f}, {1000, -5, 0.0f}, {1000, 500, 0.75f}, {1000, 1000, 1.0f}, {-10, 0, 1.0f}};
    for (const Case& c : cases) {
        fade->Step(c.ms, c.elapsed, nullptr);
        EXPECT_EQ(fade->GetProgress(), c.progress) << c.ms << "/" << c.elapsed;
    }
    // PoseAt depends on the progress passed in and not on the last Step. The old picture grows
    // from scale 1 to 2 as it turns away, and the new one shrinks from 2 to 1 and arrives upright.
    const SfRotateFade::Pose end = fade->PoseAt(1.0f);
    EXPECT_NEAR(end.oldAngle / 3.141592f, 0.741, 0.001);
    EXPECT_EQ(end.newAngle, 0.0f);
    EXPECT_EQ(end.oldScale, 2.0f);
    EXPECT_EQ(end.newScale, 1.0f);
    const SfRotateFade::Pose start = fade->PoseAt(0.0f);
    EXPECT_EQ(start.oldAngle, 0.0f);
    EXPECT_EQ(start.newAngle, 3.141592f * 2.0f * 0.5f);
    EXPECT_EQ(start.oldScale, 1.0f);
    EXPECT_EQ(start.newScale, 2.0f);

    ref_ptr<SfRotateFade> reversed(new SfRotateFade(0x07, 0.5f));
    const SfRotateFade::Pose a = fade->PoseAt(0.4f), b = reversed->PoseAt(0.4f);
    // Without this check the next comparison could pass on zero angles, since 0 equals -0.
    EXPECT_NE(a.oldAngle, 0.0f);
    EXPECT_EQ(b.oldAngle, -a.oldAngle);
    EXPECT_EQ(b.newAngle, -a.newAngle);

    POINT corners[4];
    SfRotateFade::Corners(800, 600, 0.0f, 1.0f, corners);
    // The corner order is top left, top right, bottom left, bottom right, not a walk around the
    // edge.
    const POINT expected[4] = {{0, 0}, {800, 0}, {0, 600}, {800, 600}};
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(corners[i].x == expected[i].x && corners[i].y == expected[i].y) << i;
}

TEST_F(RotateFadeTest, WithoutFlagsAPlainCrossFade) {
    auto from = Solid(20, 10, 0x204060);
    auto to = Solid(20, 10, 0xE0C0A0);
    ref_ptr<SfRotateFade> fade(new SfRotateFade(0, 0.5f));
    fade->BeginFrom(1000, from.get());
    fade->Step(1000, 300, to.get());
    auto target = Solid(20, 10, 0);
    fade->Draw(target.get(), nullptr, to.get());
    // The same two blits done by hand: the old picture opaque, then the new one at 130, from
    // progress 0.51 * 255 = 130.05 cut down. Comparing with real blits keeps the rounding of the
    // blend out of the test.
    auto expected = Solid(20, 10, 0);
    expected->Blt(from.get(), 0, 0, 255, nullptr, nullptr, nullptr, 0);
    expected->Blt(to.get(), 0, 0, KestTruncToInt32(fade->GetProgress() * 255.0f), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(At(target.get(), 7, 7), At(expected.get(), 7, 7));
    // These two make sure that the pictures were really mixed, as the comparison above would also
    // hold if neither blit blended.
    EXPECT_NE(At(target.get(), 7, 7), 0x204060u);
    EXPECT_NE(At(target.get(), 7, 7), 0xE0C0A0u);
}

TEST_F(RotateFadeTest, UncoveredAreasKeepTheTarget) {
    // Both frames turn a quarter turn in all; half way neither covers the top-right corner.
    auto from = Solid(800, 600, 0x101010);
    auto to = Solid(800, 600, 0x202020);
    ref_ptr<SfRotateFade> fade(new SfRotateFade(0x03, 0.25f));
    fade->BeginFrom(1000, from.get());
    // 293 of 1000 ms gives 1 - 0.707^2, a progress of almost exactly one half.
    fade->Step(1000, 293, to.get());
    // Neither frame contains this colour, so a pixel that still has it was not drawn on. The
    // centre, which both frames cover, must have lost it.
    auto target = Solid(800, 600, 0xFACADE);
    const RECT all{0, 0, 800, 600};
    fade->Draw(target.get(), &all, to.get());
    EXPECT_EQ(At(target.get(), 799, 0), 0xFACADEu);
    EXPECT_EQ(At(target.get(), 0, 599), 0xFACADEu);
    EXPECT_NE(At(target.get(), 400, 300), 0xFACADEu);
}

}  // namespace
