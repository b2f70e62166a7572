// KestRootJob: set-up, the frame pass with its collection, world-state and draw passes.
// The input pass and the focus operations are in core/root_job_input.cpp.
#include "core/root_job.h"

#include "core/guids.h"
#include "core/input.h"
#include "core/interface_mng.h"
#include "core/mouse.h"
#include "sprite/sprite_base.h"
#include "render/draw_target.h"
#include "render/multi_rects.h"
#include "render/sprite_effector.h"

namespace {

constexpr int32_t kDirtyCell[2] = {16, 32};

// True only when all of `bits` are set. With bits 0x100008, flags 0x100001 share just 0x100000
// with them and give false, so one of the two layer bits alone opens no layer.
bool Has(uint32_t flags, uint32_t bits) { return (flags & bits) == bits; }

// An unchecked cast: call it only for a job whose collected flags hold kFlagDrawable, as the
// entries of drawables_ do.
KestSprite* AsSprite(KestJob* job) { return static_cast<KestSprite*>(job); }

}  // namespace

KestRootJob::KestRootJob() {
    // FramePass empties the node lists with clear(), which leaves their memory in place, so the
    // room reserved here serves later frames too.
    drawables_.reserve(100000);
    receivers_.reserve(10000);
    nodes_.reserve(10000);
    layers_.reserve(100);
}

KestRootJob::~KestRootJob() {
    // Comes first because it runs frame passes, which still use the lists and references released
    // below.
    RemoveAllChildren();
    mouse_.release();
    input_.release();
    drawTarget_.release();
    presentedSet_.release();
    previousSet_.release();
    frameSet_.release();
    layers_.clear();
    previousLayers_.clear();
}

KestRootJob* KestRootJob::GetRoot() { return this; }
void KestRootJob::OnAttachedToRoot() {}
void KestRootJob::OnFrame() {}
void KestRootJob::OnDetach() {}
void KestRootJob::ReservedHook() {}
HRESULT KestRootJob::SetParent(KestJob*, int32_t) { return E_FAIL; }

HRESULT KestRootJob::SetEnabled(bool enabled) {
    enabled_ = enabled;
    return S_OK;
}

bool KestRootJob::IsEnabled() { return enabled_; }

HRESULT KestRootJob::Init(const int32_t* size) {
    if (size == nullptr) return E_INVALIDARG;
    ref_ptr<IKDrawTarget> target;
    // The target stays in a local until it is known to exist, so a failure leaves the members as
    // they were. A creation that reports success but gives no object becomes E_FAIL.
    const HRESULT hr = KestCreateInstance<IKDrawTarget>(CLSID_KestDrawTarget2D, target);
    // Without a draw target every later pass would have nothing to draw into: refuse.
    if (target.get() == nullptr) return FAILED(hr) ? hr : E_FAIL;
    target->SetSize(size);
    target->GetDirtyRects()->AddRect(nullptr);
    drawTarget_ = target;

    // The dirty sets cover the target's picture, or the plain size without one: {800, 600} gives
    // 0, 0, 800, 600.
    RECT area{0, 0, size[0], size[1]};
    if (IKBg* picture = target->GetPicture()) area = *picture->GetRect();
    // Three separate objects are needed, since the passes swap, clear and fill the sets
    // independently.
    ref_ptr<IKMultiRects>* sets[3] = {&presentedSet_, &previousSet_, &frameSet_};
    for (ref_ptr<IKMultiRects>* set : sets) {
        ref_ptr<KestMultiRects> made;
        ref_ptr<KestMultiRects>::create_new(made);
        made->Init(&area, kDirtyCell);
        *set = made;
    }
    return S_OK;
}

const int32_t* KestRootJob::GetTargetSize() {
    IKDrawTarget* target = drawTarget_.get();
    return target ? target->GetSize() : nullptr;
}

