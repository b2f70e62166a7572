// The key reader's held and used flags, the gate lamps and the order within a frame, on a root
// job with a scripted input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/fake_sprites.h"
#include "minigame/key_check.h"

namespace {

constexpr uint32_t kHeld = KEST_INPUT_HELD;

class KeyCheckTest : public fake::RootTest {
protected:
    void SetUp() override {
        fake::RootTest::SetUp();
        input = new fake::Input();
        root->SetMouseAndInput(nullptr, input.get());
        keys = new ZB_KeyCheck();  // no player: the default keys
        root->AddChild(keys.get(), 0);
        root->FramePass();
    }

    void Frame(std::vector<uint32_t> down) {
        input->states.clear();
        for (uint32_t key : down) input->states[key] = kHeld;
        root->FramePass();
    }

    ref_ptr<fake::Input> input;
    ref_ptr<ZB_KeyCheck> keys;
};

// A consumer that takes a fresh press of one lane each frame it runs, recording what it saw.
class Taker : public KestJob {
public:
    Taker(ZB_KeyCheck* keys, int lane) : keys_(keys), lane_(lane) {}
    void OnFrame() override {
        const bool fresh = keys_->IsHeld(lane_) && !keys_->IsUsed(lane_);
        if (fresh) keys_->SetUsed(lane_);
        seen += fresh ? 'P' : keys_->IsHeld(lane_) ? 'h' : '.';
    }
    std::string seen;

private:
    ref_ptr<ZB_KeyCheck> keys_;
    int lane_;
};

TEST_F(KeyCheckTest, DefaultKeys) {
    for (int lane = 0; lane < kZbLanes; ++lane) EXPECT_EQ(keys->GetKey(lane), kZbDefaultKeys[lane]) << lane;
}

TEST_F(KeyCheckTest, OneFreshPressPerHold) {
    // Notes run at order 25, after the key reader (0): a press is seen in its own frame.
    ref_ptr<Taker> note(new Taker(keys.get(), 2));
    root->AddChild(note.get(), 25);
    root->FramePass();
    note->seen.clear();
    const std::vector<std::vector<uint32_t>> frames = {{99}, {99}, {99}, {99}, {}, {99}, {}, {}, {99}};
    for (const auto& f : frames) Frame(f);
    EXPECT_EQ(note->seen, "Phhh.P..P");
}

TEST_F(KeyCheckTest, SharedKeysKeepTheirOwnFlags) {
    // Lanes 2 and 3 on one key (as a settings file may give): each lane has its own used flag.
    Frame({99, 98, 13});
    keys->SetUsed(2);
    EXPECT_TRUE(keys->IsUsed(2));
    EXPECT_FALSE(keys->IsUsed(3));
    EXPECT_TRUE(keys->IsHeld(3));
    // The stock key (Enter) has flags of its own.
    EXPECT_TRUE(keys->IsStockHeld());
    EXPECT_FALSE(keys->IsStockUsed());
    keys->SetStockUsed();
    Frame({99, 98, 13});
    EXPECT_TRUE(keys->IsStockUsed());
    EXPECT_TRUE(keys->IsUsed(2));
    EXPECT_FALSE(keys->IsUsed(0));
    Frame({99});
    EXPECT_FALSE(keys->IsStockHeld());
    EXPECT_FALSE(keys->IsStockUsed());
    EXPECT_FALSE(keys->IsUsed(3));
    EXPECT_TRUE(keys->IsUsed(2));
    Frame({});
    EXPECT_FALSE(keys->IsUsed(2));
    // Lanes out of range read as neither held nor used.
    for (int lane : {-1, 6}) {
        keys->SetUsed(lane);
        EXPECT_FALSE(keys->IsHeld(lane) || keys->IsUsed(lane));
    }
}

TEST_F(KeyCheckTest, LampFollowsHeld) {
    ref_ptr<ZB_Gate> gate(new ZB_Gate(4, keys.get()));
    root->AddChild(gate.get(), 23);
    root->FramePass();
    EXPECT_FALSE(gate->GetLamp()->IsVisible());
    const struct {
        std::vector<uint32_t> down;
        bool use;
        bool lit;
    } frames[] = {
        {{97}, false, true},  // lit in the frame the key is first held
        {{97}, true, true},   // still lit after the press was used, with no note near
        {{97}, false, true},
        {{98}, false, false},
        {{}, false, false},
    };
    for (const auto& f : frames) {
        Frame(f.down);
        if (f.use) keys->SetUsed(4);
        EXPECT_EQ(gate->GetLamp()->IsVisible(), f.lit);
    }
}

}  // namespace
