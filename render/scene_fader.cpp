// KestSceneFader and EfSceneFaderPlugin.
#include <algorithm>

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"
#include "render/display.h"
#include "render/kest_scene_fader.h"

EfSceneFaderPlugin::EfSceneFaderPlugin() = default;

EfSceneFaderPlugin::~EfSceneFaderPlugin() = default;

uint32_t EfSceneFaderPlugin::GetFlags() {
    return fader_.get() != nullptr ? fader_->GetFlags() : kFlagsWithoutFader;
}

HRESULT EfSceneFaderPlugin::Attach(KestSpriteEffector* effector) {
    effector_ = effector;
    prepareCount_ = 0;
    if (effector_ != nullptr) {
        // Active and frozen: the refresh that freezing sets lets the scene draw once more, so
        // the first Prepare snapshots the frame as it stands; later frames keep it still.
        effector_->SetActive(true);
        effector_->SetFrozen(true);
    }
    return S_OK;
}

HRESULT EfSceneFaderPlugin::Detach() {
    if (fader_.get() != nullptr) fader_->End();
    if (effector_ != nullptr) {
        effector_->SetFrozen(false);
        effector_->SetActive(false);
    }
    snapshot_.release();
    return S_OK;
}

void EfSceneFaderPlugin::TakeSnapshot(IKBg* frame) {
    snapshot_.release();
    if (frame == nullptr) return;
    KestCreateInstance(CLSID_KestBg, snapshot_);
    if (snapshot_.get() != nullptr) snapshot_->CopyFrom(frame);
}

bool EfSceneFaderPlugin::Update(IKBg* frame) {
    frame_ = frame;
    if (fader_.get() == nullptr) return true;
    switch (phaseCount_) {
        case 0:
            if (snapshot_.get() == nullptr) TakeSnapshot(frame);
            fader_->BeginFrom(duration_, snapshot_.get());
            counter_.Reset(0, 0);
            return true;
        case 1:
            break;
        case 2:
            fader_->BeginFromTo(duration_, snapshot_.get(), frame);
            snapshot_.release();  // the transition keeps what it needs
            counter_.Reset(0, 0);
            break;
        case 3:
            counter_.Reset(0, 0);
            break;
        default:
            break;
    }
    const int32_t elapsed = std::min(duration_, counter_.GetTime());
    fader_->Step(duration_, elapsed, frame);
    return elapsed < duration_;
}

HRESULT EfSceneFaderPlugin::Prepare(IKBg*, IKBg*) {
    if (prepareCount_ == 0) TakeSnapshot(frame_);
    ++prepareCount_;
    if (fader_.get() != nullptr) {
        if (phaseCount_ == 0 && effector_ != nullptr) effector_->SetFrozen(false);
        ++phaseCount_;
    }
    return S_OK;
}

HRESULT EfSceneFaderPlugin::Draw(IKBg* target, const RECT* clip, IKBg* frame) {
    if (fader_.get() != nullptr && phaseCount_ > 2) return fader_->Draw(target, clip, frame);
    // Without a snapshot (no frame was there to copy) the layer keeps what it holds.
    if (target == nullptr || snapshot_.get() == nullptr) return S_OK;
    return target->Blt(snapshot_.get(), 0, 0, 255, nullptr, nullptr, clip, KEST_BLT_NORMAL);
}

HRESULT EfSceneFaderPlugin::SetFader(IKFaderPlugin* fader, int32_t ms) {
    fader_ = fader;
    duration_ = ms;
    phaseCount_ = 0;
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

KestSceneFader::KestSceneFader(IKDisplay* owner) : owner_(owner) {}

KestSceneFader::~KestSceneFader() {
    effector_.release();
    plugin_.release();
}

HRESULT KestSceneFader::Start() {
    KestRootJob* root = owner_ != nullptr ? owner_->GetRootJob() : nullptr;
    if (root == nullptr) return S_OK;
    // A transition on screen keeps its effector; the started flag stays as it is.
    if (effector_.get() != nullptr && effector_->HasParent()) return S_OK;
    KestCreateInstance(CLSID_KestSpriteEffector, effector_);
    plugin_ = new EfSceneFaderPlugin();
    if (effector_.get() == nullptr) return E_FAIL;
    effector_->SetPlugin(plugin_.get());
    root->AddChild(effector_.get(), EfSceneFaderPlugin::kEffectorOrder);
    started_ = true;
    return S_OK;
}

HRESULT KestSceneFader::SetFader(IKFaderPlugin* fader, int32_t ms) {
    // Held for the length of the call: a plug-in that nobody takes over is let go here, one
    // that its caller still holds stays with the caller.
    ref_ptr<IKFaderPlugin> hold(fader);
    started_ = false;
    KestRootJob* root = owner_ != nullptr ? owner_->GetRootJob() : nullptr;
    if (root == nullptr || effector_.get() == nullptr || plugin_.get() == nullptr) return S_OK;
    return plugin_->SetFader(fader, ms);
}

HRESULT KestSceneFader::End() {
    if (effector_.get() == nullptr) return S_OK;
    return effector_->RemoveFromParent();
}

bool KestSceneFader::IsStarted() { return started_; }

bool KestSceneFader::IsRunning() { return effector_.get() != nullptr && effector_->HasParent(); }