HRESULT KestRootJob::SetDrawTarget(IKDrawTarget* target, bool clearBeforeDrawing) {
    clearBeforeDrawing_ = clearBeforeDrawing;
    // A target new to this root shows nothing of the tree yet, so its whole area is marked dirty.
    // Setting the current target again changes only the clear flag.
    if (target != nullptr && target != drawTarget_.get()) {
        if (IKMultiRects* dirty = target->GetDirtyRects()) dirty->AddRect(nullptr);
    }
    if (target != drawTarget_.get()) drawTarget_ = target;
    return S_OK;
}

IKDrawTarget* KestRootJob::GetDrawTarget() { return drawTarget_.get(); }

HRESULT KestRootJob::SetMouseAndInput(IKMouse* mouse, IKInput* input) {
    mouse_ = mouse;
    input_ = input;
    return S_OK;
}

HRESULT KestRootJob::GetMouseAndInput(IKMouse** mouse, IKInput** input) {
    if (mouse != nullptr && mouse_.get() != nullptr) mouse_.copy_to(mouse);
    if (input != nullptr && input_.get() != nullptr) input_.copy_to(input);
    return S_OK;
}

HRESULT KestRootJob::RemoveAllChildren() {
    const bool wasEnabled = IsEnabled();
    // While disabled, FramePass only collects and steps the jobs. The pass before the enumeration
    // lets them commit pending child changes, the one after it lets the removals take effect. The
    // earlier enabled state is put back at the end.
    SetEnabled(false);
    FramePass();
    KestJobEnumHandle handle = BeginEnum();
    while (KestJob* child = NextEnum(handle)) child->RemoveFromParent();
    EndEnum(handle);
    FramePass();
    SetEnabled(wasEnabled);
    return S_OK;
}

HRESULT KestRootJob::SetRects(const RECT* view, const RECT* screen) {
    if (view != nullptr) view_ = *view;
    if (screen != nullptr) screen_ = *screen;
    if (IKMouse* mouse = mouse_.get()) mouse->SetMapping(&view_, &screen_);
    return S_OK;
}

HRESULT KestRootJob::GetRects(RECT* view, RECT* screen) {
    if (view != nullptr) *view = view_;
    if (screen != nullptr) *screen = screen_;
    return S_OK;
}

IKDrawTarget* KestRootJob::GetCurrentDrawTarget() {
    // layers_ stays filled until the next frame pass starts, so the answer holds between frames.
    if (!layers_.empty()) return layers_.back().target.get();
    return drawTarget_.get();
}

IKMultiRects* KestRootJob::GetDirtyRects() { return presentedSet_.get(); }

// ---------------------------------------------------------------------------------------------
// The frame pass.

HRESULT KestRootJob::FramePass() {
    drawables_.clear();
    receivers_.clear();
    nodes_.clear();
    path_.clear();
    // The layers of the frame before keep their targets alive until this pass ends (sprites'
    // previous draw states may still name them).
    std::vector<Layer> released;
    // After the two swaps `released` holds the layers of two passes ago, previousLayers_ those of
    // the last pass, and layers_ is empty for the new collection.
    released.swap(previousLayers_);
    previousLayers_.swap(layers_);
    layers_.clear();

    ref_ptr<KestJobCallback> collect = KestCreateCallback_mv1<KestRootJob, KestJob*>(this, &KestRootJob::CollectStep);
    TraversePreOrder(this, collect.get());
    path_.clear();

    if (enabled_ && drawTarget_.get() != nullptr) {
        // Type 1 runs all three passes, and drawing needs the states and dirty rectangles made by
        // the first. Type 2 leaves out drawing, so the base target's dirty area is not cleared
        // here. Other types get input only. The jobs were stepped above in any case.
        const int32_t mode = drawTarget_->GetTargetType();
        if (mode == 1) {
            WorldStatePass();
            InputPass();
            DrawPass();
        } else if (mode == 2) {
            WorldStatePass();
            InputPass();
        } else {
            InputPass();
        }
    }
    return S_OK;
}

