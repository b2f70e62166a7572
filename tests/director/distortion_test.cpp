// The distortion: the grid's size and fixed borders, the seeded grid, the picture at strength
// 0, and the page effect's fades with its effector leaving the root job.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core/root_job.h"
#include "director/sc_distortion.h"
#include "platform/random.h"
#include "render/bg.h"
#include "tests/director/effect_fixture.h"

namespace {

using namespace director_test;
using Plugin = KestEffectDistortion::DistortionPulugin;

// Checks the distortion from its grid up to the page effect that runs it. BuildGrid lays out the
// points and draws their random values, MoveGrid places them for a time in milliseconds, and Draw
// paints the source through them at a strength taken from the effector's alpha. The last test
// starts the effect from a page line, follows its fades over real frames, and watches its effector
// enter and leave the root job.
TEST_F(EffectTest, DistortionGridSizeAndFixedBorders) {
    struct Case {
        int32_t w, h, cell, columns, rows, lastBaseX;
    };
    // Partial cells count as whole ones: 800 / 100 gives 8 cells and 9 columns, while 810 gives 9
    // cells and 10 columns, the last at 810 and not at 900. A cell of 0 is held to 8 pixels, so
    // 800 / 8 + 1 = 101 columns and 600 / 8 + 1 = 76 rows.
    const Case cases[] = {{800, 600, 100, 9, 7, 800}, {810, 600, 100, 10, 7, 810}, {800, 600, 0, 101, 76, 800}};
    for (const Case& c : cases) {
        Plugin plugin(c.cell, c.cell, 1.0f, 1.0f);
        plugin.BuildGrid(c.w, c.h);
        ASSERT_EQ(plugin.GetColumns(), c.columns) << c.w;
        ASSERT_EQ(plugin.GetRows(), c.rows) << c.w;
        const auto& grid = plugin.GetGrid();
        EXPECT_EQ(grid[c.columns - 1].baseX, c.lastBaseX);
        plugin.MoveGrid(777);
        for (int32_t i = 0; i < c.rows; ++i) {
            for (int32_t j = 0; j < c.columns; ++j) {
                const DistortionGridPoint& p = grid[static_cast<size_t>(i) * c.columns + j];
                const bool edgeX = j == 0 || j == c.columns - 1;
                const bool edgeY = i == 0 || i == c.rows - 1;
                // Each border fixes only its own axis, so a point may slide along its edge;
                // corners are fixed in both.
                if (edgeX) {
                    EXPECT_EQ(p.x, p.baseX);
                }
                if (edgeY) {
                    EXPECT_EQ(p.y, p.baseY);
                }
                // A point circles its base within half a cell.
                EXPECT_LE(std::abs(p.x - p.baseX), std::max(c.cell, 8) / 2);
                EXPECT_LE(std::abs(p.y - p.baseY), std::max(c.cell, 8) / 2);
            }
        }
    }
}

TEST_F(EffectTest, DistortionGridSeededDrawsAndPositions) {
    // Seeding has to come before BuildGrid, which makes the draws. The expected ones equal the
    // last two digits less 50: 41 - 50 = -9, 67 - 50 = 17 and 34 - 50 = -16.
    kp::SeedScriptRandom(1);
    Plugin plugin(100, 100, 1.0f, 1.0f);
    plugin.BuildGrid(800, 600);
    // 41, 18467, 6334: the first point's draws are -9, 17, -16.
    const DistortionGridPoint& first = plugin.GetGrid()[0];
    EXPECT_FLOAT_EQ(first.phase, -0.9f);
    EXPECT_FLOAT_EQ(first.angularSpeed, 17.0f * 2.09439342143014e-4f / 10.0f);
    EXPECT_FLOAT_EQ(first.radiusFrequency, -16.0f * 2.09439349418972e-5f / 10.0f);
    // An inner point at 0 ms: radius a quarter cell (sin 0 = 0), on its circle at its phase.
    plugin.MoveGrid(0);
    // With 9 columns, index 10 is row 1, column 1, whose base is (100, 100). The reference stays
    // on the grid's own point and so shows the next MoveGrid too.
    const DistortionGridPoint& inner = plugin.GetGrid()[9 + 1];
    EXPECT_EQ(inner.x, static_cast<int32_t>(25.0f * std::sin(inner.phase) + 100.0f));
    EXPECT_EQ(inner.y, static_cast<int32_t>(25.0f * std::cos(inner.phase) + 100.0f));
    plugin.MoveGrid(250);
    // The sine plus 1 runs from 0 to 2, which keeps the radius between 0 and 50, half of the 100
    // pixel cell.
    const float radius = (std::sin(250.0f * inner.radiusFrequency) + 1.0f) * 25.0f;
    const float angle = 250.0f * inner.angularSpeed + inner.phase;
    EXPECT_EQ(inner.x, static_cast<int32_t>(radius * std::sin(angle) + 100.0f));
    EXPECT_EQ(inner.y, static_cast<int32_t>(radius * std::cos(angle) + 100.0f));
}

TEST_F(EffectTest, DistortionAtStrengthZeroShowsThePictureUnchanged) {
    ref_ptr<IKBg> source = KestCreateBgSized(200, 100, false, false);
    auto* bits = reinterpret_cast<uint32_t*>(source->GetBits());
    // The unsigned product wraps and the shift leaves 24 bits, so the colours vary from pixel to
    // pixel while the top byte stays 0xFF.
    for (int32_t i = 0; i < 200 * 100; ++i) bits[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    ref_ptr<KestEffectDistortion> effector(new KestEffectDistortion(20, 20, 1.0f, 1.0f));
    Plugin* plugin = effector->GetDistortion();
    plugin->Attach(effector.get());
    plugin->Update(source.get());
    plugin->MoveGrid(400);
    const RECT clip{0, 0, 200, 100};
    // The pass at 255 must change the picture; it proves that the moved grid has an effect, so
    // that equality at 0 means something.
    for (int32_t alpha : {255, 0}) {
        effector->SetAlpha(static_cast<uint8_t>(alpha));
        ref_ptr<IKBg> target = KestCreateBgSized(200, 100, false, false);
        plugin->Draw(target.get(), &clip, source.get());
        const bool same = std::memcmp(target->GetBits(), source->GetBits(), 200 * 100 * 4) == 0;
        EXPECT_EQ(same, alpha == 0) << alpha;
    }
}

class YugamiTest : public EffectTest {
protected:
    Effect_Yugami* Running() {
        for (KestJob* child : Children(director->GetRootSprite())) {
            if (auto* effect = dynamic_cast<Effect_Yugami*>(child)) return effect;
        }
        return nullptr;
    }
    static bool InRootJob(KestJob* job) {
        for (KestJob* child : Children(KestIfSingleton<KestRootJob>::Get(IID_KestRootJobInstance))) {
            if (child == job) return true;
        }
        return false;
    }
};

TEST_F(YugamiTest, FadesInAndOutAndLeavesNoEffector) {
    ref_ptr<IKCDBNode> line = Line("yugami", {{"id", "w"}, {"fadein_time", "1000"}, {"fadeout_time", "200"}});
    RunPage({line});
    KestRunFrame();  // children join at the parent's next step
    Effect_Yugami* effect = Running();
    ASSERT_NE(effect, nullptr);
    // This reference outlives the effect, so that alpha and membership can be read after the
    // fade-out.
    ref_ptr<KestEffectDistortion> effector(effect->GetEffector());
    ASSERT_NE(effector.get(), nullptr);
    EXPECT_TRUE(InRootJob(effector.get()));
    KestTimeCounter clock;
    clock.Reset(0, 0);
    while (clock.GetTime() < 500) KestRunFrame();
    // Half of the 1000 ms fade-in gives 255 / 2, about 127. The margin of 8 covers some 31 ms, as
    // alpha rises by 0.255 each millisecond.
    EXPECT_NEAR(effector->GetAlpha(), 127, 8);
    while (clock.GetTime() < 1100) KestRunFrame();
    EXPECT_EQ(effector->GetAlpha(), 255);
    // The entry goes: a fade-out of 200 ms, then the effector and the effect leave.
    NextPage();
    // Deleting the entry is not enough: the next effect step has to run for the director to notice
    // that it is gone.
    player->page->DeleteNode("effect/continual/w");
    RunPage({});
    Frames(30);
    EXPECT_EQ(effector->GetAlpha(), 0);
    EXPECT_FALSE(InRootJob(effector.get()));
    EXPECT_EQ(Running(), nullptr);
    // A later "yugami" starts a new one.
    NextPage();
    RunPage({line});
    Frames(2);
    Effect_Yugami* again = Running();
    ASSERT_NE(again, nullptr);
    ref_ptr<KestEffectDistortion> second(again->GetEffector());
    EXPECT_TRUE(InRootJob(second.get()));
    // The director's stage goes: so does the effector.
    director->Stop();
    KestRunFrame();
    EXPECT_FALSE(InRootJob(second.get()));
}

}  // namespace
