// KestSpriteEffector and its default plug-in.
#include "render/sprite_effector.h"

#include "core/guids.h"
#include "core/interface_mng.h"
#include "core/root_job.h"

namespace {

// Accepts a null target, so callers can pass a render or source target that was never set; the
// plug-in then receives a null picture and has to cope with it, as the default plug-in's Draw
// does.
IKBg* PictureOf(IKDrawTarget* target) { return target != nullptr ? target->GetPicture() : nullptr; }

}  // namespace

// The record starts visible because ReleaseDrawState ignores an invisible one. It has no target
// until SetRenderTarget fills it in.
KestSpriteEffector::KestSpriteEffector() {
    ownState_.Reset();
    ownState_.updated = 1;
    ownState_.visible = 1;
    SetPlugin(new innerSpriteEffectorDefaultPlugin());
}

KestSpriteEffector::~KestSpriteEffector() {
    plugin_.release();
    sourceTarget_.release();
    renderTarget_.release();
}

// Reading has a side effect: the pending refresh is taken before the inactive test, so a request
// made while inactive is used up by the next read. With the default plug-in, an active effector
// that has just been frozen returns 0x10000b once, then 0x10000f on later reads.
uint32_t KestSpriteEffector::GetFlags() {
    const bool refresh = refreshPending_;
    refreshPending_ = false;
    // Without a render target there is no canvas for a layer: it opens none.
    if (!active_ || renderTarget_.get() == nullptr) return kFlagsInactive;
    uint32_t flags = kFlagsActive;
    if (plugin_.get() != nullptr && (plugin_->GetFlags() & KEST_PLUGIN_DRAWN)) flags |= kFlagDrawn;
    if (!refresh && frozen_) flags |= kFlagFreezeBelow;
    return flags;
}

void KestSpriteEffector::OnAttachedToRoot() {
    if (renderTarget_.get() == nullptr) {
        KestRootJob* root = GetRoot();
        const int32_t* size = root != nullptr ? root->GetTargetSize() : nullptr;
        if (size != nullptr) {
            ref_ptr<IKDrawTarget> target;
            KestCreateInstance(CLSID_KestDrawTarget2D, target);
            if (target.get() != nullptr) {
                // The size must be set first, because SetRenderTarget copies the picture's size
                // into the effector's own record.
                target->SetSize(size);
                SetRenderTarget(target.get());
            }
        }
    }
    // Attached only after the target was made, so a plug-in can already ask the effector for it
    // here.
    if (plugin_.get() != nullptr) plugin_->Attach(this);
    drawnFrames_ = 0;
}

void KestSpriteEffector::OnFrame() {
    // The root job sets the source before the frame step; without one there is nothing to read.
    if (!active_ || plugin_.get() == nullptr || sourceTarget_.get() == nullptr) return;
    if (!plugin_->Update(sourceTarget_->GetPicture())) RemoveFromParent();
}

void KestSpriteEffector::OnDetach() {
    if (plugin_.get() != nullptr) plugin_->Detach();
}

void KestSpriteEffector::BeginDraw() {
    if (plugin_.get() != nullptr) plugin_->Prepare(PictureOf(renderTarget_.get()), PictureOf(sourceTarget_.get()));
}

void KestSpriteEffector::Draw(IKBg* picture, DrawState*, const RECT* rect) {
    if (plugin_.get() != nullptr) plugin_->Draw(picture, rect, PictureOf(sourceTarget_.get()));
}

void KestSpriteEffector::EndDraw() { ++drawnFrames_; }

// Nothing is derived from the parent: the record changes only when SetRenderTarget is called.
bool KestSpriteEffector::UpdateWorldState(DrawState*, IKDrawTarget*) { return false; }

KestSprite::DrawState* KestSpriteEffector::GetWorldState() { return &ownState_; }

KestSprite::DrawState* KestSpriteEffector::GetPrevWorldState() { return &ownState_; }

void KestSpriteEffector::ReleaseDrawState(bool) {
    if (ownState_.visible && GetRoot() != nullptr && ownState_.target != nullptr) {
        ownState_.target->GetDirtyRects()->AddDrawState(&ownState_);
    }
}

