// The notes on the demo game's pictures: the flight path through the gates of the demo layout,
// and every minigame picture the displays open.
#include <gtest/gtest.h>

#include <string>

#include "audio/music_mng.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "game/game_fixture.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "render/bg_mng.h"
#include "tools/common/demo_minigame.h"
#include "tools/common/recording_music.h"

namespace {

TEST(MinigameDemo, FlightThroughTheGates) {
    kest_test::TempDir dir;
    game_test::MakeGameFolder(dir);
    KestGameSetup game(game_test::GameDir(dir).string());
    std::string error;
    ASSERT_TRUE(game.Start(error)) << error;
    for (const char* name : {"game", "gate", "ball", "result", "score", "d_score", "clearline", "num", "combo",
                             "conbo_spot", "cutin_char", "cutin_bg"})
        EXPECT_NE(KestLoadBg(("pic/parts/game/" + std::string(name) + ".pgx").c_str(), 0).get(), nullptr) << name;
    for (const char* name : {"fp_result", "fp_ranknum"})
        EXPECT_NE(KestLoadBg(("pic/parts/freeplay/" + std::string(name) + ".pgx").c_str(), 0).get(), nullptr) << name;

    ref_ptr<IKMusicMng> real;
    KestQueryInstance<IKMusicMng>(IID_KestMusicMngInstance, real);
    ref_ptr<KestRecordingMusic> music(new KestRecordingMusic());
    music->Publish();
    ref_ptr<ZB_KeyCheck> keys(new ZB_KeyCheck());
    for (int lane : {0, 3}) {
        ref_ptr<SnowBall> note(new SnowBall(lane, keys.get(), nullptr, nullptr, false));
        note->Schedule(10000 - 3000, 3000);
        const int gx = kDemoGateX[lane], gy = kDemoGateY;
        const int ex = gx + (gx - kDemoStartX) / 3, ey = gy + (gy - kDemoStartY) / 3;
        const struct {
            int t;
            int x, y;
        } points[] = {
            {0, kDemoStartX, kDemoStartY},
            {1500, static_cast<int>(0.625f * kDemoStartX + 0.375f * ex), static_cast<int>(0.625f * kDemoStartY + 0.375f * ey)},
            {3000, gx, gy},  // exactly on the gate at the note's time
            {4000, ex, ey},
            {5000, ex, ey},
        };
        for (const auto& p : points) {
            music->position = 7000 + p.t;
            note->OnFrame();
            const float* at = note->GetBall()->GetPosition();
            EXPECT_EQ(static_cast<int>(at[0]), p.x) << lane << " " << p.t;
            EXPECT_EQ(static_cast<int>(at[1]), p.y) << lane << " " << p.t;
        }
    }
    KestRegisterInstance(IID_KestMusicMngInstance, real.get());
}

}  // namespace
