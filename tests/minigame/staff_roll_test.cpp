// The staff-roll text scrolled by the music's position, and the blinking skip sign. The text
// pictures are put into a picture manager's cache under the name the roll loads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fake_sprites.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "minigame/staff_roll.h"
#include "render/bg_mng.h"
#include "tests/sprite/picture_fixture.h"
#include "tools/common/manual_counter.h"
#include "tools/common/recording_music.h"

namespace {

constexpr const char* kText = "pic/parts/staffroll/text.pgx";

// A bare root job with a hand-set clock and music position, and a picture manager published
// before anything looks it up (the lookup is kept for the manager's lifetime).
class StaffRollTest : public fake::RootTest {
protected:
    void SetUp() override {
        fake::RootTest::SetUp();
        pictures = new KestBgMng();
        KestRegisterInstance(IID_KestBgMngInstance, pictures.get());
        clock = new KestManualCounter();
        KestRegisterInstance(IID_KestCounterInstance, clock.get());
        music = new KestRecordingMusic();
        music->Publish();
    }
    void TearDown() override {
        root->RemoveAllChildren();
        music->Withdraw();
        KestRegisterInstance(IID_KestCounterInstance, nullptr);
        pictures->ClearCache();
        held.release();
        KestRegisterInstance(IID_KestBgMngInstance, nullptr);
        pictures.release();
    }
    // One frame at a music position, 10 ms of engine time later.
    void Frame(int32_t position) {
        music->position = position;
        clock->time += 10;
        root->FramePass();
    }
    // A text picture 800 px wide whose "%bg" layer ends at `bottom` (none: no layer).
    void Text(int32_t height, int32_t bottom, bool layer) {
        pictures->ClearCache();
        picture_test::Description d;
        if (layer) d.Longs("LayerInfo/%bg/0/rect", {0, 0, 800, bottom});
        held = picture_test::Described(800, height, d);  // the cache keeps only pictures held elsewhere
        ASSERT_EQ(pictures->AddToCache(kText, held.get(), 5), S_OK);
    }

    ref_ptr<KestBgMng> pictures;
    ref_ptr<IKBg> held;
    ref_ptr<KestManualCounter> clock;
    ref_ptr<KestRecordingMusic> music;
};

TEST_F(StaffRollTest, ScrollFollowsTheMusicPosition) {
    struct Step {
        int32_t position, y, state;
    };
    const int32_t nearEnd = static_cast<int32_t>(-1401.0f * static_cast<float>(92999 / 93000.0));
    const struct {
        const char* what;
        int32_t height, bottom;
        bool picture, layer;
        int32_t endY;
        std::vector<Step> steps;
    } cases[] = {
        {"taller than the screen", 2001, 2001, true, true, -1401,
         {{-5, 0, 1}, {0, 0, 1}, {46500, -700, 1}, {92999, nearEnd, 1}, {93000, -1401, 2}, {1000, -1401, 2}}},
        {"bottom at 600", 600, 600, true, true, 0, {{46500, 0, 1}, {93000, 0, 2}}},
        // Without the layer nothing scrolls (an empty rectangle would give 600, down off the
        // screen); without the picture likewise.
        {"no %bg layer", 2001, 0, true, false, 0, {{46500, 0, 1}, {120000, 0, 2}}},
        {"no picture", 0, 0, false, false, 0, {{46500, 0, 1}, {93000, 0, 2}}},
    };
    EXPECT_EQ(nearEnd, -1400);
    for (const auto& c : cases) {
        pictures->ClearCache();
        held.release();
        if (c.picture) Text(c.height, c.bottom, c.layer);
        ref_ptr<ZB_StaffRoll_Text> roll(new ZB_StaffRoll_Text());
        root->AddChild(roll.get(), 25);
        EXPECT_EQ(roll->GetEndY(), c.endY) << c.what;
        // Waiting: the music may play, the text stays.
        Frame(50000);
        EXPECT_EQ(roll->GetState(), ZB_StaffRoll_Text::kWaiting) << c.what;
        EXPECT_EQ(roll->GetText()->GetPosition()[1], 0.0f) << c.what;
        roll->SetState(ZB_StaffRoll_Text::kScrolling);
        for (const Step& s : c.steps) {
            Frame(s.position);
            EXPECT_EQ(static_cast<int32_t>(roll->GetText()->GetPosition()[1]), s.y) << c.what << " " << s.position;
            EXPECT_EQ(roll->GetText()->GetPosition()[0], 0.0f);
            EXPECT_EQ(roll->GetState(), s.state) << c.what << " " << s.position;
        }
        roll->RemoveFromParent();
        root->FramePass();
    }
}

TEST_F(StaffRollTest, SignBlinksEveryTwoSeconds) {
    ref_ptr<ZB_StaffRoll_Skip> sign(new ZB_StaffRoll_Skip());
    EXPECT_FALSE(sign->GetSign()->IsVisible());
    root->AddChild(sign.get(), 20);
    const int32_t start = clock->time;
    const struct {
        int32_t t;
        bool visible;
    } frames[] = {{0, true},     {1000, true},  {1001, false}, {1999, false},
                  {2000, true},  {3000, true},  {3001, false}, {4000, true}};
    for (const auto& f : frames) {
        clock->time = start + f.t;
        root->FramePass();
        EXPECT_EQ(sign->GetSign()->IsVisible(), f.visible) << f.t;
    }
}

}  // namespace
