// Fixtures for effector and fader tests: a recording effector plug-in and an 800 x 600 frame
// of the engine (sprite_test::SpriteFrameTest) whose root job runs the real frame pass.
#pragma once
#include <string>
#include <vector>

#include "render/draw_target.h"
#include "render/sprite_effector.h"
#include "tests/sprite/sprite_fixture.h"

namespace effector_test {

using sprite_test::log;
using sprite_test::Logged;
using sprite_test::RectText;
using Strings = std::vector<std::string>;

// Records every call into the shared log as "plugin:<call>".
class RecordingPlugin : public KestUnknown<IKEffectorPlugin> {
public:
    explicit RecordingPlugin(uint32_t flags) : flags(flags) {}
    uint32_t GetFlags() override { return flags; }
    HRESULT Attach(KestSpriteEffector* e) override {
        effector = e;
        log.push_back("plugin:attach");
        return S_OK;
    }
    HRESULT Detach() override {
        log.push_back("plugin:detach");
        return S_OK;
    }
    bool Update(IKBg* source) override {
        log.push_back(std::string("plugin:update") + (source ? "" : ":null"));
        return keepRunning;
    }
    HRESULT Prepare(IKBg*, IKBg*) override {
        log.push_back("plugin:prepare");
        return S_OK;
    }
    HRESULT Draw(IKBg*, const RECT* clip, IKBg*) override {
        log.push_back("plugin:draw:" + RectText(*clip));
        return S_OK;
    }

    uint32_t flags;
    bool keepRunning = true;
    KestSpriteEffector* effector = nullptr;
};

// A draw target of w x h (its dirty set on the usual 16 x 32 grid).
inline ref_ptr<IKDrawTarget> MakeTarget(int32_t w, int32_t h) {
    ref_ptr<IKDrawTarget> target(new KestDrawTarget2D());
    const int32_t size[2] = {w, h};
    target->SetSize(size);
    target->GetDirtyRects()->Clear();
    return target;
}

// The rectangles of a dirty set, as text.
inline Strings RectsOf(IKMultiRects* set) {
    Strings out;
    for (int32_t i = 0; i < set->GetCount(); ++i) out.push_back(RectText(set->GetRects()[i]));
    return out;
}

// The root job's frame with a scene below any effector: "scene", a full-screen painter at
// order 0, and "mover", a 48 x 32 painter at (96, 64), order 1, on the dirty grid. Both record
// the rectangles they are asked to draw.
class SceneFrameTest : public sprite_test::SpriteFrameTest {
protected:
    void SetUp() override {
        SpriteFrameTest::SetUp();
        if (HasFatalFailure()) return;
        scene = Add(new sprite_test::Painter("scene"), 0);
        scene->SetSize(800, 600);
        mover = Add(new sprite_test::Painter("mover"), 1);
        mover->SetPosition(96, 64, 0);
        mover->SetSize(48, 32);
        Frame();
        log.clear();
    }

    ref_ptr<sprite_test::Painter> scene;
    ref_ptr<sprite_test::Painter> mover;
};

}  // namespace effector_test
