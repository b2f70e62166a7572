// A frame of the engine for sprite and widget tests, on the headless virtual clock: the
// interface manager, the published counter, a published 800 x 600 root job with its draw
// target, an 800 x 600 borderless window at the screen's origin (client = screen = logical
// coordinates), and the published mouse and input, both handed to the root job.
//
// Frame(ms) runs one application frame: the clock moves, messages are delivered, the counter,
// mouse and input take the frame's state, and the root job runs its frame pass. Input comes
// as script lines (platform/headless.h): Script("+0 move 120 40\n+0 key right down\n").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/counter.h"
#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "core/root_job.h"
#include "core/singleton.h"
#include "core/window.h"
#include "platform/headless.h"
#include "platform/message.h"
#include "platform/window.h"
#include "sprite/sprite_base.h"

namespace sprite_test {

// What the recording sprites saw, in order.
inline std::vector<std::string> log;

inline std::string RectText(const RECT& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

// A painting sprite (flags 1 | 2) that records every rectangle it is asked to draw.
class Painter : public KestSprite {
public:
    explicit Painter(std::string name) : name_(std::move(name)) { flags_ = kFlagDrawable | kFlagPaints; }
    void Draw(IKBg*, DrawState*, const RECT* rect) override { log.push_back("draw:" + name_ + ":" + RectText(*rect)); }

private:
    std::string name_;
};

// An interface sprite that records its input calls and focus changes.
class Probe : public KestUISprite {
public:
    Probe(std::string name, int32_t x, int32_t y, int32_t w, int32_t h) : name_(std::move(name)) {
        SetPosition(x, y, 0);
        SetSize(w, h);
    }
    bool OnInput(int32_t lock, IKMouse*, IKInput* input) override {
        log.push_back("input:" + name_ + ":" + std::to_string(lock) + (input ? ":keys" : ":-"));
        return false;
    }
    // Also records whether the world state was still composed when the focus went.
    void OnGotFocus() override { log.push_back("got:" + name_); }
    void OnLostFocus() override {
        log.push_back("lost:" + name_ + (world_.target != nullptr ? ":composed" : ":reset"));
    }
    void Navigable(KeyNavigation nav = {-1, -1, -1, -1, 0}) { SetKeyNavigation(&nav); }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

// The entries of the log that start with prefix.
inline std::vector<std::string> Logged(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : log) {
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    }
    return out;
}

class SpriteFrameTest : public ::testing::Test {
public:
    void SetUp() override {
        ASSERT_TRUE(kp::headless::IsActive());
        log.clear();
        kp::headless::SetScreenSize(1920, 1080);
        ASSERT_EQ(KestCreateInterfaceMng(), S_OK);
        counter = ref_ptr<IKCounter>(new KestCounter());
        counter->Reset(0);
        KestIfSingleton<IKCounter>::Set(IID_KestCounterInstance, counter.get());
        root = ref_ptr<KestRootJob>(new KestRootJob());
        const int32_t size[2] = {800, 600};
        ASSERT_EQ(root->Init(size), S_OK);
        KestRegisterInstance(IID_KestRootJobInstance, static_cast<KestJob*>(root.get()));
        window = ref_ptr<KestWindow>(new KestWindow());
        window->CreateEx(0, "sprite-test", kp::WS_POPUP | kp::WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr);
        ASSERT_NE(window->GetHandle(), nullptr);
        kp::headless::SetForeground(true);
        mouse = ref_ptr<KestMouse>(new KestMouse());
        mouse->SetWindow(window.get());
        KestRegisterInstance(IID_KestMouseInstance, static_cast<IKMouse*>(mouse.get()));
        input = ref_ptr<KestInput>(new KestInput());
        KestRegisterInstance(IID_KestInputInstance, static_cast<IKInput*>(input.get()));
        root->SetMouseAndInput(mouse.get(), input.get());
        const RECT area{0, 0, 800, 600};
        root->SetRects(&area, &area);
        Pump();
    }

    void TearDown() override {
        if (root.get()) root->RemoveAllChildren();
        KestRegisterInstance(IID_KestInputInstance, nullptr);
        KestRegisterInstance(IID_KestMouseInstance, nullptr);
        KestRegisterInstance(IID_KestRootJobInstance, nullptr);
        if (root.get()) root->SetMouseAndInput(nullptr, nullptr);
        input.release();
        if (mouse.get()) mouse->SetWindow(nullptr);
        mouse.release();
        window.release();
        root.release();
        KestReleaseInterfaceMng();
    }

    void Pump() {
        kp::MSG msg{};
        while (kp::PeekMessage(&msg, nullptr, 0, 0, kp::PM_REMOVE)) kp::DispatchMessage(&msg);
    }

    // Input script lines, timed from now.
    void Script(const std::string& text) { ASSERT_TRUE(kp::headless::LoadScriptText(text)); }

    void Frame(uint32_t ms = 16) {
        kp::headless::Advance(ms);
        Pump();
        counter->Update();
        mouse->Update(1);
        input->Update(1);
        root->FramePass();
    }

    // Runs frames until the input's start gate (keys in the first 200 ms are ignored) is past.
    void PassStartGate() {
        while (counter->GetTime() < 240) Frame(30);
    }

    template <class T>
    ref_ptr<T> Add(T* sprite, int32_t order = 1, KestJob* parent = nullptr) {
        ref_ptr<T> held(sprite);
        (parent ? parent : static_cast<KestJob*>(root.get()))->AddChild(sprite, order);
        return held;
    }

    std::string Focus() {
        auto* focus = static_cast<Probe*>(root->GetFocusSprite());
        return focus ? focus->Name() : "-";
    }

    ref_ptr<IKCounter> counter;
    ref_ptr<KestRootJob> root;
    ref_ptr<KestWindow> window;
    ref_ptr<KestMouse> mouse;
    ref_ptr<KestInput> input;
};

}  // namespace sprite_test