// Passing the target already held still rereads its size, which is how the record catches up after
// a resize. A null target leaves a record of 0 x 0.
HRESULT KestSpriteEffector::SetRenderTarget(IKDrawTarget* target) {
    if (renderTarget_.get() != target) renderTarget_ = target;
    ownState_.target = target;
    ownState_.position[0] = ownState_.position[1] = ownState_.position[2] = 0.0f;
    int32_t width = 0, height = 0;
    if (IKBg* picture = PictureOf(target)) picture->QuerySize(&width, &height);
    ownState_.width = width;
    ownState_.height = height;
    return S_OK;
}

IKDrawTarget* KestSpriteEffector::GetRenderTarget() { return renderTarget_.get(); }

HRESULT KestSpriteEffector::SetActive(bool active) {
    active_ = active;
    return S_OK;
}

bool KestSpriteEffector::IsActive() { return active_; }

HRESULT KestSpriteEffector::SetFrozen(bool frozen) {
    // Only the change to frozen asks for a refresh, so the layers below are composed once more
    // before they stand still. Repeating the call with true does not trigger another.
    if (frozen && !frozen_) refreshPending_ = true;
    frozen_ = frozen;
    return S_OK;
}

HRESULT KestSpriteEffector::RequestRefresh() {
    refreshPending_ = true;
    return S_OK;
}

bool KestSpriteEffector::IsFrozen() { return frozen_; }

HRESULT KestSpriteEffector::SetSourceTarget(IKDrawTarget* target) {
    sourceTarget_ = target;
    return S_OK;
}

IKDrawTarget* KestSpriteEffector::GetSourceTarget() { return sourceTarget_.get(); }

HRESULT KestSpriteEffector::SetPlugin(IKEffectorPlugin* plugin) {
    plugin_ = plugin;
    return S_OK;
}

IKEffectorPlugin* KestSpriteEffector::GetPlugin() { return plugin_.get(); }

bool KestSpriteEffector::IsAttached() { return HasParent(); }

HRESULT KestSpriteEffector::MergeDirtyRects(IKMultiRects* outer) {
    if (plugin_.get() == nullptr || renderTarget_.get() == nullptr) return S_OK;
    const uint32_t f = plugin_->GetFlags();
    IKMultiRects* R = renderTarget_->GetDirtyRects();
    // The count rises in EndDraw, so the whole target is added again each time until a frame has
    // really been drawn. At count 1 the set is emptied, which matters for a plug-in that keeps its
    // set: the full area of the first frame would otherwise stay in it. The clearing must come
    // before the two additions below, or it would discard this frame's areas.
    if (f & KEST_PLUGIN_FIRST_FULL) {
        if (drawnFrames_ == 0) {
            R->AddRect(nullptr);
        } else if (drawnFrames_ == 1) {
            R->Clear();
        }
    }
    if (f & KEST_PLUGIN_DIRTY_ALL) R->AddRect(nullptr);
    if ((f & KEST_PLUGIN_MERGE_OUTER) && outer != nullptr) R->AddRects(outer);
    return S_OK;
}

HRESULT KestSpriteEffector::ResetDirtyRects() {
    if (plugin_.get() == nullptr || renderTarget_.get() == nullptr) return S_OK;
    if (plugin_->GetFlags() & KEST_PLUGIN_KEEP_DIRTY) return S_OK;
    renderTarget_->GetDirtyRects()->Clear();
    return S_OK;
}

// ---------------------------------------------------------------------------------------------

uint32_t innerSpriteEffectorDefaultPlugin::GetFlags() {
    // Without the outer set, changes in the layer below would not reach this copy of it.
    return KEST_PLUGIN_FIRST_FULL | KEST_PLUGIN_MERGE_OUTER | KEST_PLUGIN_DRAWN;
}

HRESULT innerSpriteEffectorDefaultPlugin::Attach(KestSpriteEffector*) { return S_OK; }

HRESULT innerSpriteEffectorDefaultPlugin::Detach() { return S_OK; }

bool innerSpriteEffectorDefaultPlugin::Update(IKBg*) { return true; }

HRESULT innerSpriteEffectorDefaultPlugin::Prepare(IKBg*, IKBg*) { return S_OK; }

// The source is placed at 0, 0, so a rectangle taken over from the enclosing layer's set covers
// the same pixels in both pictures.
HRESULT innerSpriteEffectorDefaultPlugin::Draw(IKBg* target, const RECT* clip, IKBg* source) {
    if (target == nullptr || source == nullptr) return S_OK;
    return target->Blt(source, 0, 0, 255, nullptr, nullptr, clip, KEST_BLT_NORMAL);
}
