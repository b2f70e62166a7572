// A frame of the engine for sprite and widget tests, on the headless virtual clock: the input
// test frame (the interface manager, the published counter, an 800 x 600 borderless window at
// the screen's origin, so client = screen = logical coordinates, and the published mouse),
// plus the published input and a published 800 x 600 root job with its draw target, which
// gets the mouse and the input.
//
// Frame(ms) runs one application frame: the clock moves, messages are delivered, the counter,
// mouse and input take the frame's state, and the root job runs its frame pass. Input comes
// as script lines (platform/headless.h): Script("+0 move 120 40\n+0 key right down\n").
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/guids.h"
#include "core/root_job.h"
#include "platform/headless.h"
#include "sprite/sprite_base.h"
#include "tests/core/input_fixture.h"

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

class SpriteFrameTest : public InputFrameTest {
public:
    void SetUp() override {
        InputFrameTest::SetUp();
        if (HasFatalFailure()) return;
        log.clear();
        root = ref_ptr<KestRootJob>(new KestRootJob());
        const int32_t size[2] = {800, 600};
        ASSERT_EQ(root->Init(size), S_OK);
        KestRegisterInstance(IID_KestRootJobInstance, static_cast<KestJob*>(root.get()));
        KestRegisterInstance(IID_KestInputInstance, static_cast<IKInput*>(input.get()));
        root->SetMouseAndInput(mouse.get(), input.get());
        const RECT area{0, 0, 800, 600};
        root->SetRects(&area, &area);
    }

    void TearDown() override {
        if (root.get()) {
            root->RemoveAllChildren();
            root->SetMouseAndInput(nullptr, nullptr);
        }
        KestRegisterInstance(IID_KestInputInstance, nullptr);
        KestRegisterInstance(IID_KestRootJobInstance, nullptr);
        root.release();
        InputFrameTest::TearDown();
    }

    // Input script lines, timed from now.
    void Script(const std::string& text) { ASSERT_TRUE(kp::headless::LoadScriptText(text)); }

    // One application frame, then the root job's frame pass.
    void Frame(uint32_t ms = 16) {
        InputFrameTest::Frame(ms);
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

    ref_ptr<KestRootJob> root;
};

}  // namespace sprite_test
