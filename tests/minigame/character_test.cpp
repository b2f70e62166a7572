// The dancing character on the demo game's pictures and the player's "game/effect": the still
// picture, the head, body and hair swings read back from the sprites' matrices, the stop rule of
// each part and the cycling background. Expected angles are worked out here in the same
// single-precision steps the character takes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ease_value.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "data/cdb.h"
#include "game/app_class.h"
#include "game/game_fixture.h"
#include "minigame/character.h"
#include "scenario/sc_player.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/manual_counter.h"

namespace {

constexpr int W = kDemoDancerW;

// The half-swing weight, step by step in single precision with pi = 3.141592.
float Weight(int t) {
    const float pi = 3.141592f;
    const float ms = static_cast<float>(t < 0 ? 0 : t > 1000 ? 1000 : t);
    const float turned = pi - pi * ms / 1000.0f;
    return (std::cos(turned) + 1.0f) / 2.0f;
}
float Head(int t, int dir) {
    return dir == 0 ? KestEaseValue<float>(0, 1000, t, -0.2f, 0.2f) : KestEaseValue<float>(0, 1000, t, 0.2f, -0.2f);
}
float Body(int t, int dir) {
    const float w = Weight(t);
    return dir == 0 ? 0.1f * (1.0f - w) - 0.1f * w : 0.1f * w - 0.1f * (1.0f - w);
}
float Hair(int t, int dir) {
    const float w = Weight(t);
    return dir == 0 ? 0.2f * w - 0.2f * (1.0f - w) : 0.2f * (1.0f - w) - 0.2f * w;
}

// The angle a sprite's matrix turns by: its (cos, sin) entries must be those of one angle.
float Angle(KestSprite* s) {
    const float* m = s->GetMatrix();
    if (m == nullptr) return 0.0f;
    return std::atan2(m[1], m[0]);
}
// Exactly the rotation of angle a (the matrix's own cos and sin of the float angle).
void ExpectTurn(KestSprite* s, float a, const std::string& what) {
    const float* m = s->GetMatrix();
    ASSERT_NE(m, nullptr) << what;
    EXPECT_EQ(m[0], a == 0.0f ? 1.0f : std::cos(a)) << what;
    EXPECT_EQ(m[1], a == 0.0f ? 0.0f : std::sin(a)) << what << " want " << a << " got " << Angle(s);
}

int Cell(KestSpriteBg* s) {
    RECT r{};
    s->GetSourceRect(&r);
    return r.left / W;
}

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override {
        game_test::MakeGameFolder(dir);
        game = std::make_unique<KestGameSetup>(game_test::GameDir(dir).string());
        std::string error;
        ASSERT_TRUE(game->Start(error)) << error;
        KestQueryInstance<IKCounter>(IID_KestCounterInstance, realClock);
        clock = new KestManualCounter();
        KestRegisterInstance(IID_KestCounterInstance, clock.get());
        root = new KestRootJob();
        const int32_t size[2] = {800, 600};
        ASSERT_EQ(root->Init(size), S_OK);
    }
    void TearDown() override {
        dancer.release();
        if (root.get()) root->RemoveAllChildren();
        root.release();
        KestRegisterInstance(IID_KestCounterInstance, realClock.get());
    }

    // The character made with "game/effect" set to the text's value (null: no key), at clock 0.
    void Make(const char* effect) {
        IKCDBNode* global = AvgGetScPlayer()->GetGlobalNode();
        global->DeleteData("game/effect");
        if (effect) global->GetLong("game/effect")->Set(std::stoi(effect));
        clock->time = 0;
        dancer = new ZBC_Main();
        root->AddChild(dancer.get(), 20);
    }
    void FrameAt(int ms) {
        clock->time = ms;
        root->FramePass();
    }

    kest_test::TempDir dir;
    std::unique_ptr<KestGameSetup> game;
    ref_ptr<IKCounter> realClock;
    ref_ptr<KestManualCounter> clock;
    ref_ptr<KestRootJob> root;
    ref_ptr<ZBC_Main> dancer;
};

