// The scene fader and the transition plug-ins it runs.
//
// A whole-screen transition has two halves. Start freezes the picture on the screen (the
// display's fader puts a sprite effector above every screen object); the caller then rebuilds
// the scene behind it without any of that showing, and SetFader hands over a transition
// plug-in and a duration, after which the plug-in blends the frozen picture into the new scene
// until the time is up. Usage:
//     fader->Start();            // after one frame; then one more frame, then rebuild
//     fader->SetFader(new SfSomething, 500);   // after one frame
//     while (fader->IsRunning()) run one frame;
// The display creates the fader and hands it out through IKDisplay::GetSceneFader.
#pragma once
#include <cstdint>

#include "core/object.h"
#include "platform/types.h"

class IKBg;

// A transition: blends the old frame (a snapshot) into the new scene over a duration.
// Its flag word has the meanings of the effector plug-in flags (render/sprite_effector.h):
// 0x0001 drawn, 0x1000 whole target dirty every frame, 0x2000 dirty rectangles survive the
// drawing, 0x4000 add the scene's dirty rectangles, 0x8000 whole target dirty at the first
// drawn frame. A plug-in with nothing to do in an operation implements it as nothing.
class IKFaderPlugin : public IUnknown {
public:
    virtual uint32_t GetFlags() = 0;
    // The snapshot of the old frame is known.
    virtual HRESULT BeginFrom(int32_t ms, IKBg* oldFrame) = 0;
    // The new scene is fully drawn into newFrame.
    virtual HRESULT BeginFromTo(int32_t ms, IKBg* oldFrame, IKBg* newFrame) = 0;
    // Advances to `elapsed` (0 to ms); called every frame.
    virtual HRESULT Step(int32_t ms, int32_t elapsed, IKBg* frame) = 0;
    // The transition is over or cut: let go of what was kept.
    virtual HRESULT End() = 0;
    // Draws the transition into target inside clip (right and bottom exclusive).
    virtual HRESULT Draw(IKBg* target, const RECT* clip, IKBg* frame) = 0;
    virtual ~IKFaderPlugin() {}
};

class IKSceneFader : public IUnknown {
public:
    // Freezes the screen; nothing changes while a transition is on screen.
    virtual HRESULT Start() = 0;
    // Begins the transition with the plug-in (the fader takes its own reference) over ms
    // milliseconds. Clears the started flag.
    virtual HRESULT SetFader(IKFaderPlugin* fader, int32_t ms) = 0;
    // Removes the effector at the root job's next frame step; 0 when none is held.
    virtual HRESULT End() = 0;
    // True from Start until SetFader.
    virtual bool IsStarted() = 0;
    // True while the effector of the latest Start is in the job tree.
    virtual bool IsRunning() = 0;
    virtual ~IKSceneFader() {}
};
