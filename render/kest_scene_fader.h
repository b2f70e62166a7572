// KestSceneFader, the display's whole-screen transition runner, and EfSceneFaderPlugin, the
// effector plug-in through which it freezes the old frame and runs a transition plug-in.
//
// Start puts a new KestSpriteEffector at order 10000 under the root job (above every screen
// object) with a new EfSceneFaderPlugin. Attached, the plug-in makes the effector active and
// frozen: the first frame still draws the scene once and snapshots it, after which the scene
// below is frozen and the layer shows the snapshot. SetFader hands the transition over; the
// plug-in then walks its phases (counted by its Prepare calls since SetFader):
//   phase 0  BeginFrom(ms, snapshot), clock restarted; Prepare unfreezes the scene
//   phase 1  the rebuilt scene is composed and drawn for the first time
//   phase 2  BeginFromTo(ms, snapshot, new frame), snapshot released, clock restarted
//   phase 3+ the transition draws; Step gets min(ms, elapsed) every frame
// and the effector leaves the tree once the elapsed time reaches the duration.
#pragma once
#include <cstdint>

#include "core/counter.h"
#include "core/object.h"
#include "render/bg.h"
#include "render/scene_fader.h"
#include "render/sprite_effector.h"

class IKDisplay;

class EfSceneFaderPlugin : public KestUnknown<IKEffectorPlugin> {
public:
    // The order of the effector under the root job: above every screen object.
    static constexpr int32_t kEffectorOrder = 10000;
    // The flags while no transition plug-in is held.
    static constexpr uint32_t kFlagsWithoutFader = 0xE001;

    EfSceneFaderPlugin();
    ~EfSceneFaderPlugin() override;

    uint32_t GetFlags() override;
    HRESULT Attach(KestSpriteEffector* effector) override;
    HRESULT Detach() override;
    bool Update(IKBg* frame) override;
    HRESULT Prepare(IKBg* render, IKBg* source) override;
    HRESULT Draw(IKBg* target, const RECT* clip, IKBg* frame) override;

    // Replaces the held transition plug-in (null lets it go), stores the duration and
    // restarts the phases.
    virtual HRESULT SetFader(IKFaderPlugin* fader, int32_t ms);

    // For tests and diagnostics.
    IKFaderPlugin* GetFader() { return fader_.get(); }
    IKBg* GetSnapshot() { return snapshot_.get(); }
    int32_t GetPhaseCount() const { return phaseCount_; }
    int32_t GetPrepareCount() const { return prepareCount_; }

private:
    // A new snapshot picture holding a copy of frame; empty without a frame.
    void TakeSnapshot(IKBg* frame);

    ref_ptr<IKFaderPlugin> fader_;
    KestSpriteEffector* effector_ = nullptr;  // not counted: the effector holds this plug-in
    IKBg* frame_ = nullptr;                   // not counted: the source picture of the last Update
    ref_ptr<IKBg> snapshot_;
    KestTimeCounter counter_;
    int32_t duration_ = 0;
    int32_t phaseCount_ = 0;
    int32_t prepareCount_ = 0;
};

class KestSceneFader : public KestUnknown<IKSceneFader> {
public:
    // owner: the display whose root job takes the effector (not counted: it owns the fader).
    explicit KestSceneFader(IKDisplay* owner);
    ~KestSceneFader() override;

    HRESULT Start() override;
    HRESULT SetFader(IKFaderPlugin* fader, int32_t ms) override;
    HRESULT End() override;
    bool IsStarted() override;
    bool IsRunning() override;

    // For tests and diagnostics: the effector and plug-in of the latest Start.
    KestSpriteEffector* GetEffector() { return effector_.get(); }
    EfSceneFaderPlugin* GetPlugin() { return plugin_.get(); }

private:
    IKDisplay* owner_;
    bool started_ = false;
    ref_ptr<KestSpriteEffector> effector_;
    ref_ptr<EfSceneFaderPlugin> plugin_;
};