void KestRootJob::CollectStep(KestJob* job) {
    const uint32_t flags = job->GetFlags();
    // The walk is pre-order, so the parent is on the path of collected ancestors (unless the job
    // was moved during the pass; then the world-state pass reads the parent's flags itself).
    KestJob* parent = job->GetParent();
    NodeEntry self{job, flags, nullptr, 0};
    // Searches from the deepest entry up and cuts the path below the parent. With root, A, B on
    // the path and a job whose parent is A, B is dropped and the job is then pushed: root, A, job.
    // Without a match self.parent stays null and the path is not cut.
    for (size_t i = path_.size(); parent != nullptr && i-- > 0;) {
        if (path_[i].job != parent) continue;
        self.parent = parent;
        self.parentFlags = path_[i].flags;
        path_.resize(i + 1);
        break;
    }
    path_.push_back(self);
    nodes_.push_back(self);
    if (flags & kFlagDrawable) {
        drawables_.push_back(self);
        const int32_t entry = static_cast<int32_t>(drawables_.size() - 1);
        bool baseJustMade = false;
        if (layers_.empty()) {
            layers_.push_back(Layer{nullptr, entry, entry, false, drawTarget_});
            baseJustMade = true;
        }
        // An opener belongs to its own layer, not to the one below. If it is also the first
        // drawable, the base layer just made is marked empty with -1.
        if (Has(flags, kFlagLayerOwner | kFlagLayer)) {
            if (baseJustMade) {
                layers_.back().first = -1;
                layers_.back().last = -1;
            }
            auto* effector = static_cast<KestSpriteEffector*>(job);
            effector->SetSourceTarget(layers_.back().target.get());
            // Runs before the new layer is pushed, so it freezes those below and not the new one.
            if (flags & kFlagFreezeBelow) {
                for (Layer& layer : layers_) layer.frozenBelow = true;
            }
            layers_.push_back(Layer{job, entry, -1, false, ref_ptr<IKDrawTarget>(effector->GetRenderTarget())});
        }
        // A layer is not closed when its owner's subtree ends: later drawables join the topmost
        // layer. With drawables 0 to 3 and 2 as the opener, the base layer holds 0..1 and the new
        // one 2..3.
        layers_.back().last = entry;
    }
    if (flags & kFlagInput) receivers_.push_back(self);
    job->Step();
}

void KestRootJob::WorldStatePass() {
    // The last pass's frame set becomes the previous set, and the older one is emptied for reuse.
    // Clearing without the swap would lose the area DrawPass unites with this frame's.
    frameSet_.swap(previousSet_);
    if (IKMultiRects* frame = frameSet_.get()) frame->Clear();
    for (size_t i = 0; i < layers_.size(); ++i) {
        Layer& layer = layers_[i];
        if (layer.frozenBelow) continue;
        // Layers are handled from the bottom up, so the layer below has already gathered its
        // changes when they are merged into this one. A frozen layer below passes null instead.
        if (i > 0 && layer.owner != nullptr) {
            const Layer& below = layers_[i - 1];
            IKMultiRects* outer = nullptr;
            if (!below.frozenBelow && below.target.get() != nullptr) outer = below.target->GetDirtyRects();
            static_cast<KestSpriteEffector*>(layer.owner)->MergeDirtyRects(outer);
        }
        if (layer.first < 0) continue;
        for (int32_t e = layer.first; e <= layer.last; ++e) {
            const NodeEntry& node = drawables_[size_t(e)];
            KestSprite* sprite = AsSprite(node.job);
            KestJob* parent = sprite->GetParent();
            KestSprite::DrawState* parentState = nullptr;
            uint32_t parentFlags = 0;
            if (parent != nullptr) parentFlags = parent == node.parent ? node.parentFlags : parent->GetFlags();
            // Only a drawable parent has a world state to build on; under another kind of job the
            // sprite gets null.
            if (parentFlags & kFlagDrawable) {
                parentState = AsSprite(parent)->GetWorldState();
            }
            const bool changed = sprite->UpdateWorldState(parentState, layer.target.get());
            // A drawable that does not paint still needs its state updated for its children, but
            // it dirties nothing.
            if (!changed || !(node.flags & kFlagPaints)) continue;
            KestSprite::DrawState* world = sprite->GetWorldState();
            if (world && world->target) world->target->GetDirtyRects()->AddDrawState(world);
            // The old area goes to the target it was drawn on, which may differ from the new one.
            // A sprite moved from x 10 to x 50 dirties both places, or its old image would remain.
            KestSprite::DrawState* prev = sprite->GetPrevWorldState();
            if (prev && prev->target) prev->target->GetDirtyRects()->AddDrawState(prev);
        }
    }
}

