// The ending on the demo game set-up: the snow flakes against a test-side generator, their
// fall, swing and fade; the fin sequence's press and white fade; the staff roll's minigame call.
#include <cmath>
#include <string>
#include <vector>

#include "game/stand_in_log.h"
#include "minigame/events.h"
#include "platform/headless.h"
#include "platform/random.h"
#include "screens/ending.h"
#include "screens/fin_snow.h"
#include "tests/game/window_fixture.h"

using namespace game_test;

namespace {

// The program's generator, kept on the test's side.
struct Generator {
    uint32_t state;
    int32_t Next() {
        // The product wraps modulo 2^32, which unsigned arithmetic guarantees; a signed state
        // would overflow.
        state = state * 214013u + 2531011u;
        // Bits 16 to 30 give 0 to 32767, so a draw is never negative and the remainders taken by
        // the tests stay in range.
        return static_cast<int32_t>((state >> 16) & 32767);
    }
};

class EndingTest : public GameWindowTest {
protected:
    // Walks the root's job enumeration and adds one for each job whose dynamic_cast to T succeeds,
    // so classes derived from T count too. Each BeginEnum needs its EndEnum.
    template <class T>
    int32_t CountInTree() {
        int32_t n = 0;
        KestJobEnumHandle h = Root()->BeginEnum();
        for (KestJob* j = Root()->NextEnum(h); j != nullptr; j = Root()->NextEnum(h)) n += dynamic_cast<T*>(j) != nullptr;
        Root()->EndEnum(h);
        return n;
    }
};

TEST_F(EndingTest, FlakesDrawTheirValuesInOrder) {
    kp::SeedScriptRandom(4711);
    // Same seed as the program's generator, and set once for all five flakes: one draw too many or
    // too few in a constructor shifts every later value.
    Generator g{4711};
    for (int i = 0; i < 5; ++i) {
        ref_ptr<Fin_Snow> flake(new Fin_Snow());
        // Checked last but drawn first, because the draws must follow the constructor's order.
        const int32_t delay = g.Next() % 7000;
        // Start heights run from -66 to -165, above the window's top edge.
        EXPECT_EQ(flake->GetStartY(), -(g.Next() % 100) - 66) << i;
        EXPECT_EQ(flake->GetCentreX(), g.Next() % 800) << i;
        EXPECT_EQ(flake->GetAmplitude(), g.Next() % 45 + 5) << i;
        EXPECT_EQ(flake->GetSwingTime(), g.Next() % 1000 + 1000) << i;
        EXPECT_EQ(flake->IsMovingLeft(), g.Next() % 2 == 0) << i;
        EXPECT_EQ(flake->GetFallCounter().GetTime(), -delay) << "the first fall waits its delay";
        ASSERT_NE(flake->GetFlake(), nullptr);
        EXPECT_GT(flake->GetFlake()->GetSize()[0], 0) << "the snow picture";
    }
}

TEST_F(EndingTest, FlakeFallsFadesAndSwingsWithEasing) {
    kp::SeedScriptRandom(99);
    ref_ptr<Fin_Snow> flake(new Fin_Snow());
    const int32_t sy = flake->GetStartY();
    const struct {
        int32_t a;
        int32_t y;
        int32_t alpha;
    } fall[] = {{-500, -500 / 15 + sy, 255}, {0, sy, 255}, {999, 999 / 15 + sy, 255}, {1000, 1000 / 15 + sy, 255},
                {5200, 5200 / 15 + sy, 101}, {7999, 7999 / 15 + sy, 0}, {8000, 8000 / 15 + sy, 0}};
    // Integer division truncates toward zero, so at -500 the flake is 33 pixels above its start.
    // The 101 at 5200 is one below the exact 102 of a straight fade from 1000 to 8000, so a change
    // of rounding shows here.
    for (const auto& c : fall) {
        const Fin_Snow::Look look = flake->LookAt(c.a, 0);
        EXPECT_EQ(look.y, c.y) << c.a;
        EXPECT_EQ(look.alpha, c.alpha) << c.a;
    }
    const int32_t cx = flake->GetCentreX(), amp = flake->GetAmplitude(), t = flake->GetSwingTime();
    // A swing starts at the end opposite to its direction: moving left with centre 400 and
    // amplitude 20, it goes from 420 to 380.
    const int32_t from = flake->IsMovingLeft() ? cx + amp : cx - amp;
    const int32_t to = flake->IsMovingLeft() ? cx - amp : cx + amp;
    EXPECT_EQ(flake->LookAt(0, 0).x, from);
    EXPECT_EQ(flake->LookAt(0, t).x, to);
    EXPECT_TRUE(flake->LookAt(0, t).reachedEnd);
    EXPECT_FALSE(flake->LookAt(0, t / 2).reachedEnd);
    // The same float steps as the program: pi as 3.141592 in single precision.
    const float h = (std::cos(3.141592f - 3.141592f * static_cast<float>(t / 3) / static_cast<float>(t)) + 1.0f) * 0.5f;
    // A third of the way through the time, h is about 0.25, so a swing from 420 to 380 has only
    // reached about 410.
    EXPECT_EQ(flake->LookAt(0, t / 3).x, static_cast<int32_t>((1.0f - h) * from + h * to));
    // Slow at the ends, fast in the middle.
    const int32_t edge = std::abs(flake->LookAt(0, t / 10).x - flake->LookAt(0, 0).x);
    // Both spans last about a tenth of the swing, so the distances compare as speeds.
    const int32_t middle = std::abs(flake->LookAt(0, t / 2 + t / 20).x - flake->LookAt(0, t / 2 - t / 20).x);
    EXPECT_LT(edge, middle);

    // At the target end the swing flips and starts again.
    const bool left = flake->IsMovingLeft();
    flake->GetSwingCounter().Reset(t + 5, 0);
    flake->OnFrame();
    EXPECT_NE(flake->IsMovingLeft(), left);
    // The 5 ms of overshoot are not carried into the new swing.
    EXPECT_LT(flake->GetSwingCounter().GetTime(), 5);
    // Past y 600 the flake starts again at once.
    flake->GetFallCounter().Reset((600 - sy) * 15, 0);
    // The counter value solves a / 15 + sy = 600; with sy at -66 it is 9990, well after the flake
    // became invisible at 8000. The restart goes to 0, with no new delay.
    flake->OnFrame();
    EXPECT_EQ(flake->GetFallCounter().GetTime(), 0);
}

TEST_F(EndingTest, WhiteFadeSteps) {
    const struct {
        int32_t t, alpha;
    } cases[] = {{0, 0}, {1500, 127}, {2999, 254}, {3000, 255}, {4000, 255}};
    for (const auto& c : cases) EXPECT_EQ(AvgFinWhiteAlpha(c.t), c.alpha) << c.t;
    // Single and double precision must truncate to the same alpha at each millisecond before the
    // end; 1500 gives 127.5 and so 127.
    for (int32_t t = 0; t < 3000; ++t) {
        EXPECT_EQ(AvgFinWhiteAlpha(t), static_cast<int32_t>(static_cast<float>(t) / 3000.0f * 255.0f)) << t;
        EXPECT_EQ(AvgFinWhiteAlpha(t), static_cast<int32_t>(static_cast<double>(t) / 3000.0 * 255.0)) << t;
    }
}

TEST_F(EndingTest, FinSequenceWaitsForAFreshPressThenFadesToWhite) {
    // The key is held from before and released late; only the click afterwards ends the snow.
    kp::headless::InjectKey(0x0D, true);
    // Each offset counts from the line before: the key is released at 6000, the click lands at
    // 8020 and a second one at 8140, during the fade.
    kp::headless::LoadScriptText("+6000 key return up\n+2000 move 400 300\n+20 button left down\n+20 button left up\n"
                                 "+100 button left down\n+20 button left up\n");
    // Other sprites may already exist, so the end is compared with this count and not with zero.
    const int32_t sprites = CountInTree<KestSpriteBg>();
    const uint32_t start = kp::headless::Now();
    AvgRunFinSequence();
    const uint32_t took = kp::headless::Now() - start;
    EXPECT_GE(took, 8020u + 3000u) << "the press, then the full white fade";
    EXPECT_LT(took, 8020u + 3200u) << "presses during the fade change nothing";
    EXPECT_EQ(CountInTree<Fin_Snow>(), 5) << "still there the frame it returns";
    KestRunFrame();
    EXPECT_EQ(CountInTree<Fin_Snow>(), 0);
    EXPECT_EQ(CountInTree<KestSpriteBg>(), sprites) << "nor the closing picture or the white";
}

TEST_F(EndingTest, StaffRollPlaysTheHardChartOnlyForRankOne) {
    // The minigame's first event line says how the staff roll called it; Escape (the skip)
    // ends the roll soon after.
    const struct {
        // Rank 2 tells a test for exactly one from a test for non-zero.
        const char* rank;
        const char* start;
    } cases[] = {{"1", "start mode 0 song 120 bg 5132 hard 1 option 1"},
                 {"0", "start mode 0 song 120 bg 5132 hard 0 option 1"},
                 {"2", "start mode 0 song 120 bg 5132 hard 0 option 1"}};
    std::vector<std::string> games;
    ZbSetEventSink([&games](const std::string& line) { games.push_back(line); });
    for (const auto& c : cases) {
        SetIniValue(GameDir(dir) / "game.ini", "rank", c.rank);
        // The sink stays set across the cases; without this, front() would still be the first
        // case's line.
        games.clear();
        // Escape comes at 6000, after the 3000 ms fade checked below.
        kp::headless::LoadScriptText("+6000 key escape down\n+50 key escape up\n");
        const uint32_t start = kp::headless::Now();
        AvgRunStaffRoll(true);
        EXPECT_GE(kp::headless::Now() - start, 3000u) << "the white fade with the music";
        ASSERT_FALSE(games.empty()) << c.rank;
        EXPECT_EQ(games.front(), c.start) << c.rank;
    }
    ZbSetEventSink(nullptr);
}

}  // namespace