TEST_F(CharacterTest, StillPictureUnlessTheEffectIsOne) {
    for (const char* effect : {"0", "2", static_cast<const char*>(nullptr)}) {
        const std::string what = effect ? effect : "no key";
        Make(effect);
        EXPECT_EQ(dancer->GetFace(), nullptr) << what;
        KestSpriteBg* still = dancer->GetStill();
        ASSERT_NE(still, nullptr) << what;
        EXPECT_EQ(Cell(still), 1) << what;
        const struct {
            int mood, cell;
        } moods[] = {{3, 3}, {0, 0}, {9, 3}};  // past the last cell: the last
        for (const auto& m : moods) {
            EXPECT_EQ(dancer->SetMood(m.mood), S_OK);
            EXPECT_EQ(Cell(still), m.cell) << what << " mood " << m.mood;
        }
        for (int ms : {500, 1230, 2500}) FrameAt(ms);
        EXPECT_EQ(still->GetMatrix(), nullptr) << what;  // nothing turns
        dancer->StopDance();
        EXPECT_TRUE(dancer->IsStopRequested());
        FrameAt(3000);
        EXPECT_EQ(Cell(still), 3) << what;
        root->RemoveAllChildren();
    }
}

TEST_F(CharacterTest, SwingsOfHeadBodyAndHair) {
    Make("1");
    ASSERT_NE(dancer->GetFace(), nullptr);
    EXPECT_EQ(dancer->GetStill(), nullptr);
    EXPECT_EQ(Cell(dancer->GetFace()->GetPicture()), 1);
    ZBC_Hair* hair = dancer->GetHair();
    KestSprite* body = dancer->GetBody()->GetPicture();
    // ms: the frame's clock; head, body and hair: (elapsed, direction) of each swing's own
    // half-swing at that frame. The hair starts 250 ms behind; a frame past 1000 ms shows the
    // end angle and carries the rest into the next half-swing.
    const struct {
        int ms;
        int head, headDir, body, bodyDir, hair, hairDir;
    } frames[] = {
        {100, 100, 0, 100, 0, -150, 0},  {250, 250, 0, 250, 0, 0, 0},    {500, 500, 0, 500, 0, 250, 0},
        {1000, 1000, 0, 1000, 0, 750, 0}, {1230, 1230, 0, 1230, 0, 980, 0}, {1330, 330, 1, 330, 1, 1080, 0},
        {1400, 400, 1, 400, 1, 150, 1},  {2500, 1500, 1, 1500, 1, 1250, 1}, {2600, 600, 0, 600, 0, 350, 0},
    };
    for (const auto& f : frames) {
        FrameAt(f.ms);
        const std::string at = " at " + std::to_string(f.ms);
        ExpectTurn(dancer->GetFace(), Head(f.head, f.headDir), "face" + at);
        ExpectTurn(hair, Head(f.head, f.headDir), "head of the hair" + at);
        ExpectTurn(body, Body(f.body, f.bodyDir), "body" + at);
        ExpectTurn(hair->GetRight(), Hair(f.hair, f.hairDir), "right hair" + at);
        ExpectTurn(hair->GetLeft(), Hair(f.hair, f.hairDir), "left hair" + at);
    }
    // The worked values: the head 0 at 500 ms and +0.2 at 1000 ms, the body about +0.0707 at
    // 250 ms and about 0 at 500 ms, the hair -0.2 for its first 250 ms.
    EXPECT_EQ(Head(500, 0), 0.0f);
    EXPECT_EQ(Head(1000, 0), 0.2f);
    EXPECT_NEAR(Body(250, 0), 0.0707, 1e-4);
    EXPECT_NEAR(Body(500, 0), 0.0, 1e-6);
    EXPECT_EQ(Hair(0, 0), -0.2f);
    // Turns are about the origins: the head about the neck ("%center" of the face), whose
    // point stays where it is.
    const float* m = dancer->GetFace()->GetMatrix();
    int32_t ox = 0, oy = 0;
    dancer->GetFace()->GetOriginXY(&ox, &oy);
    EXPECT_EQ(ox, 90);
    EXPECT_EQ(oy, 100);
    EXPECT_NEAR(ox * m[0] + oy * m[4] + m[12], ox, 1e-3);
    EXPECT_NEAR(ox * m[1] + oy * m[5] + m[13], oy, 1e-3);
}