void KestRootJob::DrawPass() {
    if (layers_.empty()) {
        // Nothing drawable: the main target's dirty area is cleared and reported (and kept).
        IKDrawTarget* target = drawTarget_.get();
        IKMultiRects* dirty = target->GetDirtyRects();
        const int32_t n = dirty->GetCount();
        if (n > 0) {
            if (clearBeforeDrawing_) {
                const std::vector<RECT> rects(dirty->GetRects(), dirty->GetRects() + n);
                for (const RECT& r : rects) target->ClearRect(&r);
            }
            // The area is reported even when it was not cleared, so that it still reaches the
            // presented set.
            if (frameSet_.get()) frameSet_->AddRects(dirty);
        }
    } else {
        for (size_t i = 0; i < layers_.size(); ++i) DrawLayer(i);
    }
    if (IKMultiRects* presented = presentedSet_.get()) {
        presented->Clear();
        presented->AddRects(frameSet_.get());
        presented->AddRects(previousSet_.get());
    }
}

void KestRootJob::DrawLayer(size_t index) {
    Layer& layer = layers_[index];
    IKDrawTarget* target = layer.target.get();
    IKMultiRects* dirty = target ? target->GetDirtyRects() : nullptr;
    const int32_t n = dirty ? dirty->GetCount() : 0;
    const int32_t first = layer.first;
    const int32_t last = first < 0 ? -1 : layer.last;

    // With nothing to repaint, the painting sprites still get their BeginDraw and EndDraw pair,
    // but no Draw. A frozen layer keeps its dirty rectangles, since the return skips the clearing
    // below.
    if (n == 0 || layer.frozenBelow) {
        for (int32_t e = first < 0 ? 0 : first; first >= 0 && e <= last; ++e) {
            const NodeEntry& node = drawables_[size_t(e)];
            if (!(node.flags & kFlagPaints)) continue;
            AsSprite(node.job)->BeginDraw();
            AsSprite(node.job)->EndDraw();
        }
        return;
    }
    // A copy: drawing must not see the set change under it.
    const std::vector<RECT> rects(dirty->GetRects(), dirty->GetRects() + n);
    if (clearBeforeDrawing_ && index == 0) {
        for (const RECT& r : rects) target->ClearRect(&r);
    }
    IKBg* picture = target->GetPicture();
    // Sprites are the outer loop, so within a rectangle later drawables paint over earlier ones.
    // Three dirty rectangles mean three Draw calls for a visible sprite and none for a hidden one.
    for (int32_t e = first < 0 ? 0 : first; first >= 0 && e <= last; ++e) {
        const NodeEntry& node = drawables_[size_t(e)];
        if (!(node.flags & kFlagPaints)) continue;
        KestSprite* sprite = AsSprite(node.job);
        KestSprite::DrawState* world = sprite->GetWorldState();
        sprite->BeginDraw();
        if (world && world->visible) {
            for (const RECT& r : rects) sprite->Draw(picture, world, &r);
        }
        sprite->EndDraw();
    }
    // Only the last layer's target is presented, so only its dirty area counts for the frame. It
    // must be added before the set is emptied below.
    if (index + 1 == layers_.size() && frameSet_.get()) frameSet_->AddRects(dirty);
    if (index == 0) {
        dirty->Clear();
    } else if (layer.owner != nullptr) {
        // An opened layer's dirty set is reset through the effector that owns it; the base layer
        // has no owner and is cleared directly.
        static_cast<KestSpriteEffector*>(layer.owner)->ResetDirtyRects();
    }
}
