// A small application frame for mouse and input tests on the headless virtual clock: the
// interface manager, the published counter, a 800x600 borderless window at the screen's
// origin (client = screen coordinates), the published mouse and an input object.
#pragma once
#include <gtest/gtest.h>

#include "core/counter.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "core/singleton.h"
#include "core/window.h"
#include "platform/headless.h"
#include "platform/keyboard.h"
#include "platform/message.h"
#include "platform/mouse.h"
#include "platform/window.h"

class InputFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        kp::headless::SetScreenSize(1920, 1080);
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        counter = ref_ptr<IKCounter>(new KestCounter());
        counter->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
        window = ref_ptr<KestWindow>(new KestWindow());
        window->CreateEx(0, "test", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_NE(window->GetHandle(), nullptr);
        kp::headless::SetForeground(true);
        mouse = ref_ptr<KestMouse>(new KestMouse());
        mouse->SetWindow(window.get());
        KestRegisterInstance(IID_KestMouseInstance, static_cast<IKMouse*>(mouse.get()));
        input = ref_ptr<KestInput>(new KestInput());
        Pump();
    }

    void TearDown() override {
        input.release();
        KestRegisterInstance(IID_KestMouseInstance, nullptr);
        if (mouse.get()) mouse->SetWindow(nullptr);
        mouse.release();
        window.release();
        KestReleaseInterfaceMng();
    }

    // Delivers every queued message to its window procedure.
    void Pump() {
        kp::MSG msg{};
        while (kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&msg);
    }

    // Posts a message to the test window (delivered by the next frame's pump).
    void Post(UINT message, WPARAM wParam = 0) { kp::PostMessage(window->GetHandle(), message, wParam, 0); }

    // One frame of the application: the clock moves by ms, pending messages are delivered,
    // then the counter, the mouse and the input take the frame's state.
    void Frame(uint32_t ms, int32_t active = 1) {
        kp::headless::Advance(ms);
        Pump();
        counter->Update();
        mouse->Update(active);
        input->Update(active);
    }

    // Runs frames until engine time has passed the input's 200 ms start gate.
    void PassStartGate() {
        while (counter->GetTime() < 240) Frame(30);
    }

    ref_ptr<IKCounter> counter;
    ref_ptr<KestWindow> window;
    ref_ptr<KestMouse> mouse;
    ref_ptr<KestInput> input;
};
