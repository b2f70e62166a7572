// A minigame on a bare root job: a hand-set engine clock and music position, a scripted
// input, the key reader (order 0), the score display and the stock display. Without a picture
// manager every layer reads {0, 0, 0, 0}, which the judgement and the displays' arithmetic do
// not need.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "core/counter.h"
#include "core/fake_sprites.h"
#include "core/guids.h"
#include "core/interface_mng.h"
#include "minigame/displays.h"
#include "minigame/key_check.h"
#include "minigame/snow_ball.h"
#include "tools/common/manual_counter.h"
#include "tools/common/recording_music.h"

namespace minigame_test {

// The engine clock, moved by the test.
using Clock = KestManualCounter;

class MinigameTest : public fake::RootTest {
protected:
    void SetUp() override {
        fake::RootTest::SetUp();
        clock = new Clock();
        KestRegisterInstance(IID_KestCounterInstance, clock.get());
        music = new KestRecordingMusic();
        music->Publish();
        input = new fake::Input();
        root->SetMouseAndInput(nullptr, input.get());
        keys = new ZB_KeyCheck();
        root->AddChild(keys.get(), 0);
        score = new ZB_Score(51, true);
        root->AddChild(score.get(), 20);
        combo = new ZB_ComboBall();
        root->AddChild(combo.get(), 21);
    }

    void TearDown() override {
        root->RemoveAllChildren();
        music->Withdraw();
        KestRegisterInstance(IID_KestCounterInstance, nullptr);
    }

    // A note of lane at time ms, added with the notes' order.
    ref_ptr<SnowBall> Note(int lane, int64_t time, bool special = false) {
        ref_ptr<SnowBall> n(new SnowBall(lane, keys.get(), score.get(), combo.get(), special));
        n->Schedule(time - 3000, 3000);
        root->AddChild(n.get(), 25);
        return n;
    }

    // One frame at a music position with the given keys held; the clock moves by step ms.
    void Frame(int32_t position, std::vector<uint32_t> down = {}, int32_t step = 10) {
        music->position = position;
        clock->time += step;
        input->states.clear();
        for (uint32_t key : down) input->states[key] = KEST_INPUT_HELD;
        root->FramePass();
    }

    ref_ptr<Clock> clock;
    ref_ptr<KestRecordingMusic> music;
    ref_ptr<fake::Input> input;
    ref_ptr<ZB_KeyCheck> keys;
    ref_ptr<ZB_Score> score;
    ref_ptr<ZB_ComboBall> combo;
};

}  // namespace minigame_test