// StopDance after the frame at `stop` ms, then frames every 10 ms: the frame at which each
// part comes to rest at 0 and stays, and the angle it showed in the frame before.
TEST_F(CharacterTest, EachPartStopsByItsOwnRule) {
    const struct {
        int stop;
        int head, body, hair;  // first frame at angle 0
        float hairBefore;      // the hair's angle in the frame before it rests
    } cases[] = {
        // Head at 300 ms of direction 0 (-0.08): on to 0 at 500 ms. Body at 300 ms (+0.06, moving
        // down): on to its first angle of 0 or less. Hair at 50 ms of its own: at once.
        {300, 500, 500, 310, Hair(50, 0)},
        // Head at 700 ms (+0.08), body past 0 and hair at 450 ms (below 0): all at once.
        {700, 710, 710, 710, Hair(450, 0)},
        // Hair at 300 ms of its own (about -0.12): at once.
        {550, 560, 560, 560, Hair(300, 0)},
        // Hair at 700 ms of its own (about +0.12): on to +0.2, then 0 in the first frame of
        // its next half-swing (10 ms into direction 1).
        {950, 960, 960, 1270, Hair(1000, 0)},
    };
    for (const auto& c : cases) {
        Make("1");
        ZBC_Hair* hair = dancer->GetHair();
        KestSprite* body = dancer->GetBody()->GetPicture();
        dancer->SetMood(2);
        int at = 0;
        for (; at <= c.stop; at += 10) FrameAt(at);
        dancer->StopDance();
        EXPECT_TRUE(dancer->IsStopRequested());
        float hairLast = Angle(hair->GetRight());
        int headRest = 0, bodyRest = 0, hairRest = 0;
        for (; at <= 2500; at += 10) {
            FrameAt(at);
            const float h = Angle(hair->GetRight());
            if (!headRest && Angle(dancer->GetFace()) == 0.0f) headRest = at;
            if (!bodyRest && Angle(body) == 0.0f) bodyRest = at;
            if (!hairRest && h == 0.0f) {
                hairRest = at;
                EXPECT_FLOAT_EQ(hairLast, c.hairBefore) << c.stop;
            }
            hairLast = h;
            // Once at rest a part stays there.
            if (headRest) {
                EXPECT_EQ(Angle(dancer->GetFace()), 0.0f) << c.stop << " " << at;
            }
            if (bodyRest) {
                EXPECT_EQ(Angle(body), 0.0f) << c.stop << " " << at;
            }
            if (hairRest) {
                EXPECT_EQ(h, 0.0f) << c.stop << " " << at;
            }
        }
        EXPECT_EQ(headRest, c.head) << c.stop;
        EXPECT_EQ(bodyRest, c.body) << c.stop;
        EXPECT_EQ(hairRest, c.hair) << c.stop;
        EXPECT_FALSE(dancer->IsDancing());
        EXPECT_TRUE(dancer->GetBody()->IsDone());
        EXPECT_TRUE(hair->IsDone());
        // The mood stays, and a later mood still reaches the face.
        EXPECT_EQ(Cell(dancer->GetFace()->GetPicture()), 2) << c.stop;
        EXPECT_EQ(dancer->SetMood(3), S_OK);
        EXPECT_EQ(Cell(dancer->GetFace()->GetPicture()), 3) << c.stop;
        root->RemoveAllChildren();
    }
}

TEST_F(CharacterTest, BackgroundKeepsCyclingAfterTheStop) {
    Make("1");
    dancer->StopDance();
    ZBC_Bg* bg = dancer->GetBg();
    EXPECT_EQ(Cell(bg->GetPicture()), 0);
    // One cell per frame at most; the time past 1000 ms is carried into the next cell.
    const struct {
        int ms, cell;
    } frames[] = {
        {999, 0},  {1230, 1}, {1999, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {5000, 5},
        {6100, 0},  // 5 -> 0 with 100 ms carried
        {6999, 0}, {7000, 1}, {9400, 2}, {9400, 3},  // 2400 ms in one frame: one cell, 1400 carried
    };
    for (const auto& f : frames) {
        FrameAt(f.ms);
        EXPECT_EQ(bg->GetCell(), f.cell) << f.ms;
        EXPECT_EQ(Cell(bg->GetPicture()), f.cell) << f.ms;
    }
    EXPECT_EQ(Cell(dancer->GetFace()->GetPicture()), 1);
}

}  // namespace
