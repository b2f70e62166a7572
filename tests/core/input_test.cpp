// Input actions on the virtual clock: state words, repeat ticks, mouse and wheel keys, the
// 200 ms gate after an inactive update, Consume, and keys that are never read.
#include <gtest/gtest.h>

#include <vector>

#include "tests/core/input_fixture.h"

namespace {

using InputTest = InputFrameTest;

constexpr uint32_t kA = 0x41;
constexpr uint32_t kB = 0x42;

TEST_F(InputTest, PressAndReleaseBetweenUpdates) {
    PassStartGate();
    kp::headless::InjectKey(kA, true);
    kp::headless::InjectKey(kA, false);
    Frame(30);
    EXPECT_EQ(input->GetState(kA), 0x111u);
    EXPECT_TRUE(input->IsTriggered(kA));
    EXPECT_TRUE(input->AnyPressed());
    EXPECT_TRUE(input->AnyActivity());
    Frame(30);
    EXPECT_EQ(input->GetState(kA), 0x2u);
    EXPECT_FALSE(input->AnyPressed());
    EXPECT_TRUE(input->AnyActivity());
    Frame(30);
    EXPECT_EQ(input->GetState(kA), 0u);
    EXPECT_FALSE(input->AnyActivity());
}

// A key held for a second with 30 ms frames: a tick when the elapsed time first passes 400,
// 550, 700 and 850 ms (frames 14, 19, 24 and 29 after the press).
TEST_F(InputTest, HeldKeyRepeatsAfterTheDelayThenEveryInterval) {
    PassStartGate();
    const uint32_t norepeat = 0x20000001;
    input->AddKey(norepeat, static_cast<int32_t>(kA));
    input->SetRepeatEnabled(norepeat, false);
    kp::headless::InjectKey(kA, true);
    std::vector<int> ticks;
    for (int k = 0; k <= 33; ++k) {
        Frame(30);
        const uint32_t state = input->GetState(kA);
        if (k == 0) {
            EXPECT_EQ(state, 0x111u);
            EXPECT_EQ(input->GetState(norepeat), 0x111u);
            continue;
        }
        EXPECT_TRUE(state == 0x100u || state == 0x110u) << k;
        if (state == 0x110u) ticks.push_back(k);
        EXPECT_EQ(input->GetState(norepeat), 0x100u) << k;
        EXPECT_EQ(input->GetHoldTime(kA), 30 * k);
    }
    EXPECT_EQ(ticks, (std::vector<int>{14, 19, 24, 29}));
    kp::headless::InjectKey(kA, false);
    Frame(30);
    EXPECT_EQ(input->GetState(kA), 0x2u);
    EXPECT_EQ(input->GetHoldTime(kA), 30 * 34);
    Frame(30);
    EXPECT_EQ(input->GetHoldTime(kA), 0);
}

TEST_F(InputTest, RepeatIntervalOfZeroTicksEveryFrame) {
    PassStartGate();
    input->SetRepeatTiming(60, 0);
    kp::headless::InjectKey(kA, true);
    std::vector<uint32_t> states;
    for (int k = 0; k < 5; ++k) {
        Frame(30);
        states.push_back(input->GetState(kA));
    }
    EXPECT_EQ(states, (std::vector<uint32_t>{0x111, 0x100, 0x100, 0x110, 0x110}));
}

TEST_F(InputTest, ActionOnTwoKeysStaysHeldWhileEitherIsDown) {
    PassStartGate();
    const uint32_t both = 0x20000002;
    input->AddKey(both, static_cast<int32_t>(kA));
    input->AddKey(both, static_cast<int32_t>(kB));
    kp::headless::InjectKey(kA, true);
    Frame(30);
    EXPECT_EQ(input->GetState(both), 0x111u);
    kp::headless::InjectKey(kB, true);
    Frame(30);
    kp::headless::InjectKey(kA, false);
    Frame(30);
    EXPECT_EQ(input->GetState(both), 0x100u);
    kp::headless::InjectKey(kB, false);
    Frame(30);
    EXPECT_EQ(input->GetState(both), 0x2u);
}

// Mouse buttons and the wheel as keys: (messages before the frame, state of the action after).
TEST_F(InputTest, MouseButtonsAndWheelActAsKeys) {
    PassStartGate();
    const uint32_t wheelUp = 0x20000003, wheelDown = 0x20000004;
    input->AddKey(wheelUp, KEST_VK_WHEEL_UP);
    input->AddKey(wheelDown, KEST_VK_WHEEL_DOWN);

    Post(kp::WM_LBUTTONDOWN);
    Post(kp::WM_LBUTTONUP);
    Frame(30);
    EXPECT_EQ(input->GetState(0x01), 0x111u);  // a click within one frame is not lost
    Frame(30);
    EXPECT_EQ(input->GetState(0x01), 0x2u);

    Post(kp::WM_RBUTTONDOWN);
    Frame(30);
    EXPECT_EQ(input->GetState(0x02), 0x111u);
    Frame(30);
    EXPECT_EQ(input->GetState(0x02), 0x100u);
    Post(kp::WM_RBUTTONUP);
    Frame(30);
    EXPECT_EQ(input->GetState(0x02), 0x100u);  // the release frame still counts as down
    Frame(30);
    EXPECT_EQ(input->GetState(0x02), 0x2u);

    Post(kp::WM_MOUSEWHEEL, kp::MAKEWPARAM(0, 120));
    Frame(30);
    EXPECT_EQ(input->GetState(wheelUp), 0x111u);
    EXPECT_EQ(input->GetState(wheelDown), 0u);
    Post(kp::WM_MOUSEWHEEL, kp::MAKEWPARAM(0, static_cast<uint16_t>(-240)));
    Frame(30);
    EXPECT_EQ(input->GetState(wheelUp), 0x2u);
    EXPECT_EQ(input->GetState(wheelDown), 0x111u);
}

TEST_F(InputTest, KeysAreIgnoredFor200msAfterAnInactiveUpdate) {
    PassStartGate();
    Frame(30, 0);  // inactive: the gate starts now
    // A press and release inside the gate is read (its latch cleared) but counts as up.
    kp::headless::InjectKey(kA, true);
    kp::headless::InjectKey(kA, false);
    Frame(30);
    EXPECT_EQ(input->GetState(kA), 0u);
    kp::headless::InjectKey(kB, true);
    int frames = 0;
    while (input->GetState(kB) == 0u) {
        Frame(30);
        ++frames;
        ASSERT_LT(frames, 20);
    }
    EXPECT_EQ(input->GetState(kB), 0x111u);
    EXPECT_EQ(frames, 6);  // the first update 200 ms or more after the inactive one (210 ms)
    EXPECT_EQ(input->GetState(kA), 0u);
}

TEST_F(InputTest, ConsumeSilencesEveryQueryUntilTheNextUpdate) {
    PassStartGate();
    kp::headless::InjectKey(kA, true);
    Frame(30);
    ASSERT_EQ(input->GetState(kA), 0x111u);
    input->Consume();
    EXPECT_TRUE(input->IsConsumed());
    EXPECT_EQ(input->GetState(kA), 0u);
    EXPECT_FALSE(input->IsTriggered(kA));
    EXPECT_EQ(input->GetHoldTime(kA), 0);
    EXPECT_FALSE(input->AnyPressed());
    EXPECT_FALSE(input->AnyActivity());
    Frame(30);
    EXPECT_FALSE(input->IsConsumed());
    EXPECT_EQ(input->GetState(kA), 0x100u);
    EXPECT_EQ(input->GetHoldTime(kA), 30);
}

TEST_F(InputTest, UnpollableKeysNeverActivateAnAction) {
    PassStartGate();
    EXPECT_FALSE(input->IsPollable(0x05));
    EXPECT_FALSE(input->IsPollable(0x2A));
    EXPECT_TRUE(input->IsPollable(kp::VkKeyScanA('-') & 0xFF));
    const uint32_t odd = 0x20000005;
    input->AddKey(odd, 0x05);
    input->AddKey(odd, 300);  // beyond the key table
    kp::headless::InjectKey(0x05, true);
    Frame(30);
    Frame(30);
    EXPECT_EQ(input->GetState(odd), 0u);
    EXPECT_EQ(input->GetState(0x05), 0u);
    EXPECT_FALSE(input->AnyActivity());
}

TEST_F(InputTest, SetStateAndRemovedActions) {
    PassStartGate();
    input->SetState(KEST_ACTION_CONFIRM, 0x111);
    EXPECT_TRUE(input->IsTriggered(KEST_ACTION_CONFIRM));
    input->SetState(0x30000000, 0x111);  // absent: not created
    EXPECT_EQ(input->GetState(0x30000000), 0u);
    kp::headless::InjectKey(0x0D, true);
    input->RemoveAction(KEST_ACTION_CONFIRM);
    Frame(30);
    EXPECT_EQ(input->GetState(KEST_ACTION_CONFIRM), 0u);
    EXPECT_EQ(input->GetState(0x0D), 0x111u);
    input->RemoveAllActions();
    EXPECT_EQ(input->GetState(0x0D), 0u);
    input->SetDefaultActions();
    Frame(30);
    EXPECT_EQ(input->GetState(KEST_ACTION_CONFIRM), 0x111u);  // a key already down is a new press
}

// The default bindings, installed a second time on top of the constructor's: each key drives
// its action (press, repeat after the delay, release) and no other navigation action.
TEST_F(InputTest, DefaultBindingsDriveTheirActionsWithRepeat) {
    PassStartGate();
    input->SetDefaultActions();
    const uint32_t navigation[] = {KEST_ACTION_UP,   KEST_ACTION_DOWN,    KEST_ACTION_LEFT,
                                   KEST_ACTION_RIGHT, KEST_ACTION_CONFIRM, KEST_ACTION_CANCEL};
    struct Binding {
        uint32_t action;
        int32_t key;
    };
    const Binding bindings[] = {
        {KEST_ACTION_UP, 0x26},   {KEST_ACTION_UP, 0x68},      {KEST_ACTION_DOWN, 0x28},
        {KEST_ACTION_DOWN, 0x62}, {KEST_ACTION_LEFT, 0x25},    {KEST_ACTION_LEFT, 0x64},
        {KEST_ACTION_RIGHT, 0x27}, {KEST_ACTION_RIGHT, 0x66},  {KEST_ACTION_CONFIRM, 0x0D},
        {KEST_ACTION_CANCEL, 0x1B}, {0x5A, 0x5A},              {0x70, 0x70},
    };
    for (const Binding& b : bindings) {
        SCOPED_TRACE(b.key);
        kp::headless::InjectKey(b.key, true);
        Frame(30);
        EXPECT_EQ(input->GetState(b.action), 0x111u);
        EXPECT_EQ(input->GetState(static_cast<uint32_t>(b.key)), 0x111u);
        for (uint32_t other : navigation) {
            if (other != b.action) {
                EXPECT_EQ(input->GetState(other), 0u) << other;
            }
        }
        std::vector<uint32_t> held;
        for (int k = 1; k <= 14; ++k) {
            Frame(30);
            held.push_back(input->GetState(b.action));
        }
        EXPECT_EQ(held.back(), 0x110u);  // 420 ms after the press: the first repeat tick
        held.pop_back();
        EXPECT_EQ(held, std::vector<uint32_t>(13, 0x100u));
        kp::headless::InjectKey(b.key, false);
        Frame(30);
        EXPECT_EQ(input->GetState(b.action), 0x2u);
        Frame(30);
        EXPECT_EQ(input->GetState(b.action), 0u);
    }
}

TEST_F(InputTest, MousePositionIsTakenFromThePublishedMouse) {
    PassStartGate();
    kp::headless::InjectMouseMove(40, 50);
    Frame(30);
    EXPECT_TRUE(input->HasMouseMoved());
    EXPECT_EQ(input->GetMousePosition()->x, 40);
    EXPECT_EQ(input->GetMousePosition()->y, 50);
    Frame(30);
    EXPECT_FALSE(input->HasMouseMoved());
}

}  // namespace
